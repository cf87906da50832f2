#pragma once
// The state behind Dos, shared by its parts: the drive table (dos_drives.cpp), path
// resolution beneath a drive's root (dos_paths.cpp), the name tables of directories
// (dos_tables.cpp), searches and attributes (dos_find.cpp), handles (dos_handles.cpp) and
// changes of directory entries (dos_entries.cpp).
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/disk/dos.h"
#include "platform/disk/dos_cache.h"
#include "platform/disk/dos_errno.h"
#include "platform/disk/dos_names.h"
#include "platform/disk/dos_time.h"
#include "platform/host_calls.h"

namespace kelp {

constexpr int DriveCount = 26;
constexpr int MinLogicalDrives = 5;
constexpr char DefaultDrive = 'C';

// An absolute host path without "." or ".." parts, doubled or trailing slashes.
std::string NormalHostPath(const std::string& path, const std::string& base);
std::string JoinHost(const std::string& directory, std::string_view name);
// The host path of the first `count` of `parts` below a root, relative to it ("" for the
// root itself), and of all of them.
std::string RelativeHostPath(const std::vector<std::string>& parts, std::size_t count);
std::string RelativeHostPath(const std::vector<std::string>& parts);
// True when `path` is `root` or lies below it.
bool InsideRoot(const std::string& path, const std::string& root);

struct Dos::Impl {
    struct Drive {
        bool mapped = false;
        std::string root;                  // canonical host directory
        std::vector<std::string> hostDir;  // current directory: host names below root
        std::vector<std::string> dosDir;   // and their DOS names
    };
    struct Handle {
        int fd;
        AccessMode mode;
    };
    // What a DOS path names, with the handles it was reached by: every access to it goes
    // through them (see dos_paths.cpp).
    struct Resolved {
        int drive = 0;
        std::vector<std::string> hostParts, dosParts;
        std::vector<std::string> typedParts;  // the path as the caller spelled it
        std::string host;                     // full host path (last part as given when missing)
        bool exists = false;
        bool badName = false;      // the last part holds a wildcard or control character
        bool link = false;         // the last part is a symbolic link
        bool leavesDrive = false;  // a symbolic link out of the drive or dangling
        struct stat st {};         // lstat, or stat of a link's target inside the drive
        bool pinned = false;       // reached as a subdirectory a listing saw (resolveListed):
                                   // only its stat taken, nothing opened yet
        // Set by a caller that will read the directory it names: Always when it will stat
        // its entries too, IfNotKept when only a listing not kept would be read.
        enum class Reading { No, IfNotKept, Always } toRead = Reading::No;
        UniqueFd readable;   // a pinned directory opened for reading, when opened so
        UniqueFd root;       // the drive's root, when open (rootOf)
        UniqueFd parent;     // the directory the last part is in (O_PATH), when open
        UniqueFd directory;  // the entry itself when it is a directory (O_PATH)
        bool isRoot() const { return hostParts.empty(); }
        // An existing directory, reached without leaving the drive.
        bool isDirectory() const { return exists && !leavesDrive && S_ISDIR(st.st_mode); }
    };

