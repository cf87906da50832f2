#pragma once
// The seam at the host-call boundary: every POSIX call the disk layer (and the copy
// helper) makes goes through one HostCalls object, so that tests can inject faults such
// as a full disk on the third write or an I/O error on a read. Each method answers as
// the real call does: -1 (or nullptr) with errno set on failure.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelp {

// What a listing shows of an entry's lstat: its type and permission bits, size, time of
// change and identity; `ok` false when the entry could not be stat'ed.
struct EntryStat {
    mode_t mode = 0;
    bool ok = false;
    off_t size = 0;
    time_t modified = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

// An open file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The lstats of batches of entries of one directory, taken in the order the batches were
// given: where the host can, the batches given are stat'ed while the caller works on the
// ones before.
class EntryStatQueue {
public:
    virtual ~EntryStatQueue() = default;
    // A batch of names of entries (kept, as their characters are, until its stats are taken).
    virtual void give(std::vector<const char*> names) = 0;
    // The stats of the oldest batch given and not yet taken, one for each of its names.
    virtual void take(std::vector<EntryStat>& stats) = 0;
};

// What a listing's early stat keeps of an entry, in 16 bytes (they are kept for many
// entries at once): its time of change, size, and type and permission bits. Of an entry it
// cannot stand for (not stat'ed, a directory, whose identity is wanted, or a size of 2^48
// bytes or more) it keeps only that: the entry is to be stat'ed again.
class ListedStat {
public:
    ListedStat() : size_(0), mode_(0) {}
    explicit ListedStat(const EntryStat& e)
        : modified_(e.modified),
          size_(static_cast<std::uint64_t>(e.size)),
          mode_(e.ok && !S_ISDIR(e.mode) && static_cast<std::uint64_t>(e.size) < SizeLimit ? e.mode
                                                                                           : 0) {}
    bool kept() const { return mode_ != 0; }
    // The stat it keeps, without the identity.
    EntryStat entry() const {
        return {static_cast<mode_t>(mode_), true, static_cast<off_t>(size_), modified_, 0, 0};
    }

private:
    static constexpr std::uint64_t SizeLimit = std::uint64_t{1} << 48;
    time_t modified_ = 0;
    std::uint64_t size_ : 48;
    std::uint64_t mode_ : 16;
};

// The lstats of a listing's first entries, taken on another thread while it was read and
// after, until stopped or all taken.
class ListingStats {
public:
    virtual ~ListingStats() = default;
    // Stops taking them (at once, or after the entry being stat'ed) and tells how many
    // of the listing's first entries have theirs; the same count once stopped.
    virtual std::size_t stop() = 0;
    // The stat of the listing's entry `i`, once stopped, of those.
    virtual const ListedStat& at(std::size_t i) const = 0;
};

// The entries of a host directory as read: each by its name and the type its directory
// entry tells (DT_DIR, DT_REG, DT_LNK ...; DT_UNKNOWN where the file system tells none).
// The names lie in one text, not one allocation each.
class Listing {
public:
    Listing() = default;
    // A listing whose entries the host, where it can, lstats on another thread as it reads
    // them once `statFrom` are read, so that a large directory's stats are partly taken
    // by the time they are wanted (see takeStats).
    explicit Listing(std::size_t statFrom) : statFrom_(statFrom) {}
    std::size_t statFrom() const { return statFrom_; }
    void setStats(std::unique_ptr<ListingStats> stats) { stats_ = std::move(stats); }
    // The stats the host took while reading, or null.
    std::unique_ptr<ListingStats> takeStats() { return std::move(stats_); }

