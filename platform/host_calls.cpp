#include "platform/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/openat2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace kelp {

namespace {

// Retries a call that a signal cut short.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        const auto answer = call();
        if (answer >= 0 || errno != EINTR) return answer;
    }
}

}  // namespace

int RealHostCalls::open(const char* path, int flags, mode_t mode) {
    return retried([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int RealHostCalls::openat(int dirFd, const char* name, int flags, mode_t mode) {
    return retried([&] { return ::openat(dirFd, name, flags | O_CLOEXEC, mode); });
}

namespace {

int openResolved(int dirFd, const char* path, int flags, mode_t mode, std::uint64_t resolve) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = resolve;
    return retried(
        [&] { return static_cast<int>(::syscall(SYS_openat2, dirFd, path, &how, sizeof how)); });
}

}  // namespace

int RealHostCalls::openBeneath(int dirFd, const char* path, int flags, mode_t mode) {
    return openResolved(dirFd, path, flags, mode, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
}

int RealHostCalls::openWithoutLinks(int dirFd, const char* path, int flags) {
    return openResolved(dirFd, path, flags, 0, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
}

int RealHostCalls::close(int fd) { return ::close(fd); }

ssize_t RealHostCalls::read(int fd, void* buffer, size_t count) {
    return retried([&] { return ::read(fd, buffer, count); });
}

ssize_t RealHostCalls::write(int fd, const void* buffer, size_t count) {
    return retried([&] { return ::write(fd, buffer, count); });
}

ssize_t RealHostCalls::copyFileRange(int in, int out, size_t count) {
    ssize_t n;
    do {
        n = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

off_t RealHostCalls::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int RealHostCalls::adviseSequential(int fd) {
    return ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}
int RealHostCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int RealHostCalls::syncFileRange(int fd, off_t offset, off_t count, unsigned flags) {
    return retried([&] { return ::sync_file_range(fd, offset, count, flags); });
}
int RealHostCalls::syncfs(int fd) { return ::syncfs(fd); }
int RealHostCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int RealHostCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int RealHostCalls::fstatat(int dirFd, const char* name, struct stat* st, int flags) {
    return ::fstatat(dirFd, name, st, flags);
}

int RealHostCalls::readlinkat(int dirFd, const char* name, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(dirFd, name, buffer.data(), buffer.size());
    if (n < 0) return -1;
    if (static_cast<std::size_t>(n) == buffer.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    buffer.resize(static_cast<std::size_t>(n));
    target = std::move(buffer);
    return 0;
}

int RealHostCalls::renameat(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
}

int RealHostCalls::renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

int RealHostCalls::linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return ::linkat(fromDir, from, toDir, to, flags);
}

int RealHostCalls::unlinkat(int dirFd, const char* name, int flags) {
    return ::unlinkat(dirFd, name, flags);
}

int RealHostCalls::mkdirat(int dirFd, const char* name, mode_t mode) {
    return ::mkdirat(dirFd, name, mode);
}

int RealHostCalls::fstatvfs(int fd, struct statvfs* st) { return ::fstatvfs(fd, st); }
int RealHostCalls::futimens(int fd, const struct timespec times[2]) {
    return ::futimens(fd, times);
}
int RealHostCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int RealHostCalls::fchdir(int fd) { return ::fchdir(fd); }

int RealHostCalls::getcwd(std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return -1;
    path = cwd.get();
    return 0;
}

int RealHostCalls::realpath(const char* path, std::string& resolved) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path, nullptr), &std::free);
    if (!real) return -1;
    resolved = real.get();
    return 0;
}

std::size_t HostCalls::openFilesLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

namespace {

// Stats of a directory this large are spread over a few threads.
constexpr std::size_t ParallelStatsFrom = 512;
constexpr unsigned MaxStatThreads = 8;

// Calls `take(name, type)` for every entry but "." and ".." of the directory open as
// `fd`; 0 or -1. Reads the entries with getdents64 into a buffer of its own: opendir
// would add an fstat and an allocation for every directory.
template <typename Take>
int readDirectory(int fd, Take take) {
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            const char* name = d->d_name;
            at += d->d_reclen;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            take(name, d->d_type);
        }
    }
}

}  // namespace

void RealHostCalls::statEntries(int dirFd, const std::vector<const char*>& names,
                                std::vector<EntryStat>& stats) {
    stats.resize(names.size());
    const auto statRange = [&](std::size_t from, std::size_t to) {
        struct stat st {};
        for (std::size_t k = from; k < to; ++k) {
            EntryStat& e = stats[k];
            e.ok = ::fstatat(dirFd, names[k], &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (e.ok) e = {st.st_mode, true, st.st_size, st.st_mtime, st.st_dev, st.st_ino};
        }
    };
    const unsigned threads =
        names.size() < ParallelStatsFrom
            ? 1
            : std::clamp(std::thread::hardware_concurrency(), 1u, MaxStatThreads);
    const std::size_t chunk = (names.size() + threads - 1) / threads;
    std::vector<std::jthread> workers;
    for (std::size_t from = chunk; from < names.size(); from += chunk) {
        const std::size_t to = std::min(from + chunk, names.size());
        try {
            workers.emplace_back(statRange, from, to);
        } catch (const std::system_error&) {
            statRange(from, to);  // no thread to be had: this part here
        }
    }
    if (!names.empty()) statRange(0, std::min(chunk, names.size()));
}  // the workers are joined here

int RealHostCalls::listTypes(int dirFd, std::vector<TypedName>& entries) {
    entries.clear();
    return readDirectory(dirFd, [&](const char* name, unsigned char type) {
        entries.push_back({name, type});
    });
}

ssize_t RealHostCalls::readEntries(int dirFd, void* buffer, size_t size) {
    return retried([&] { return ::getdents64(dirFd, buffer, size); });
}

int WriteAll(HostCalls& host, int fd, const char* bytes, std::size_t count, std::size_t& done) {
    for (done = 0; done < count;) {
        const ssize_t written = host.write(fd, bytes + done, count - done);
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int RenameNoReplace(HostCalls& host, int fromDir, const char* from, int toDir, const char* to) {
    if (host.renameNoReplace(fromDir, from, toDir, to) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A directory has no second link: it is renamed as the file system can.
    struct stat st {};
    if (host.fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISDIR(st.st_mode)) return host.renameat(fromDir, from, toDir, to);
    if (host.linkat(fromDir, from, toDir, to, 0) != 0) return -1;
    if (host.unlinkat(fromDir, from, 0) == 0) return 0;
    const int error = errno;
    host.unlinkat(toDir, to, 0);
    errno = error;
    return -1;
}

}  // namespace kelp
