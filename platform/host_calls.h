#pragma once
// The seam at the host-call boundary: every POSIX call the disk layer (and the copy
// helper) makes goes through one HostCalls object, so that tests can inject faults such
// as a full disk on the third write or an I/O error on a read. Each method answers as
// the real call does: -1 (or nullptr) with errno set on failure.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace kelp {

// One entry of a host directory: its name, the type its directory entry tells (DT_DIR,
// DT_REG, DT_LNK ...; DT_UNKNOWN where the file system tells none) and, once statEntries
// has taken it, its lstat (statOk false before, or when that failed).
struct HostEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    struct stat st {};
    bool statOk = false;
};

class HostCalls {
public:
    virtual ~HostCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t read(int fd, void* buffer, size_t count) = 0;
    virtual ssize_t write(int fd, const void* buffer, size_t count) = 0;
    // Copies up to `count` bytes from `in` to `out` at both files' positions, inside the
    // kernel (copy_file_range); the bytes copied, 0 at the end, or -1.
    virtual ssize_t copyFileRange(int in, int out, size_t count) = 0;
    virtual off_t lseek(int fd, off_t offset, int whence) = 0;
    virtual int fdatasync(int fd) = 0;
    virtual int fstat(int fd, struct stat* st) = 0;
    virtual int stat(const char* path, struct stat* st) = 0;
    virtual int lstat(const char* path, struct stat* st) = 0;
    virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    virtual int mkdir(const char* path, mode_t mode) = 0;
    virtual int rmdir(const char* path) = 0;
    virtual int statvfs(const char* path, struct statvfs* st) = 0;
    virtual int futimens(int fd, const struct timespec times[2]) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int chdir(const char* path) = 0;
    // The working directory into `path`; 0 or -1.
    virtual int getcwd(std::string& path) = 0;
    // The canonical path of `path` (symbolic links resolved) into `resolved`; 0 or -1.
    virtual int realpath(const char* path, std::string& resolved) = 0;
    // The entries of a directory except "." and "..", with their types but not stat'ed,
    // in the order the host gives them; 0 or -1.
    virtual int listDirectory(const char* path, std::vector<HostEntry>& entries) = 0;
    // The lstat of the entries of directory `path` whose indices are in `which`; an entry
    // that cannot be stat'ed keeps statOk false. Meant to follow the listDirectory of the
    // same path, whose open directory it may use and then lets go.
    virtual void statEntries(const char* path, std::vector<HostEntry>& entries,
                             const std::vector<std::size_t>& which) = 0;
    // The names alone, without their types; 0 or -1. By default from listDirectory.
    virtual int listNames(const char* path, std::vector<std::string>& names);
};

// The calls of the running system. A large set of entries is stat'ed on a few threads.
class RealHostCalls : public HostCalls {
public:
    RealHostCalls() = default;
    ~RealHostCalls() override;
    RealHostCalls(const RealHostCalls&) = delete;
    RealHostCalls& operator=(const RealHostCalls&) = delete;

    int open(const char* path, int flags, mode_t mode) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t count) override;
    ssize_t write(int fd, const void* buffer, size_t count) override;
    ssize_t copyFileRange(int in, int out, size_t count) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int fdatasync(int fd) override;
    int fstat(int fd, struct stat* st) override;
    int stat(const char* path, struct stat* st) override;
    int lstat(const char* path, struct stat* st) override;
    int rename(const char* from, const char* to) override;
    int unlink(const char* path) override;
    int mkdir(const char* path, mode_t mode) override;
    int rmdir(const char* path) override;
    int statvfs(const char* path, struct statvfs* st) override;
    int futimens(int fd, const struct timespec times[2]) override;
    int fchmod(int fd, mode_t mode) override;
    int chdir(const char* path) override;
    int getcwd(std::string& path) override;
    int realpath(const char* path, std::string& resolved) override;
    int listDirectory(const char* path, std::vector<HostEntry>& entries) override;
    void statEntries(const char* path, std::vector<HostEntry>& entries,
                     const std::vector<std::size_t>& which) override;
    int listNames(const char* path, std::vector<std::string>& names) override;

private:
    // The directory the last listDirectory read, kept open for the statEntries after it.
    int listedFd_ = -1;
    std::string listedPath_;
    void releaseListed();
};

}  // namespace kelp
