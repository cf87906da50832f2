#include "platform/disk/dos_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "platform/text_parts.h"

namespace kelp {

namespace {

constexpr int MaxLinks = 40;  // as the kernel allows on one path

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

std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void splitInto(const std::string& path, std::deque<std::string>& parts, bool atFront) {
    std::vector<std::string> split;
    for (const std::string_view part : TextParts(path, '/'))
        if (!part.empty() && part != ".") split.emplace_back(part);
    if (atFront)
        parts.insert(parts.begin(), split.begin(), split.end());
    else
        parts.insert(parts.end(), split.begin(), split.end());
}

// OpenBeneath one name at a time, for the links the kernel does not follow beneath a root
// (absolute ones that point back into it) and for kernels without openat2: each name is
// opened without following a link; a link's target is then walked in its place, an
// absolute one from the root when it lies inside it, and ".." never goes above the root.
UniqueFd walkBeneath(HostCalls& host, int rootFd, const std::string& root,
                     const std::string& relative, int flags, mode_t mode) {
    std::vector<UniqueFd> stack;  // the directories below the root on the way
    auto top = [&] { return stack.empty() ? rootFd : stack.back().get(); };
    auto refuse = [](int error) {
        errno = error;
        return UniqueFd();
    };
    std::deque<std::string> parts;
    splitInto(relative, parts, false);
    if (parts.empty()) return UniqueFd(host.openat(rootFd, ".", flags, mode));
    int links = 0;
    while (!parts.empty()) {
        const std::string name = std::move(parts.front());
        parts.pop_front();
        if (name == "..") {
            if (stack.empty()) return refuse(EACCES);
            stack.pop_back();
            if (parts.empty()) return UniqueFd(host.openat(top(), ".", flags, mode));
            continue;
        }
        const bool last = parts.empty();
        struct stat st {};
        if (host.fstatat(top(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (last && (flags & O_CREAT) && errno == ENOENT)
                return UniqueFd(host.openat(top(), name.c_str(), flags | O_NOFOLLOW, mode));
            return UniqueFd();
        }
        if (!S_ISLNK(st.st_mode) || (last && (flags & O_NOFOLLOW))) {
            // Opened without following: a link put in its place since is not followed.
            if (last) return UniqueFd(host.openat(top(), name.c_str(), flags | O_NOFOLLOW, mode));
            const int fd = host.openat(top(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
            if (fd < 0) return UniqueFd();
            stack.emplace_back(fd);
            continue;
        }
        std::string target;
        if (++links > MaxLinks) return refuse(ELOOP);
        if (host.readlinkat(top(), name.c_str(), target) != 0) return UniqueFd();
        if (!target.empty() && target[0] == '/') {
            // Spelled from the host's root: it must name the drive's root on its way.
            std::string below;
            if (target != root && target != root + "/" && !Beneath(root, target, below))
                return refuse(EACCES);
            stack.clear();
            target = below;
        }
        splitInto(target, parts, true);
        if (parts.empty()) return UniqueFd(host.openat(top(), ".", flags, mode));
    }
    return refuse(ENOENT);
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

UniqueFd OpenBeneath(HostCalls& host, int rootFd, const std::string& root,
                     const std::string& relative, int flags, mode_t mode) {
    const char* path = relative.empty() ? "." : relative.c_str();
    // Nothing can lead out of a drive on the host's own root: the kernel's own lookup.
    // EPERM: a sandbox that forbids openat2 itself (an open refused so is refused again).
    // ENAMETOOLONG: a path longer than the kernel takes at once, walked name by name.
    // EAGAIN: a rename elsewhere raced a "..": the walk below does not depend on the
    // system's renames.
    const int fd = root == "/" ? host.openat(rootFd, path, flags, mode)
                               : host.openBeneath(rootFd, path, flags, mode);
    if (fd >= 0 || (errno != ENAMETOOLONG && (root == "/" || (errno != EXDEV && errno != ENOSYS &&
                                                              errno != EPERM && errno != EAGAIN))))
        return UniqueFd(fd);
    return walkBeneath(host, rootFd, root, relative, flags, mode);
}

int OpenRegularBeneath(const std::string& root, const std::string& hostPath) {
    const std::string canonicalRoot = Canonical(root);
    // A path longer than the host resolves at once is taken as it is spelled: the walk
    // beneath the root below keeps it inside all the same.
    std::string canonical = Canonical(hostPath);
    if (canonical.empty() && errno == ENAMETOOLONG) canonical = hostPath;
    if (canonicalRoot.empty() || canonical.empty()) return -1;
    std::string relative;
    if (!Beneath(canonicalRoot, canonical, relative)) return Refuse(-1, EACCES);
    RealHostCalls host;
    const UniqueFd rootFd(host.open(canonicalRoot.c_str(), O_PATH | O_DIRECTORY, 0));
    if (!rootFd) return -1;
    // Taken without opening (O_PATH: a device is not opened, a fifo does not block), and
    // without following a last link put in its place since.
    const UniqueFd taken =
        OpenBeneath(host, rootFd.get(), canonicalRoot, relative, O_PATH | O_NOFOLLOW, 0);
    if (!taken) return Refuse(-1, errno == ELOOP || errno == EXDEV ? EACCES : errno);
    struct stat held {};
    if (::fstat(taken.get(), &held) != 0 || !S_ISREG(held.st_mode)) return Refuse(-1, EACCES);
    return OpenTaken(taken.get(), canonical, held);
}

}  // namespace kelp
