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

constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;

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

// Opens `relative` beneath the root descriptor with no link anywhere on the way. Where
// the kernel lacks openat2, the opened descriptor's own path is checked instead.
int OpenWithoutLinks(int rootFd, const std::string& root, const std::string& relative) {
    open_how how{};
    how.flags = OpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    const int plain = ::openat(rootFd, relative.c_str(), OpenFlags);
    if (plain < 0) return -1;
    char opened[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(plain);
    const ssize_t length = ::readlink(self.c_str(), opened, sizeof opened);
    std::string rest;
    if (length > 0 && !Beneath(root, std::string(opened, static_cast<std::size_t>(length)), rest))
        return Refuse(plain, EACCES);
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
    const int fd = OpenWithoutLinks(rootFd, canonicalRoot, relative);
    const int error = errno;
    ::close(rootFd);
    if (fd < 0) return Refuse(-1, error == ELOOP || error == EXDEV ? EACCES : error);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Refuse(fd, EACCES);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace kelp
