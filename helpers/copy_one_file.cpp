#include "helpers/copy_one_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/dos_errno.h"
#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr std::size_t MaxName = 64;
constexpr int SourceBase = copycode::SourcePathNotFound;
constexpr int DestinationBase = copycode::DestinationPathNotFound;
constexpr int TemporaryAttempts = 100;
constexpr std::size_t RangeBlock = 16 << 20;  // per kernel copy: progress about every 20 ms
constexpr std::size_t ReadBlock = 1 << 20;    // at least this much per read where it cannot

bool IsDriveRoot(const std::string& name) {
    return name.size() == 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// The last name of a DOS path.
std::string LastName(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string HostDirectory(const std::string& hostPath) {
    const std::size_t cut = hostPath.rfind('/');
    return cut == 0 || cut == std::string::npos ? "/" : hostPath.substr(0, cut);
}

std::string HostJoin(const std::string& directory, const std::string& name) {
    return directory.back() == '/' ? directory + name : directory + '/' + name;
}

// The result code of a failed open (base 1) or create (base 6) from the DOS error.
int Classify(Dos& dos, const std::string& name, int error, int base) {
    if (error == doscode::WriteProtected) throw DosError(errnum::PermissionDenied);
    if (error == doscode::PathNotFound) return base;
    if (error == doscode::FileNotFound) return base + 1;
    const bool source = base == SourceBase;
    if (IsDriveRoot(name)) return base + 3;
    std::uint8_t attribute = 0;
    if (dos.GetAttributes(name, attribute) != 0) return source ? base + 3 : base + 2;
    if (attribute & attr::Directory) return base + 3;
    if (source || (attribute & attr::ReadOnly)) return base + 4;
    return base + 5;
}

bool SameFile(Dos& dos, const std::string& a, const std::string& b) {
    FileId first;
    FileId second;
    return dos.Identity(a, first) == 0 && dos.Identity(b, second) == 0 && first == second;
}

// A write, flush or close of the copy that failed: a full disk is result 12; a
// write-protected disk raises 70 and any other fault 57, as the PC's critical errors did.
int WriteFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) return copycode::DiskFull;
    if (error == EROFS) throw DosError(errnum::PermissionDenied);
    DosCodeFromErrno(DosCall::Write, error);  // raises 71 or 72 for a drive gone or unreadable
    throw DosError(errnum::DeviceIOError);
}

// The host path the copy is put at, or the DOS error that creating the destination gives:
// an existing entry of that name is the one replaced, unless it may not be (a directory,
// a read-only file, a device); a new one takes the source's host name when it is given
// the source's DOS name.
int TargetPath(Dos& dos, const std::string& destination, const std::string& source,
               const std::string& sourceHost, std::string& target) {
    if (IsDriveRoot(destination)) return doscode::AccessDenied;
    if (const int error = dos.HostPath(destination, target); error != 0) return error;
    std::uint8_t attribute = 0;
    const int existing = dos.GetAttributes(destination, attribute);
    if (existing == 0) {
        constexpr std::uint8_t refused =
            attr::Directory | attr::ReadOnly | attr::System | attr::Volume;
        return (attribute & refused) != 0 ? doscode::AccessDenied : 0;
    }
    if (existing != doscode::FileNotFound) return existing;
    const std::string name = LastName(destination);
    if (!IsValidShortName(name)) return doscode::FileNotFound;
    if (UpperName(name) == UpperName(LastName(source))) {
        const std::string longName =
            HostJoin(HostDirectory(target), sourceHost.substr(sourceHost.rfind('/') + 1));
        struct stat st {};
        if (dos.host().lstat(longName.c_str(), &st) != 0) target = longName;
    }
    return 0;
}

// A new hidden file in `directory`; the DOS error of the failed create otherwise.
int CreateTemporary(HostCalls& host, const std::string& directory, CopyState& state) {
    std::random_device random;
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".kelpcopy-%08x", static_cast<unsigned>(random()));
        const std::string path = HostJoin(directory, name);
        const int fd =
            host.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0) {
            state.target = fd;
            state.temporary = path;
            return 0;
        }
        if (errno != EEXIST) return DosCodeFromErrno(DosCall::Create, errno);
    }
    return DosCodeFromErrno(DosCall::Create, EEXIST);
}