    void add(std::string_view name, unsigned char type) {
        entries_.push_back({static_cast<std::uint32_t>(text_.size()),
                            static_cast<std::uint32_t>(name.size()), type});
        text_.append(name);
    }
    std::size_t size() const { return entries_.size(); }
    std::string_view name(std::size_t i) const {
        return std::string_view(text_).substr(entries_[i].at, entries_[i].length);
    }
    unsigned char type(std::size_t i) const { return entries_[i].type; }

private:
    struct Entry {
        std::uint32_t at;  // in text_
        std::uint32_t length;
        unsigned char type;
    };
    std::string text_;
    std::vector<Entry> entries_;
    std::size_t statFrom_ = SIZE_MAX;
    std::unique_ptr<ListingStats> stats_;
};

// A flush of a whole file system (syncfs) run on another thread while the caller goes on;
// let go, it is waited for.
class BackgroundFlush {
public:
    virtual ~BackgroundFlush() = default;
    // Whether it has ended (and `wait` answers at once).
    virtual bool done() = 0;
    // Waits for it to end: 0, or the errno of the flush that failed.
    virtual int wait() = 0;
};

class HostCalls {
public:
    virtual ~HostCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode) = 0;
    // `name` in the directory open as `dirFd`, as openat(2).
    virtual int openat(int dirFd, const char* name, int flags, mode_t mode) = 0;
    // `path` below the directory open as `dirFd`, resolved by the kernel without ever
    // leaving it: no absolute path, no link or ".." that leads out, no /proc magic link
    // (openat2 with RESOLVE_BENEATH). EXDEV for a way out, ENOSYS where the kernel cannot,
    // EAGAIN where a rename or mount anywhere in the system raced a ".." on the way (the
    // kernel cannot then tell whether it stayed below; on a busy system, often).
    virtual int openBeneath(int dirFd, const char* path, int flags, mode_t mode) = 0;
    // As openBeneath, and no link on the way at all, not even one that stays below
    // (RESOLVE_NO_SYMLINKS): ELOOP where one lies on it.
    virtual int openWithoutLinks(int dirFd, const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual ssize_t read(int fd, void* buffer, size_t count) = 0;
    virtual ssize_t write(int fd, const void* buffer, size_t count) = 0;
    // Copies up to `count` bytes from `in` to `out` at both files' positions, inside the
    // kernel (copy_file_range); the bytes copied, 0 at the end, or -1.
    virtual ssize_t copyFileRange(int in, int out, size_t count) = 0;
    virtual off_t lseek(int fd, off_t offset, int whence) = 0;
    // Tells the kernel that `fd` will be read from start to end (posix_fadvise
    // SEQUENTIAL), so that it reads ahead further; 0 or an errno.
    virtual int adviseSequential(int fd) = 0;
    virtual int fdatasync(int fd) = 0;
    // Starts or waits for the writeback of `count` bytes of `fd` from `offset`, as
    // sync_file_range(2) with `flags` (SYNC_FILE_RANGE_...); 0 or -1.
    virtual int syncFileRange(int fd, off_t offset, off_t count, unsigned flags) = 0;
    // Flushes the whole file system `fd` is on (syncfs).
    virtual int syncfs(int fd) = 0;
    // The same flush run beside the caller, of the file open as `fd` then; none by default
    // (nor where no thread can be had).
    virtual std::unique_ptr<BackgroundFlush> flushBeside(int fd);
    virtual int fstat(int fd, struct stat* st) = 0;
    virtual int ftruncate(int fd, off_t length) = 0;
    virtual int fstatat(int dirFd, const char* name, struct stat* st, int flags) = 0;
    // The target of the link `name` in `dirFd` into `target`; 0 or -1.
    virtual int readlinkat(int dirFd, const char* name, std::string& target) = 0;
    virtual int renameat(int fromDir, const char* from, int toDir, const char* to) = 0;
    // A rename that never replaces (renameat2 RENAME_NOREPLACE): EEXIST where `to` is
    // taken; EINVAL or ENOSYS where the file system or the kernel cannot.
    virtual int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) = 0;
    virtual int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) = 0;
    virtual int unlinkat(int dirFd, const char* name, int flags) = 0;
    virtual int mkdirat(int dirFd, const char* name, mode_t mode) = 0;
    virtual int fstatvfs(int fd, struct statvfs* st) = 0;
    virtual int futimens(int fd, const struct timespec times[2]) = 0;
    virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int fchdir(int fd) = 0;
    // The working directory into `path`; 0 or -1.
    virtual int getcwd(std::string& path) = 0;
    // The canonical path of `path` (symbolic links resolved) into `resolved`; 0 or -1.
    virtual int realpath(const char* path, std::string& resolved) = 0;
    // The lstat of the entries `names` of the directory open as `dirFd` (O_PATH will do)
    // into `stats`, one for each name.
    virtual void statEntries(int dirFd, const std::vector<const char*>& names,
                             std::vector<EntryStat>& stats) = 0;
    // A queue of stats of entries of the directory open as `dirFd` (O_PATH will do), which
    // lasts no longer than it; by default each batch is stat'ed by statEntries as it is
    // taken, on the caller's thread.
    virtual std::unique_ptr<EntryStatQueue> statQueue(int dirFd);
    // The soft limit of open files of the process (RLIMIT_NOFILE); by default getrlimit's.
    virtual std::size_t openFilesLimit();
    // The entries of the directory open for reading as `dirFd` (O_RDONLY | O_DIRECTORY,
    // not read before) except "." and "..", by name and type, added to `listing` in the
    // order the host gives them, and where the host can, lstat'ed as the listing asks
    // (Listing::statFrom); 0 or -1.
    virtual int listTypes(int dirFd, Listing& listing) = 0;
    // The next raw entries (struct dirent64) of the directory open for reading as
    // `dirFd` into `buffer`: the bytes filled, 0 at the end, -1 on failure. For walks
    // that read many directories, from several threads at once.
    virtual ssize_t readEntries(int dirFd, void* buffer, size_t size) = 0;
};

