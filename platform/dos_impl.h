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
constexpr int DriveNotReady = 71;
constexpr char DefaultDrive = 'C';

// An absolute host path without "." or ".." parts, doubled or trailing slashes.
std::string NormalHostPath(const std::string& path, const std::string& base);
std::string JoinHost(const std::string& directory, std::string_view name);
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
    // What a DOS path names.
    struct Resolved {
        int drive = 0;
        std::vector<std::string> hostParts, dosParts;
        std::vector<std::string> typedParts;  // the path as the caller spelled it
        std::string host;        // full host path (last part as given when missing)
        bool exists = false;
        bool badName = false;    // the last part holds a wildcard or control character
        bool leavesDrive = false;  // a symbolic link out of the drive or dangling
        struct stat st {};       // lstat, or stat of a link's target inside the drive
        bool isRoot() const { return hostParts.empty(); }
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

    static constexpr std::size_t CachedEntriesLimit = 1 << 17;
    static constexpr std::time_t SettledSeconds = 2;
    static constexpr std::size_t NameCacheSize = 32;
    static constexpr std::size_t ListedChildrenLimit = 1 << 16;

    RealHostCalls real;
    HostCalls* host;
    std::array<Drive, DriveCount> drives;
    int current = DefaultDrive - 'A';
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
    BoundedCache<ListingKey, CachedListing, ListingKeyHash> listingCache{CachedEntriesLimit};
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

    // Resolution (dos_paths.cpp).
    int resolve(const std::string& path, Resolved& r, bool wantDosNames = false);
    int resolveExisting(const std::string& path, Resolved& r);
    bool resolveListed(Resolved& r);
    void rememberListing(const Resolved& r, std::vector<ListedChild> children);
    bool followLink(int drive, const std::string& path, struct stat& st);
    bool lookup(const std::string& directory, const struct stat* directoryStat,
                const std::string& name, std::string& hostName, struct stat& st);
    const DirectoryNames* cachedNames(const std::string& directory, const struct stat& st);
    const DirectoryNames* namesOf(const std::string& directory);
    std::string dosNameOf(const std::string& directory, const std::string& hostName);

    // Listings and attributes (dos_find.cpp).
    static bool settledAt(const struct stat& st);
    int list(const std::string& directory, DosCall call);
    int listSettled(const std::string& directory, const struct stat& st, DosCall call);
    bool isPseudoMount(const std::string& directory, std::string_view name) const;
    std::uint8_t attributeOf(std::string_view name, const struct stat& st, bool leavesDrive,
                             bool pseudoMount) const;
    std::uint8_t attributeOf(const Resolved& r) const;
    bool readOnlyFile(const Resolved& r) const;

    // Handles (dos_handles.cpp).
    int addHandle(int fd, AccessMode mode, int& handle);
    Handle* handleOf(int handle);
};

}  // namespace kelp
