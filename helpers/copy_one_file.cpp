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
    if (!state.temporary.empty()) host.unlinkat(state.directory, state.temporary.c_str(), 0);
    if (state.directory >= 0) host.close(state.directory);
    state = CopyState{};
}

int Copy(Dos& dos, CopyState& state, const std::string& source, const std::string& destination,
         std::string& buffer) {
    HostCalls& host = dos.host();
    if (buffer.size() <= MaxName) return copycode::BufferTooShort;
    if (source.size() > MaxName) return copycode::SourcePathNotFound;
    // Copying a file onto itself would empty it.
    if (SameFile(dos, source, destination)) return copycode::SourceFailed;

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
    if (error == 0) error = CreateTemporary(host, state);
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
    if (host.renameat(state.directory, state.temporary.c_str(), state.directory, target.c_str()) != 0)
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