// The processors the process may run on (a `taskset` narrows them), at least 1.
unsigned UsableProcessors();

// Writes `count` bytes of `bytes` to `fd`, as many writes as it takes; `done` the bytes
// written. 0, or the errno of the write that failed (ENOSPC for one that took nothing).
int WriteAll(HostCalls& host, int fd, const char* bytes, std::size_t count, std::size_t& done);

// Renames a file without ever replacing another (EEXIST): the kernel's no-replace rename,
// and where a file system has none, a link under the new name and then the old one
// removed. 0 or -1.
int RenameNoReplace(HostCalls& host, int fromDir, const char* from, int toDir, const char* to);

// The calls of the running system. Large batches of entries to stat are stat'ed ahead on a
// few threads (as many as the process may run on, up to 8), started once for a queue; a
// listing that asks for stats has them taken by a thread of its own while it is read,
// where the process may run on more than one processor.
class RealHostCalls : public HostCalls {
public:
    int open(const char* path, int flags, mode_t mode) override;
    int openat(int dirFd, const char* name, int flags, mode_t mode) override;
    int openBeneath(int dirFd, const char* path, int flags, mode_t mode) override;
    int openWithoutLinks(int dirFd, const char* path, int flags) override;
    int close(int fd) override;
    ssize_t read(int fd, void* buffer, size_t count) override;
    ssize_t write(int fd, const void* buffer, size_t count) override;
    ssize_t copyFileRange(int in, int out, size_t count) override;
    off_t lseek(int fd, off_t offset, int whence) override;
    int adviseSequential(int fd) override;
    int fdatasync(int fd) override;
    int syncFileRange(int fd, off_t offset, off_t count, unsigned flags) override;
    int syncfs(int fd) override;
    std::unique_ptr<BackgroundFlush> flushBeside(int fd) override;
    int fstat(int fd, struct stat* st) override;
    int ftruncate(int fd, off_t length) override;
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override;
    int readlinkat(int dirFd, const char* name, std::string& target) override;
    int renameat(int fromDir, const char* from, int toDir, const char* to) override;
    int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) override;
    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override;
    int unlinkat(int dirFd, const char* name, int flags) override;
    int mkdirat(int dirFd, const char* name, mode_t mode) override;
    int fstatvfs(int fd, struct statvfs* st) override;
    int futimens(int fd, const struct timespec times[2]) override;
    int fchmod(int fd, mode_t mode) override;
    int fchdir(int fd) override;
    int getcwd(std::string& path) override;
    int realpath(const char* path, std::string& resolved) override;
    void statEntries(int dirFd, const std::vector<const char*>& names,
                     std::vector<EntryStat>& stats) override;
    std::unique_ptr<EntryStatQueue> statQueue(int dirFd) override;
    int listTypes(int dirFd, Listing& listing) override;
    ssize_t readEntries(int dirFd, void* buffer, size_t size) override;
};

}  // namespace kelp
