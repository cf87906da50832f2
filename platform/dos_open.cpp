#include "platform/dos_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace kelp {

namespace {

std::string Canonical(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                                &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// `path` below `root`, both canonical: the part after the root, or nothing.
bool Beneath(const std::string& root, const std::string& path, std::string& relative) {
    if (root == "/") {
        relative = path.substr(1);
    } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
               path[root.size()] == '/') {
        relative = path.substr(root.size() + 1);
    } else {
        return false;
    }
    return !relative.empty();
}

int Refuse(int fd, int error) {
    if (fd >= 0) ::close(fd);
    errno = error;
    return -1;
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Takes hold of `relative` beneath the root descriptor without opening it (O_PATH: a
// device is not opened, a fifo does not block), with no link anywhere on the way. Where
// the kernel lacks openat2, the path of what was taken is checked instead.
int TakeWithoutLinks(int rootFd, const std::string& root, const std::string& relative) {
    open_how how{};
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    const int taken = ::openat(rootFd, relative.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (taken < 0) return -1;
    char opened[PATH_MAX];
    const ssize_t length = ::readlink(DescriptorPath(taken).c_str(), opened, sizeof opened);
    std::string rest;
    if (length > 0 && !Beneath(root, std::string(opened, static_cast<std::size_t>(length)), rest))
        return Refuse(taken, EACCES);
    return taken;
}

// Opens for reading the very file that `taken` holds: through its descriptor path, or,
// without /proc, by its path when that still names the same file.
int OpenTaken(int taken, const std::string& path, const struct stat& held) {
    const int fd = ::open(DescriptorPath(taken).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int plain =
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (plain < 0) return -1;
    if (::fstat(plain, &opened) != 0 || opened.st_dev != held.st_dev ||
        opened.st_ino != held.st_ino)
        return Refuse(plain, EACCES);
    ::fcntl(plain, F_SETFL, ::fcntl(plain, F_GETFL) & ~O_NONBLOCK);
    return plain;
}

}  // namespace

int OpenRegularBeneath(const std::string& root, const std::string& hostPath) {
    const std::string canonicalRoot = Canonical(root);
    const std::string canonical = Canonical(hostPath);
    if (canonicalRoot.empty() || canonical.empty()) return -1;
    std::string relative;
    if (!Beneath(canonicalRoot, canonical, relative)) return Refuse(-1, EACCES);
    const int rootFd = ::open(canonicalRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return -1;
    const int taken = TakeWithoutLinks(rootFd, canonicalRoot, relative);
    const int error = errno;
    ::close(rootFd);
    if (taken < 0) return Refuse(-1, error == ELOOP || error == EXDEV ? EACCES : error);
    struct stat held {};
    if (::fstat(taken, &held) != 0 || !S_ISREG(held.st_mode)) return Refuse(taken, EACCES);
    const int fd = OpenTaken(taken, canonical, held);
    const int openError = errno;
    ::close(taken);
    if (fd < 0) errno = openError;
    return fd;
}

}  // namespace kelp
