#include "helpers/copy_one_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/dos_errno.h"
#include "platform/dos_names.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr std::size_t MaxName = 64;
constexpr int SourceBase = copycode::SourcePathNotFound;
constexpr int DestinationBase = copycode::DestinationPathNotFound;
constexpr int TemporaryAttempts = 100;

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

bool WriteAll(HostCalls& host, int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = host.write(fd, bytes, count);
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Closes what the state holds and removes a temporary copy that was not put in place.
void Release(HostCalls& host, CopyState& state) {
    if (state.target >= 0) host.close(state.target);
    if (state.source >= 0) host.close(state.source);
    if (!state.temporary.empty()) host.unlink(state.temporary.c_str());
    state = CopyState{};
}

int Copy(Dos& dos, CopyState& state, const std::string& source, const std::string& destination,
         std::string& buffer) {
    HostCalls& host = dos.host();
    if (buffer.size() <= MaxName) return copycode::BufferTooShort;
    if (source.size() > MaxName) return copycode::SourcePathNotFound;
    // Copying a file onto itself would empty it.
    if (SameFile(dos, source, destination)) return copycode::SourceFailed;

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
    if (error == 0) error = CreateTemporary(host, HostDirectory(target), state);
    if (error != 0) return Classify(dos, destination, error, DestinationBase);

    for (;;) {
        const ssize_t got = host.read(state.source, buffer.data(), buffer.size());
        if (got < 0) return copycode::SourceFailed;
        if (got == 0) break;
        if (!WriteAll(host, state.target, buffer.data(), static_cast<std::size_t>(got)))
            return copycode::DiskFull;
    }
    // Mode and times are kept where the file system can hold them; the data counts.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    host.fchmod(state.target, st.st_mode & 0777);
    host.futimens(state.target, times);
    if (host.fdatasync(state.target) != 0) return copycode::DiskFull;
    const int fd = state.target;
    state.target = -1;
    if (host.close(fd) != 0) return copycode::DiskFull;
    if (host.rename(state.temporary.c_str(), target.c_str()) != 0)
        return copycode::DestinationFailed;
    state.temporary.clear();
    return copycode::Copied;
}

}  // namespace

void CopyOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result) {
    // What a cut-off copy left goes first, at a clean-up call and before a new copy alike.
    Release(dos.host(), state);
    if (result == copycode::CleanUp) {
        result = copycode::Copied;
        return;
    }
    result = Copy(dos, state, source, destination, buffer);
    Release(dos.host(), state);
}

}  // namespace kelp