    // The names, types and DOS names of a directory, by its device and inode: as read
    // from the host, and kept current across the layer's own changes (see dos_tables.cpp).
    struct DirectoryTable {
        timespec modified{};
        timespec changed{};
        bool settled = false;  // read when the directory had not changed for a while
        bool ours = false;     // since then changed only by this layer, noted entry by entry
        NameTable names;
    };
    using ListingKey = std::pair<dev_t, ino_t>;
    struct ListingKeyHash {
        std::size_t operator()(const ListingKey& key) const {
            return std::hash<ino_t>()(key.second) * 31 + std::hash<dev_t>()(key.first);
        }
    };
    // A directory about to be changed, with its table when that is current.
    struct PendingChange {
        ListingKey key{};
        DirectoryTable* table = nullptr;
    };
    // The host calls of the layer, passed on to the given ones; each change of directory
    // entries made through them is noted in the table of its directory, and every change
    // of an entry or a file's data lets the stats taken while a directory was read go
    // (Impl::changed).
    class NotingHost final : public HostCalls {
    public:
        NotingHost(HostCalls& inner, Impl& impl) : inner_(inner), impl_(impl) {}
        int open(const char* path, int flags, mode_t mode) override;
        int openat(int dirFd, const char* name, int flags, mode_t mode) override;
        int openBeneath(int dirFd, const char* path, int flags, mode_t mode) override;
        // Opens for reading only (the walk), so it changes no entry.
        int openWithoutLinks(int dirFd, const char* path, int flags) override {
            return inner_.openWithoutLinks(dirFd, path, flags);
        }
        int close(int fd) override { return inner_.close(fd); }
        ssize_t read(int fd, void* buffer, size_t count) override {
            return inner_.read(fd, buffer, count);
        }
        ssize_t write(int fd, const void* buffer, size_t count) override {
            impl_.changed();
            return inner_.write(fd, buffer, count);
        }
        ssize_t copyFileRange(int in, int out, size_t count) override {
            impl_.changed();
            return inner_.copyFileRange(in, out, count);
        }
        off_t lseek(int fd, off_t offset, int whence) override {
            return inner_.lseek(fd, offset, whence);
        }
        int adviseSequential(int fd) override { return inner_.adviseSequential(fd); }
        int fdatasync(int fd) override { return inner_.fdatasync(fd); }
        int syncFileRange(int fd, off_t offset, off_t count, unsigned flags) override {
            return inner_.syncFileRange(fd, offset, count, flags);
        }
        int syncfs(int fd) override { return inner_.syncfs(fd); }
        int fstat(int fd, struct stat* st) override { return inner_.fstat(fd, st); }
        int ftruncate(int fd, off_t length) override {
            impl_.changed();
            return inner_.ftruncate(fd, length);
        }
        int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
            return inner_.fstatat(dirFd, name, st, flags);
        }
        int readlinkat(int dirFd, const char* name, std::string& target) override {
            return inner_.readlinkat(dirFd, name, target);
        }
        int renameat(int fromDir, const char* from, int toDir, const char* to) override;
        int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) override;
        int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override;
        int unlinkat(int dirFd, const char* name, int flags) override;
        int mkdirat(int dirFd, const char* name, mode_t mode) override;
        int fstatvfs(int fd, struct statvfs* st) override { return inner_.fstatvfs(fd, st); }
        int futimens(int fd, const struct timespec times[2]) override {
            impl_.changed();
            return inner_.futimens(fd, times);
        }
        int fchmod(int fd, mode_t mode) override {
            impl_.changed();
            return inner_.fchmod(fd, mode);
        }
        int fchdir(int fd) override { return inner_.fchdir(fd); }
        int getcwd(std::string& path) override { return inner_.getcwd(path); }
        int realpath(const char* path, std::string& resolved) override {
            return inner_.realpath(path, resolved);
        }
        void statEntries(int dirFd, const std::vector<const char*>& names,
                         std::vector<EntryStat>& stats) override {
            inner_.statEntries(dirFd, names, stats);
        }
        std::unique_ptr<BackgroundFlush> flushBeside(int fd) override {
            return inner_.flushBeside(fd);
        }
        std::unique_ptr<EntryStatQueue> statQueue(int dirFd) override {
            return inner_.statQueue(dirFd);
        }
        std::size_t openFilesLimit() override { return inner_.openFilesLimit(); }
        int listTypes(int dirFd, Listing& listing) override {
            return inner_.listTypes(dirFd, listing);
        }
        ssize_t readEntries(int dirFd, void* buffer, size_t size) override {
            return inner_.readEntries(dirFd, buffer, size);
        }

