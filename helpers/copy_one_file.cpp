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

// A write-protected disk is the PC's critical error 70, whichever call met it.
void RaiseIfWriteProtected(int dosCode) {
    if (dosCode == doscode::WriteProtected) throw DosError(errnum::PermissionDenied);
}

// The result code of a failed open (base 1) or create (base 6) from the DOS error.
int Classify(Dos& dos, const std::string& name, int error, int base) {
    RaiseIfWriteProtected(error);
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
    // The mapping raises 71 or 72 for a drive gone or unreadable.
    RaiseIfWriteProtected(DosCodeFromErrno(DosCall::Write, error));
    throw DosError(errnum::DeviceIOError);
}

// Where the copy is put: the destination's directory, opened beneath its drive's root,
// into state.directory, and the host name in it into `name`; or the DOS error that
// creating the destination gives. An existing entry of that name is the one replaced,
// unless it may not be (a directory, a read-only file, a device); a new one takes the
// source's host name when it is given the source's DOS name.
int TargetName(Dos& dos, const std::string& destination, const std::string& source,
               const std::string& sourceName, CopyState& state, std::string& name) {
    if (IsDriveRoot(destination)) return doscode::AccessDenied;
    if (const int error = dos.OpenParent(destination, false, state.directory, name); error != 0)
        return error;
    std::uint8_t attribute = 0;
    const int existing = dos.GetAttributes(destination, attribute);
    if (existing == 0) {
        constexpr std::uint8_t refused =
            attr::Directory | attr::ReadOnly | attr::System | attr::Volume;
        return (attribute & refused) != 0 ? doscode::AccessDenied : 0;
    }
    if (existing != doscode::FileNotFound) return existing;
    const std::string typed = LastName(destination);
    if (!IsValidShortName(typed)) return doscode::FileNotFound;
    if (UpperName(typed) == UpperName(LastName(source))) {
        struct stat st {};
        if (dos.host().fstatat(state.directory, sourceName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            name = sourceName;
    }
    return 0;
}

// A new hidden file in the destination's directory; the DOS error of the failed create
// otherwise.
int CreateTemporary(HostCalls& host, CopyState& state) {
    std::random_device random;
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".kelpcopy-%08x", static_cast<unsigned>(random()));
        const int fd = host.openat(state.directory, name,
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0) {
            state.target = fd;
            state.temporary = name;
            return 0;
        }
        if (errno != EEXIST) return DosCodeFromErrno(DosCall::Create, errno);
    }
    return DosCodeFromErrno(DosCall::Create, EEXIST);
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
        std::size_t written = 0;
        if (const int error =
                WriteAll(host, state.target, block, static_cast<std::size_t>(got), written);
            error != 0)
            return WriteFailed(error);
        done += static_cast<std::uint64_t>(got);
    }
}

// Whether the source, already open and checked, was renamed to `target` in the
// destination's directory: only within one file system, both ends opened beneath their
// drive's root.
bool MovedByRename(Dos& dos, const std::string& source, const struct stat& sourceStat,
                   const CopyState& state, const std::string& target) {
    HostCalls& host = dos.host();
    struct stat directory {};
    if (host.fstat(state.directory, &directory) != 0 || directory.st_dev != sourceStat.st_dev)
        return false;
    int sourceDirectory = -1;
    std::string sourceName;
    if (dos.OpenParent(source, false, sourceDirectory, sourceName) != 0) return false;
    const bool moved = host.renameat(sourceDirectory, sourceName.c_str(), state.directory,
                                     target.c_str()) == 0;
    host.close(sourceDirectory);
    return moved;
}

// Closes what the state holds and removes a temporary copy that was not put in place.
void Release(HostCalls& host, CopyState& state) {
    if (state.target >= 0) host.close(state.target);
    if (state.source >= 0) host.close(state.source);
    if (!state.temporary.empty()) host.unlinkat(state.directory, state.temporary.c_str(), 0);
    if (state.directory >= 0) host.close(state.directory);
    state = CopyState{};
}

int Copy(Dos& dos, CopyState& state, const std::string& source, const std::string& destination,
         std::string& buffer, const CopyProgress& progress, bool* renamed) {
    HostCalls& host = dos.host();
    if (buffer.size() <= MaxName) return copycode::BufferTooShort;
    if (source.size() > MaxName) return copycode::SourcePathNotFound;
    // Copying a file onto itself would empty it.
    if (SameFile(dos, source, destination)) return copycode::SameFile;

    // Opened beneath the source's drive root, and only a regular file.
    if (const int error = dos.OpenHostFile(source, O_RDONLY, state.source); error != 0)
        return Classify(dos, source, error, SourceBase);
    struct stat st {};
    std::string sourceHost;
    if (host.fstat(state.source, &st) != 0 || dos.HostPath(source, sourceHost) != 0)
        return copycode::SourceFailed;

    if (destination.size() > MaxName) return copycode::DestinationPathNotFound;
    std::string target;
    int error = TargetName(dos, destination, source, sourceHost.substr(sourceHost.rfind('/') + 1),
                           state, target);
    // A move within one file system renames; where that fails, the copy tells why.
    if (error == 0 && renamed != nullptr && MovedByRename(dos, source, st, state, target)) {
        *renamed = true;
        return copycode::Copied;
    }
    if (error == 0) error = CreateTemporary(host, state);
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
    if (host.renameat(state.directory, state.temporary.c_str(), state.directory, target.c_str()) !=
        0) {
        RaiseIfWriteProtected(DosCodeFromErrno(DosCall::Rename, errno));  // or a failing disk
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
