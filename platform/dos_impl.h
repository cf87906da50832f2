#pragma once
// The state behind Dos, shared by its parts: the drive table (dos_drives.cpp), path
// resolution beneath a drive's root (dos_paths.cpp), searches and attributes
// (dos_find.cpp), handles (dos_handles.cpp) and changes of directory entries
// (dos_entries.cpp).
#include <sys/stat.h>

#include <array>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_cache.h"
#include "platform/dos_errno.h"
#include "platform/dos_time.h"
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
        std::string root;                   // canonical host directory
        std::vector<std::string> hostDir;   // current directory: host names below root
        std::vector<std::string> dosDir;    // and their DOS names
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
        std::string host;        // full host path (last part as given when missing)
        bool exists = false;
        bool badName = false;    // the last part holds a wildcard or control character
        bool link = false;       // the last part is a symbolic link
        bool leavesDrive = false;  // a symbolic link out of the drive or dangling
        struct stat st {};       // lstat, or stat of a link's target inside the drive
        bool pinned = false;     // reached as a subdirectory a listing saw (resolveListed):
                                 // only its stat taken, nothing opened yet
        // Set by a caller that will read the directory it names: Always when it will stat
        // its entries too, IfNotKept when only a listing not kept would be read.
        enum class Reading { No, IfNotKept, Always } toRead = Reading::No;
        UniqueFd readable;       // a pinned directory opened for reading, when opened so
        UniqueFd root;           // the drive's root, when open (rootOf)
        UniqueFd parent;         // the directory the last part is in (O_PATH), when open
        UniqueFd directory;      // the entry itself when it is a directory (O_PATH)
        bool isRoot() const { return hostParts.empty(); }
        // An existing directory, reached without leaving the drive.
        bool isDirectory() const { return exists && !leavesDrive && S_ISDIR(st.st_mode); }
    };

    // The names and types of a directory that has not changed for a while, in byte order
    // of the names, by the directory's device and inode (see listSettled).
    struct CachedListing {
        timespec modified{};
        timespec changed{};
        std::vector<std::pair<std::string, unsigned char>> entries;
    };
    using ListingKey = std::pair<dev_t, ino_t>;
    struct ListingKeyHash {
        std::size_t operator()(const ListingKey& key) const {
            return std::hash<ino_t>()(key.second) * 31 + std::hash<dev_t>()(key.first);
        }
    };
    // The host and DOS names of a directory, by its host path (see namesOf).
    struct DirectoryNames {
        struct stat st {};
        bool settled = false;
        std::vector<std::string> hostNames;  // byte order
        std::vector<std::string> dosNames;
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

    // The listing cache holds what a repeated listing of one directory needs (its
    // subdirectories, then its files): the last directory listed, of up to this many
    // entries.
    static constexpr std::size_t CachedEntriesLimit = 1 << 14;
    static constexpr std::time_t SettledSeconds = 2;
    static constexpr std::size_t NameCacheSize = 32;
    static constexpr std::size_t ListedChildrenLimit = 1 << 16;

    RealHostCalls real;
    HostCalls* host;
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
    std::vector<HostEntry> listing;  // reused between listings
    std::vector<std::size_t> order;
    std::vector<std::size_t> candidates;  // of a search: positions in `order` worth a stat
    std::vector<std::size_t> toStat;      // and their indices in `listing`
    DosClock clock;
    BoundedCache<ListingKey, CachedListing, ListingKeyHash> listingCache{0};  // the last one
    BoundedCache<std::string, DirectoryNames> nameCache{NameCacheSize};
    BoundedCache<std::string, ListedDirectory> listedCache{ListedChildrenLimit};

    explicit Impl(HostCalls* h) : host(h ? h : &real) {}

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
    int resolve(const std::string& path, Resolved& r, bool wantDosNames = false);
    int resolveExisting(const std::string& path, Resolved& r);
    bool resolveListed(Resolved& r);
    void rememberListing(const Resolved& r, std::vector<ListedChild> children);
    UniqueFd followLink(int drive, int rootFd, const std::vector<std::string>& parts,
                        struct stat& st);
    bool lookup(int dirFd, const std::string& directory, const struct stat* directoryStat,
                const std::string& name, std::string& hostName, struct stat& st);
    const DirectoryNames* cachedNames(const std::string& directory, const struct stat& st);
    const DirectoryNames* namesOf(int dirFd, const std::string& directory);
    std::string dosNameOf(int dirFd, const std::string& directory, const std::string& hostName);
    // The directory the last part of `r` is in, opened when it is not yet; -1 on failure.
    int parentOf(Resolved& r);
    // The entry `r` names opened with `flags`, never through a link out of the drive.
    UniqueFd openEntry(Resolved& r, int flags, mode_t mode);

    // Listings and attributes (dos_find.cpp).
    static bool settledAt(const struct stat& st);
    int list(int dirFd, DosCall call);
    int listSettled(Resolved& r, UniqueFd& directory, DosCall call);
    bool isPseudoMount(const std::string& directory, std::string_view name) const;
    std::uint8_t attributeOf(std::string_view name, const struct stat& st, bool leavesDrive,
                             bool pseudoMount) const;
    std::uint8_t attributeOf(const Resolved& r) const;
    bool readOnlyFile(const Resolved& r) const;

    // Handles (dos_handles.cpp).
    int openFile(Resolved& r, int flags, mode_t mode, UniqueFd& fd);
    int addHandle(int fd, AccessMode mode, int& handle);
    Handle* handleOf(int handle);
};

}  // namespace kelp