    private:
        // Makes the change `call` in the directory open as `dirFd`, noting what it adds
        // (of `type`) or removes when it succeeds (answers 0 or more).
        template <typename Call>
        int noted(int dirFd, const char* added, const char* removed, unsigned char type, Call call);
        // Makes the rename `call` of `from` in `fromDir` to `to` in `toDir`, noting it in both.
        template <typename Call>
        int movedEntry(int fromDir, const char* from, int toDir, const char* to, Call call);
        HostCalls& inner_;
        Impl& impl_;
    };
    // The subdirectories a listing saw, by the DOS path the caller used (see
    // rememberListing).
    struct ListedChild {
        std::string dosName;
        std::string hostName;
        dev_t device;
        ino_t inode;
        bool operator<(const ListedChild& other) const { return dosName < other.dosName; }
    };
    struct ListedDirectory {
        std::vector<std::string> hostParts;
        std::vector<ListedChild> children;  // sorted by DOS name
    };

    // A table read for a search has its entries lstat'ed on another thread, once this many
    // are read, while the rest are read and after (Listing::statFrom); those stats stand
    // for the entries' own in a search of the next half second in which the layer changes
    // nothing (see takeFreshStats).
    static constexpr std::size_t StatWhileReadingFrom = 4096;
    static constexpr std::chrono::milliseconds StatsReadFor{500};
    // The tables kept: up to this many entries in all, and always the last one read,
    // however large.
    static constexpr std::size_t TableEntriesLimit = 1 << 18;
    static constexpr std::time_t SettledSeconds = 2;
    // How long a read waits, at most ClockWaits times, for the clock to pass a change just
    // made: a few ticks of the kernel's coarse clock (1–10 ms).
    static constexpr std::chrono::milliseconds ClockWait{1};
    static constexpr int ClockWaits = 12;
    static constexpr std::size_t ListedChildrenLimit = 1 << 16;

    RealHostCalls real;
    NotingHost noting;
    HostCalls* host = &noting;
    std::array<Drive, DriveCount> drives;
    int current = DefaultDrive - 'A';
    // Where the start was: in a drive, outside every drive (startDirectory), or in a
    // directory that was deleted; in the last two the first drive's root is current.
    enum class Start { InDrive, OutsideDrives, Gone } start = Start::InDrive;
    std::string startDirectory;
    int logicalDrives = MinLogicalDrives;
    int floppies = 1;
    std::unordered_set<std::string> pseudoMounts;
    std::unordered_set<std::string> pseudoMountParents;
    std::map<int, Handle> handles;
    DosClock clock;
    BoundedCache<ListingKey, DirectoryTable, ListingKeyHash> tables{TableEntriesLimit};
    // The lstats of the first entries of the last directory read for a search, taken while
    // it was read and after, and when (see takeFreshStats). One directory's at most: those
    // of a directory read before go when another is read.
    struct StatsRead {
        ListingKey of{};
        std::unique_ptr<ListingStats> stats;
        std::chrono::steady_clock::time_point at;
    } statsRead;
    // A change made through the layer's host calls: an entry made, renamed or removed, a
    // file written, truncated, opened to be written, or given times or a mode. The stats
    // taken while the last directory was read go at once, their thread stopped: they may
    // no longer be true, and the thread would take a processor from the work that changes.
    void changed() { statsRead.stats.reset(); }
    // By device: the change time of the newest file the layer made there (see sawNewFile).
    std::unordered_map<dev_t, timespec> clockSeen;
    BoundedCache<std::string, ListedDirectory> listedCache{ListedChildrenLimit};

    explicit Impl(HostCalls* h) : noting(h ? *h : real, *this) {}

    // Drives (dos_drives.cpp).
    std::string hostOf(int drive, const std::vector<std::string>& parts) const;
    bool rootPresent(int drive);
    void requireDisk(int drive);
    int driveIndex(int drive) const;
    bool enter(int drive, const std::vector<std::string>& hostParts);
    void startIn(std::string directory);
    std::string driveTable() const;

    // Resolution (dos_paths.cpp).
    UniqueFd openRoot(int drive);
    UniqueFd openBeneath(int drive, int rootFd, const std::string& relative, int flags,
                         mode_t mode);
    int rootOf(Resolved& r);
    // The directory `r` names opened for reading; nothing (errno set) when it is none.
    UniqueFd readableDirectory(Resolved& r);
    // The drive, the parts to walk and the typed parts of a DOS path, nothing looked at yet
    // (the first part of resolve).
    int parse(const std::string& path, Resolved& r, std::vector<std::string>& parts);
    int resolve(const std::string& path, Resolved& r, bool wantDosNames = false);
    int resolveExisting(const std::string& path, Resolved& r);
    bool resolveListed(Resolved& r);
    void rememberListing(const Resolved& r, std::vector<ListedChild> children);
    UniqueFd followLink(int drive, int rootFd, const std::vector<std::string>& parts,
                        struct stat& st);
    bool lookup(int dirFd, const struct stat* directoryStat, const std::string& name,
                std::string& hostName, struct stat& st);
    // The table of the directory open as `dirFd` (its stat `known` when just taken).
    DirectoryTable* namesOf(int dirFd, const struct stat* known = nullptr);
    std::string dosNameOf(int dirFd, const std::string& hostName);
    // The directory the last part of `r` is in, opened when it is not yet; -1 on failure.
    int parentOf(Resolved& r);
    // The entry `r` names opened with `flags`, never through a link out of the drive.
    UniqueFd openEntry(Resolved& r, int flags, mode_t mode);

    // Tables of names (dos_tables.cpp).
    static bool settledAt(const struct stat& st);
    // Whether a table read now of the directory of this stat is current for as long as its
    // times stay: they are settled, or its file system's clock has been seen past them.
    bool settledNow(const struct stat& st) const;
    // Notes the times of a file just made as open `fd`: its file system's clock had
    // reached them.
    void sawNewFile(int fd);
    // The table of the directory of this stat when it is current; null when it must be
    // read again.
    DirectoryTable* currentTable(const struct stat& st);
    // The table of the directory of this stat, read from `readable` (open for reading),
    // for a search (which may want its entries' stats) or not; null (errno set) when it
    // cannot be read.
    DirectoryTable* readTable(int readable, const struct stat& st, bool forSearch);
    // The stats taken while the directory `of` was read, handed over, when they are still
    // as good as new ones: taken in the last StatsReadFor, and no change made through the
    // layer since; null when none are (and those that are not are let go).
    std::unique_ptr<ListingStats> takeFreshStats(const ListingKey& of);
    PendingChange beforeChange(int dirFd);
    void afterChange(int dirFd, const PendingChange& pending, const char* added,
                     const char* removed, unsigned char type);

    // Listings and attributes (dos_find.cpp).
    // The table of the directory `r` names (opened into `directory` only when it must be
    // read); null with a DOS code in `code` when it cannot be read.
    DirectoryTable* tableOf(Resolved& r, UniqueFd& directory, DosCall call, int& code);
    // The search of FindFirst: `expect` hears how many entries at most, then `take` gets
    // each in turn; 0, 18 when none came, or the error.
    using EntryCounts = std::function<void(std::size_t)>;
    using EntrySink = std::function<void(const DirEntry&)>;
    int search(const std::string& pattern, std::uint8_t searchAttribute, bool exact,
               const EntryCounts& expect, const EntrySink& take);
    bool isPseudoMount(const std::string& directory, std::string_view name) const;
    std::uint8_t attributeOf(std::string_view name, const struct stat& st, bool leavesDrive,
                             bool pseudoMount) const;
    std::uint8_t attributeOf(const Resolved& r) const;
    bool readOnlyFile(const Resolved& r) const;

    // Handles (dos_handles.cpp).
    // The file `r` names opened with `flags` into `fd`; an existing one's stat as opened then
    // in `r.st`.
    int openFile(Resolved& r, int flags, mode_t mode, UniqueFd& fd);
    int addHandle(int fd, AccessMode mode, int& handle);
    Handle* handleOf(int handle);
};

struct HeldDirectory::State {
    int drive = 0;
    std::string key;                     // the drive and the typed parts it was held for
    std::vector<std::string> hostParts;  // its host names below the drive's root
    UniqueFd fd;
    FileId id;
};

}  // namespace kelp
