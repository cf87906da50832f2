#include "platform/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace kelp {

int RealHostCalls::open(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int RealHostCalls::close(int fd) { return ::close(fd); }

ssize_t RealHostCalls::read(int fd, void* buffer, size_t count) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t RealHostCalls::write(int fd, const void* buffer, size_t count) {
    ssize_t n;
    do {
        n = ::write(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t RealHostCalls::copyFileRange(int in, int out, size_t count) {
    ssize_t n;
    do {
        n = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

off_t RealHostCalls::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int RealHostCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int RealHostCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int RealHostCalls::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int RealHostCalls::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int RealHostCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int RealHostCalls::unlink(const char* path) { return ::unlink(path); }
int RealHostCalls::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int RealHostCalls::rmdir(const char* path) { return ::rmdir(path); }
int RealHostCalls::statvfs(const char* path, struct statvfs* st) { return ::statvfs(path, st); }
int RealHostCalls::futimens(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }
int RealHostCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int RealHostCalls::chdir(const char* path) { return ::chdir(path); }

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

int HostCalls::listNames(const char* path, std::vector<std::string>& names) {
    std::vector<HostEntry> entries;
    if (listDirectory(path, entries) != 0) return -1;
    names.clear();
    for (auto& e : entries) names.push_back(std::move(e.name));
    return 0;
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

int openDirectory(const char* path) { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Closes `fd` keeping the errno of what failed before.
void closeKeepingErrno(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
}

}  // namespace

RealHostCalls::~RealHostCalls() { releaseListed(); }

void RealHostCalls::releaseListed() {
    if (listedFd_ >= 0) ::close(listedFd_);
    listedFd_ = -1;
}

int RealHostCalls::listDirectory(const char* path, std::vector<HostEntry>& entries) {
    releaseListed();
    entries.clear();
    const int fd = openDirectory(path);
    if (fd < 0) return -1;
    const int answer = readDirectory(fd, [&](const char* name, unsigned char type) {
        HostEntry& e = entries.emplace_back();
        e.name = name;
        e.type = type;
    });
    if (answer != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    listedFd_ = fd;
    listedPath_ = path;
    return 0;
}

void RealHostCalls::statEntries(const char* path, std::vector<HostEntry>& entries,
                                const std::vector<std::size_t>& which) {
    int fd = -1;
    if (listedFd_ >= 0 && listedPath_ == path) std::swap(fd, listedFd_);
    if (which.empty()) {
        if (fd >= 0) ::close(fd);
        return;
    }
    if (fd < 0) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    const auto statRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            HostEntry& e = entries[which[k]];
            e.statOk = ::fstatat(fd, e.name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) == 0;
        }
    };
    const unsigned threads =
        which.size() < ParallelStatsFrom
            ? 1
            : std::clamp(std::thread::hardware_concurrency(), 1u, MaxStatThreads);
    const std::size_t chunk = (which.size() + threads - 1) / threads;
    {
        std::vector<std::jthread> workers;
        for (std::size_t from = chunk; from < which.size(); from += chunk) {
            const std::size_t to = std::min(from + chunk, which.size());
            try {
                workers.emplace_back(statRange, from, to);
            } catch (const std::system_error&) {
                statRange(from, to);  // no thread to be had: this part here
            }
        }
        statRange(0, std::min(chunk, which.size()));
    }  // the workers are joined here
    ::close(fd);
}

int RealHostCalls::listNames(const char* path, std::vector<std::string>& names) {
    names.clear();
    const int fd = openDirectory(path);
    if (fd < 0) return -1;
    const int answer =
        readDirectory(fd, [&](const char* name, unsigned char) { names.emplace_back(name); });
    closeKeepingErrno(fd);
    return answer;
}

}  // namespace kelp