// 0, or the errno of a failed write (ENOSPC for one that takes nothing).
int WriteAll(HostCalls& host, int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = host.write(fd, bytes, count);
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

// Whether copy_file_range cannot copy between these two files, so that blocks are read.
bool RangeRefused(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
           error == EBADF;
}

// Copies the open source into the open target, asking `progress` before each block.
int CopyBytes(HostCalls& host, const CopyState& state, std::string& buffer,
              std::uint64_t total, const CopyProgress& progress) {
    std::vector<char> large;
    char* block = buffer.data();
    std::size_t blockSize = buffer.size();
    bool ranged = true;
    for (std::uint64_t done = 0;;) {
        if (progress && !progress(done, total)) return copycode::Cancelled;
        if (ranged) {
            const ssize_t got = host.copyFileRange(state.source, state.target, RangeBlock);
            if (got > 0) {
                done += static_cast<std::uint64_t>(got);
                continue;
            }
            // 0 is the end, or a file system that copies nothing this way: reading tells.
            if (got < 0 && !RangeRefused(errno)) return WriteFailed(errno);
            ranged = false;
            if (blockSize < ReadBlock) {
                large.resize(ReadBlock);
                block = large.data();
                blockSize = large.size();
            }
        }
        const ssize_t got = host.read(state.source, block, blockSize);
        if (got < 0) {
            DosCodeFromErrno(DosCall::Read, errno);  // raises 57 for a failing disk
            return copycode::SourceFailed;
        }
        if (got == 0) return copycode::Copied;
        if (const int error = WriteAll(host, state.target, block, static_cast<std::size_t>(got));
            error != 0)
            return WriteFailed(error);
        done += static_cast<std::uint64_t>(got);
    }
}

// Closes what the state holds and removes a temporary copy that was not put in place.
void Release(HostCalls& host, CopyState& state) {
    if (state.target >= 0) host.close(state.target);
    if (state.source >= 0) host.close(state.source);
    if (!state.temporary.empty()) host.unlink(state.temporary.c_str());
    state = CopyState{};
}

int Copy(Dos& dos, CopyState& state, const std::string& source, const std::string& destination,
         std::string& buffer, const CopyProgress& progress, bool* renamed) {
    HostCalls& host = dos.host();
    if (buffer.size() <= MaxName) return copycode::BufferTooShort;
    if (source.size() > MaxName) return copycode::SourcePathNotFound;
    // Copying a file onto itself would empty it.
    if (SameFile(dos, source, destination)) return copycode::SameFile;

    int handle = 0;
    if (const int error = dos.Open(source, AccessMode::Read, handle); error != 0)
        return Classify(dos, source, error, SourceBase);
    dos.Close(handle);
    std::string sourceHost;
    if (dos.HostPath(source, sourceHost) != 0) return copycode::SourceFailed;
    // Non-blocking, so that a fifo put in the source's place cannot hang the open.
    state.source = host.open(sourceHost.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK, 0);
    struct stat st {};
    if (state.source < 0 || host.fstat(state.source, &st) != 0) return copycode::SourceFailed;
    if (S_ISDIR(st.st_mode)) return copycode::SourceIsDirectory;
    if (!S_ISREG(st.st_mode)) return copycode::SourceFailed;

    if (destination.size() > MaxName) return copycode::DestinationPathNotFound;
    std::string target;
    int error = TargetPath(dos, destination, source, sourceHost, target);
    // A move within one file system renames; where that fails, the copy tells why.
    struct stat directory {};
    if (error == 0 && renamed != nullptr &&
        host.stat(HostDirectory(target).c_str(), &directory) == 0 &&
        directory.st_dev == st.st_dev && host.rename(sourceHost.c_str(), target.c_str()) == 0) {
        *renamed = true;
        return copycode::Copied;
    }
    if (error == 0) error = CreateTemporary(host, HostDirectory(target), state);
    if (error != 0) return Classify(dos, destination, error, DestinationBase);

    if (const int code = CopyBytes(host, state, buffer, static_cast<std::uint64_t>(st.st_size),
                                   progress);
        code != copycode::Copied)
        return code;
    // Mode and times are kept where the file system can hold them; the data counts.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    host.fchmod(state.target, st.st_mode & 0777);
    host.futimens(state.target, times);
    if (host.fdatasync(state.target) != 0) return WriteFailed(errno);
    const int fd = state.target;
    state.target = -1;
    if (host.close(fd) != 0) return WriteFailed(errno);
    if (host.rename(state.temporary.c_str(), target.c_str()) != 0) {
        if (errno == EROFS) throw DosError(errnum::PermissionDenied);
        DosCodeFromErrno(DosCall::Rename, errno);  // raises for a failing disk
        return copycode::DestinationFailed;
    }
    state.temporary.clear();
    return copycode::Copied;
}

// One copy or move, after releasing what a cut-off one left.
void Transfer(Dos& dos, CopyState& state, const std::string& source,
              const std::string& destination, std::string& buffer, int& result,
              const CopyProgress& progress, bool* renamed) {
    Release(dos.host(), state);
    if (result == copycode::CleanUp) {
        result = copycode::Copied;
        return;
    }
    result = Copy(dos, state, source, destination, buffer, progress, renamed);
    Release(dos.host(), state);
}

}  // namespace

void CopyOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result,
                 const CopyProgress& progress) {
    Transfer(dos, state, source, destination, buffer, result, progress, nullptr);
}

void MoveOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result,
                 bool& renamed, const CopyProgress& progress) {
    renamed = false;
    Transfer(dos, state, source, destination, buffer, result, progress, &renamed);
}

}  // namespace kelp
