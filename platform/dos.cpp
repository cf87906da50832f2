/*
 * Serves DOS drive, directory, search and file calls on top of directories of the host. A call
 * that takes a DOS path first has it resolved part by part into host names below the drive's root,
 * then makes its host call on the result and turns a host error into a DOS code; a drive whose
 * root directory is gone is thrown as DosError instead. All state sits in one Impl: the drives
 * with their current directories, the open handles, scratch vectors for listings, and caches of
 * directory contents. The caches are checked against a fresh stat before they answer, so a change
 * made by another program is noticed. The scratch vectors and caches have no locks, so calls on
 * one object must not overlap.
 */
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos_errno.h"
#include "platform/dos_error.h"
#include "platform/dos_names.h"
#include "platform/dos_walk.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr int DriveCount = 26;
// The least SelectDrive reports: with only C: mapped the highest letter counts 3, and the answer
// is still 5.
constexpr int MinLogicalDrives = 5;
constexpr int DriveNotReady = 71;
// Lower numbers are not given out: addHandle starts its search for a free number here.
constexpr int FirstHandle = 5;
constexpr char DefaultDrive = 'C';

// File systems whose mount points are System entries, so that a walk never enters them.
constexpr std::array<std::string_view, 21> PseudoFileSystems = {
    "proc",   "sysfs",    "devtmpfs",  "devpts",      "cgroup",    "cgroup2",  "securityfs",
    "debugfs", "tracefs", "pstore",    "bpf",         "configfs",  "fusectl",  "mqueue",
    "hugetlbfs", "binfmt_misc", "autofs", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs"};

std::string trim(const std::string& text) {
    // Only blanks and tabs count. Text of nothing else must leave early, as there is no first
    // character to cut from.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An absolute host path without "." or ".." parts, doubled or trailing slashes.
std::string normalHostPath(const std::string& path, const std::string& base) {
    // The work is done on the text alone, without asking the host, so it also serves for a
    // directory that does not exist. For example "/a/./b//../c" gives "/a/c".
    std::string full = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string> parts;
    std::istringstream in(full);
    for (std::string part; std::getline(in, part, '/');) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." at the top is dropped, so "/../x" is "/x", as on the host.
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string joinHost(const std::string& directory, std::string_view name) {
    std::string out = directory;
    // The root "/" already ends in a slash. A doubled one would make paths that differ as text
    // from the mount points and roots they are compared with.
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// True when `path` is `root` or lies below it.
bool insideRoot(const std::string& path, const std::string& root) {
    // "/" needs its own answer: for "/usr" the character after the root is 'u', not a slash, so
    // the test below would refuse it.
    if (root == "/") return true;
    // The character after the root must end a name: with root "/srv/c", "/srv/c/x" is inside but
    // "/srv/cd" is not.
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

// Undoes the octal escapes (\040 for a blank ...) of a mount point in mountinfo.
std::string unescapeMountPoint(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash with fewer than three characters after it is copied as it stands. Otherwise
        // the three are read in base 8: "\040" is 32, so "/mnt/a\040b" becomes "/mnt/a b".
        if (text[i] == '\\' && i + 3 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::unordered_set<std::string> pseudoMountPoints() {
    // The set stays empty when the file cannot be read, and then no directory counts as a pseudo
    // mount.
    std::unordered_set<std::string> points;
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, word;
        fields >> id >> parent >> device >> root >> mountPoint;
        // A varying number of optional fields follows the mount point, closed by a lone "-". The
        // file system type is the word after it, so it cannot be found by a fixed position.
        while (fields >> word && word != "-") {
        }
        std::string type;
        fields >> type;
        if (std::find(PseudoFileSystems.begin(), PseudoFileSystems.end(), type) !=
            PseudoFileSystems.end())
            points.insert(unescapeMountPoint(mountPoint));
    }
    return points;
}

void dosTimeOf(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
    std::tm t{};
    localtime_r(&when, &t);
    const int year = t.tm_year + 1900;
    // The year has 7 bits counted from 1980, so only 1980 to 2107 can be told. Earlier times
    // become 1 January 1980, 00:00.
    if (year < 1980) {
        time = 0;
        date = 1 << 5 | 1;
        return;
    }
    // Later times become the last moment the words can hold, 31 December 2107, 23:59:58.
    if (year > 2107) {
        time = static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29);
        date = static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31);
        return;
    }
    // Seconds are halved to fit 5 bits, so odd ones are lost. 13:45:31 gives 13 * 2048 + 45 * 32 +
    // 15 = 28079.
    time = static_cast<std::uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    // 15 June 2025 gives 45 * 512 + 6 * 32 + 15 = 23247. tm_mon counts from 0 and the DOS month
    // from 1.
    date = static_cast<std::uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// Date and time words of modification times, keeping the last one: the entries of one
// directory often share their time.
struct DosClock {
    std::time_t last = -1;
    std::uint16_t time = 0, date = 0;
    void dosTime(std::time_t when, std::uint16_t& t, std::uint16_t& d) {
        // The conversion to local time is the costly part, and a run of entries with the same
        // second needs it once.
        if (when != last) {
            dosTimeOf(when, time, date);
            last = when;
        }
        t = time;
        d = date;
    }
};

bool isDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

}  // namespace

// Reads a list such as "c=/srv/c, D = /data". An item without "=", with a drive name that is not
// one letter, or with no directory is passed over without an error, so one bad item does not cost
// the others.
DosConfig DosConfig::parse(const std::string& drives, const std::string& floppies) {
    DosConfig config;
    std::array<std::string, DriveCount> roots;
    std::string cwd;
    // Needed for the roots given as relative paths when realpath cannot resolve them.
    RealHostCalls().getcwd(cwd);
    std::istringstream items(drives);
    for (std::string item; std::getline(items, item, ',');) {
        item = trim(item);
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) continue;
        const std::string letter = trim(item.substr(0, equals));
        const std::string root = trim(item.substr(equals + 1));
        if (letter.size() != 1 || root.empty()) continue;
        const char l = UpperName(letter)[0];
        if (l < 'A' || l > 'Z') continue;
        // The last item for a letter wins.
        roots[l - 'A'] = root;
    }
    // Going through the array gives the drives in letter order, whatever the order of the items.
    for (int i = 0; i < DriveCount; ++i) {
        if (roots[i].empty()) continue;
        std::string canonical;
        // A root that does not exist yet still becomes a drive, with its path tidied as text.
        // Whether its disk is there is asked again on use.
        if (RealHostCalls().realpath(roots[i].c_str(), canonical) != 0)
            canonical = normalHostPath(roots[i], cwd);
        config.drives.push_back({static_cast<char>('A' + i), canonical});
    }
    if (config.drives.empty()) config.drives.push_back({DefaultDrive, "/"});
    // Any value but "2" means one floppy drive, an empty or unreadable one too.
    config.floppies = trim(floppies) == "2" ? 2 : 1;
    return config;
}

DosConfig DosConfig::fromEnvironment() {
    // An unset variable is read as an empty one, which gives the default drive and one floppy.
    const char* drives = std::getenv("KELP_DRIVES");
    const char* floppies = std::getenv("KELP_FLOPPIES");
    return parse(drives ? drives : "", floppies ? floppies : "");
}

struct Dos::Impl {
    struct Drive {
        // Says only that the letter has a root assigned. Whether that directory is there now is
        // for rootPresent to tell.
        bool mapped = false;
        std::string root;                   // canonical host directory
        // Runs in parallel with dosDir: both have one entry per level, so they must be grown, cut
        // and replaced together. Empty means the root.
        std::vector<std::string> hostDir;   // current directory: host names below root
        std::vector<std::string> dosDir;    // and their DOS names
    };
    struct Handle {
        int fd;
        // The mode given at the open. Read and Write check it themselves, before the host is
        // asked.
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

    RealHostCalls real;
    HostCalls* host;
    std::array<Drive, DriveCount> drives;
    int current = DefaultDrive - 'A';
    int logicalDrives = MinLogicalDrives;
    int floppies = 1;
    std::unordered_set<std::string> pseudoMounts;
    // The directories that hold a pseudo mount. Most directories hold none, and this set settles
    // that before a full path is put together.
    std::unordered_set<std::string> pseudoMountParents;
    std::map<int, Handle> handles;
    std::vector<HostEntry> listing;  // reused between listings
    std::vector<std::size_t> order;
    std::vector<std::size_t> candidates;  // of a search: positions in `order` worth a stat
    std::vector<std::size_t> toStat;      // and their indices in `listing`
    DosClock clock;

    // Without calls from the caller, `host` points at the member `real`. An Impl must therefore
    // stay where it was made; Dos holds it by pointer.
    explicit Impl(HostCalls* h) : host(h ? h : &real) {}

    std::string hostOf(int drive, const std::vector<std::string>& parts) const {
        // With root "/srv/c" and the parts "DOS" and "SUB" this gives "/srv/c/DOS/SUB"; without
        // parts it is the root itself.
        std::string out = drives[drive].root;
        for (const auto& p : parts) out = joinHost(out, p);
        return out;
    }

    bool rootPresent(int drive) {
        // Also takes the -1 that driveIndex gives for a number out of range, so its callers need
        // no check of their own.
        if (drive < 0 || drive >= DriveCount || !drives[drive].mapped) return false;
        struct stat st {};
        return host->stat(drives[drive].root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    void requireDisk(int drive) {
        // Called after something failed, to tell a missing disk from a missing file: it throws
        // when the root is gone and otherwise leaves the caller to return its own code.
        if (!rootPresent(drive)) throw DosError(DriveNotReady);
    }

    // 0 = current, 1 = A; -1 when out of range.
    int driveIndex(int drive) const {
        if (drive == 0) return current;
        return drive >= 1 && drive <= DriveCount ? drive - 1 : -1;
    }

    // Lists a host directory into `listing`, and `order` with its indices in byte order
    // of the host names; 0 or a DOS code.
    int list(const std::string& directory, DosCall call) {
        if (host->listDirectory(directory.c_str(), listing) != 0) return DosCodeFromErrno(call, errno);
        order.resize(listing.size());
        // Indices are sorted rather than the entries, which carry a stat and a name each. Whoever
        // needs the sorted view must go through `order`, as `listing` itself stays in host order.
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return listing[a].name < listing[b].name; });
        return 0;
    }

    // The names and types of directories that have not changed for a while, reused while
    // the directory's inode and its modification and change times stay the same: a walk
    // that collects a tree's directories and then searches each one reads every directory
    // from the host once. A directory changed in the last seconds is not kept, so that a
    // change within one tick of a coarse file-system clock cannot go unseen.
    struct CachedListing {
        timespec modified{};
        timespec changed{};
        std::vector<std::pair<std::string, unsigned char>> entries;  // in `order`
    };
    using ListingKey = std::pair<dev_t, ino_t>;
    // Counts names over all kept listings, 131072 of them, not directories.
    static constexpr std::size_t CachedEntriesLimit = 1 << 17;
    static constexpr std::time_t SettledSeconds = 2;
    std::map<ListingKey, CachedListing> listingCache;
    std::deque<ListingKey> listingCacheOrder;  // oldest first
    std::size_t cachedEntries = 0;

    // Whether a directory of this stat has not changed for a while.
    static bool settledAt(const struct stat& st) {
        // A change at second 100 is settled from second 103 on, as 102 - 100 is not more than 2. A
        // time in the future gives a negative difference and so never counts as settled until the
        // clock has passed it.
        return std::time(nullptr) - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > SettledSeconds;
    }

    static bool sameTime(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }

    // `list` of a directory whose fresh stat is `st`, from the cache where it is current.
    int listSettled(const std::string& directory, const struct stat& st, DosCall call) {
        const ListingKey key{st.st_dev, st.st_ino};
        const auto found = listingCache.find(key);
        // The inode alone is not enough, as it stays the same when names are added or removed;
        // those move the directory's times.
        if (found != listingCache.end() && sameTime(found->second.modified, st.st_mtim) &&
            sameTime(found->second.changed, st.st_ctim)) {
            const auto& entries = found->second.entries;
            listing.resize(entries.size());
            order.resize(entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                listing[i].name = entries[i].first;
                listing[i].type = entries[i].second;
                // The vector is reused, so an element may still hold the stat of an entry of the
                // directory listed before. The mark must be cleared, or that stat would be taken
                // for this entry's.
                listing[i].statOk = false;
                // The entries were stored in sorted order, so here the order is simply 0, 1, 2 and
                // so on.
                order[i] = i;
            }
            return 0;
        }
        // `st` was taken before this read. If the directory changes in between, the names are kept
        // under the older times, and the next fresh stat will not match them.
        if (const int code = list(directory, call)) return code;
        // A directory of more than 16384 names is served but not kept, so that one of them cannot
        // push out a large part of the cache.
        if (!settledAt(st) || listing.size() > CachedEntriesLimit / 8) return 0;
        // The outdated listing goes first, from the map, the count and the queue alike. Left in
        // the queue, its key would stand there twice, and the second one would find nothing to
        // remove.
        if (found != listingCache.end()) {
            cachedEntries -= found->second.entries.size();
            listingCache.erase(found);
            std::erase(listingCacheOrder, key);
        }
        CachedListing& kept = listingCache[key];
        kept.modified = st.st_mtim;
        kept.changed = st.st_ctim;
        kept.entries.reserve(order.size());
        for (std::size_t i : order) kept.entries.emplace_back(listing[i].name, listing[i].type);
        cachedEntries += kept.entries.size();
        listingCacheOrder.push_back(key);
        // The newest listing has at most 16384 names, well below the limit, so the loop ends
        // before it reaches the one just added.
        while (cachedEntries > CachedEntriesLimit) {
            const auto oldest = listingCache.find(listingCacheOrder.front());
            cachedEntries -= oldest->second.entries.size();
            listingCache.erase(oldest);
            listingCacheOrder.pop_front();
        }
        return 0;
    }

    // The host and DOS names of a directory, kept for a few recent directories while
    // the directory is unchanged (same inode and modification time), so that walking a
    // tree by aliases does not list each parent again for every child. As with listings,
    // names read while the directory was changing are not trusted again: a file system
    // with coarse times may keep them across a change.
    struct DirectoryNames {
        std::string directory;
        struct stat st {};
        bool settled = false;
        std::vector<std::string> hostNames;  // byte order
        std::vector<std::string> dosNames;
    };
    static constexpr std::size_t NameCacheSize = 32;
    std::vector<DirectoryNames> nameCache;
    std::size_t nameCacheNext = 0;

    // The cached names of a directory whose stat is `st`, when they are still current.
    const DirectoryNames* cachedNames(const std::string& directory, const struct stat& st) const {
        for (const auto& d : nameCache) {
            // Records that were not settled when read stay in the vector but are passed over here.
            // They serve only the call that read them.
            if (d.settled && d.directory == directory && d.st.st_ino == st.st_ino &&
                d.st.st_dev == st.st_dev && d.st.st_mtim.tv_sec == st.st_mtim.tv_sec &&
                d.st.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
                return &d;
        }
        return nullptr;
    }

    // Reads and sorts the names unless a current record exists; null when the directory cannot be
    // read. The result points into nameCache and holds only until the next call of this method,
    // which may move or overwrite the record.
    const DirectoryNames* namesOf(const std::string& directory) {
        struct stat st {};
        if (host->stat(directory.c_str(), &st) != 0) return nullptr;
        if (const DirectoryNames* d = cachedNames(directory, st)) return d;
        // Both the stat and the settled mark are taken before the names are read, so a change
        // during the reading shows up as a different time at the next check.
        DirectoryNames fresh{directory, st, settledAt(st), {}, {}};
        if (host->listNames(directory.c_str(), fresh.hostNames) != 0) return nullptr;
        std::sort(fresh.hostNames.begin(), fresh.hostNames.end());
        // The short names are made from the whole sorted list at once and stand at the same
        // indices as the host names, which dosNameOf and lookup rely on.
        fresh.dosNames = ShortNames({fresh.hostNames.begin(), fresh.hostNames.end()});
        if (nameCache.size() < NameCacheSize) {
            nameCache.push_back(std::move(fresh));
            return &nameCache.back();
        }
        // Once 32 records exist they are overwritten in turn, the one written longest ago first,
        // however recently it was used.
        DirectoryNames& slot = nameCache[nameCacheNext];
        nameCacheNext = (nameCacheNext + 1) % NameCacheSize;
        slot = std::move(fresh);
        return &slot;
    }

    // The DOS name of an existing host entry of a directory.
    std::string dosNameOf(const std::string& directory, const std::string& hostName) {
        if (const DirectoryNames* d = namesOf(directory)) {
            const auto it = std::lower_bound(d->hostNames.begin(), d->hostNames.end(), hostName);
            if (it != d->hostNames.end() && *it == hostName)
                return d->dosNames[static_cast<std::size_t>(it - d->hostNames.begin())];
        }
        // An entry that has vanished, or whose directory cannot be read, keeps its host name, so
        // the caller always gets a name to show.
        return hostName;
    }

    // Finds `name` in a host directory: exact spelling, the unique case-insensitive host
    // name, then a DOS name (alias). The host name into `hostName`. `directoryStat`, when
    // known, lets current cached names answer without asking the host first.
    bool lookup(const std::string& directory, const struct stat* directoryStat,
                const std::string& name, std::string& hostName, struct stat& st) {
        // The directory's stat is used up here, before anything is written to `st`: resolve passes
        // the same object for both.
        const DirectoryNames* d = directoryStat ? cachedNames(directory, *directoryStat) : nullptr;
        if (!d) {
            // Without current names the exact spelling is tried first, as one lstat costs less
            // than reading the directory.
            if (host->lstat(joinHost(directory, name).c_str(), &st) == 0) {
                hostName = name;
                return true;
            }
            d = namesOf(directory);
            if (!d) return false;
        }
        const std::string* match = nullptr;
        if (std::binary_search(d->hostNames.begin(), d->hostNames.end(), name)) {
            match = &name;
        } else {
            const std::string wanted = UpperName(name);
            int matches = 0;
            for (const auto& h : d->hostNames) {
                // Comparing the lengths first spares the conversion to capitals for most names.
                if (h.size() == wanted.size() && UpperName(h) == wanted) {
                    match = &h;
                    ++matches;
                }
            }
            // With both "Readme" and "README" present, "readme" fits two names, so neither is
            // chosen by case alone. The DOS names, where each entry has its own, are tried next,
            // as they also are when nothing fitted.
            if (matches != 1) {
                match = nullptr;
                for (std::size_t i = 0; i < d->dosNames.size() && !match; ++i)
                    if (UpperName(d->dosNames[i]) == wanted) match = &d->hostNames[i];
            }
        }
        // The names may come from the cache, so the entry itself is asked for in any case: it
        // gives the stat the caller needs and shows a name that has gone since.
        if (!match || host->lstat(joinHost(directory, *match).c_str(), &st) != 0) return false;
        hostName = *match;
        return true;
    }

    // A symbolic link: true when it resolves inside the drive, with the target's stat.
    bool followLink(int drive, const std::string& path, struct stat& st) {
        std::string target;
        // realpath follows the whole chain of links, so a link that leads out through a second
        // link is caught as well. The comparison needs the drive's root in canonical form too.
        if (host->realpath(path.c_str(), target) != 0 || !insideRoot(target, drives[drive].root))
            return false;
        return host->stat(target.c_str(), &st) == 0;
    }

    // The subdirectories seen by recent listings, by the DOS path the caller used and
    // their DOS names exactly as listed (a spelling that the full lookup resolves to the
    // same entry): descending into a directory listed before, as a tree walk does, takes
    // one lstat that checks that it is still the very same directory.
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
    // Bounded by the subdirectories kept; the oldest listings go first.
    static constexpr std::size_t ListedChildrenLimit = 1 << 16;
    std::unordered_map<std::string, ListedDirectory> listedCache;  // by listedKey
    std::deque<std::string> listedOrder;                           // oldest first
    std::size_t listedChildren = 0;

    // The drive and the first `count` typed parts as one key.
    static std::string listedKey(int drive, const std::vector<std::string>& typedParts,
                                 std::size_t count) {
        // Drive 2 with the parts "DOS" and "SUB" and a count of 1 gives "C\DOS". The typed parts
        // start at the root even for a relative path, so both forms lead to the same key.
        std::string key(1, static_cast<char>('A' + drive));
        for (std::size_t i = 0; i < count; ++i) {
            key += '\\';
            key += typedParts[i];
        }
        return key;
    }

    void rememberListing(const Resolved& r, std::vector<ListedChild> children) {
        // A search that met no subdirectory, such as one for "*.TXT", leaves an earlier listing of
        // the same directory in place.
        if (children.empty()) return;
        // resolveListed looks a child up by binary search on the DOS name.
        std::sort(children.begin(), children.end());
        listedChildren += children.size();
        std::string key = listedKey(r.drive, r.typedParts, r.typedParts.size());
        const auto [at, added] = listedCache.try_emplace(key);
        // A listing already there is replaced, so its children leave the count, and its key keeps
        // its old place in the queue.
        if (!added) listedChildren -= at->second.children.size();
        at->second = {r.hostParts, std::move(children)};
        if (added) listedOrder.push_back(std::move(key));
        // At least one listing is kept, even if it goes over the limit by itself.
        while (listedChildren > ListedChildrenLimit && listedOrder.size() > 1) {
            const auto oldest = listedCache.find(listedOrder.front());
            listedChildren -= oldest->second.children.size();
            listedCache.erase(oldest);
            listedOrder.pop_front();
        }
    }

    // Resolves `r.typedParts` as a subdirectory seen by a recent listing.
    bool resolveListed(Resolved& r) {
        if (r.typedParts.empty()) return false;
        const auto found =
            listedCache.find(listedKey(r.drive, r.typedParts, r.typedParts.size() - 1));
        if (found == listedCache.end()) return false;
        const ListedDirectory& listed = found->second;
        const ListedChild key{r.typedParts.back(), {}, 0, 0};
        const auto child = std::lower_bound(listed.children.begin(), listed.children.end(), key);
        // The comparison is by exact spelling. A name typed in another case is not found here and
        // goes through the full lookup.
        if (child == listed.children.end() || child->dosName != key.dosName) return false;
        std::vector<std::string> hostParts = listed.hostParts;
        hostParts.push_back(child->hostName);
        const std::string hostPath = hostOf(r.drive, hostParts);
        struct stat st {};
        // A link put in the directory's place fails the type test, and a new directory of the same
        // name has another inode, so either falls back to the full lookup.
        if (host->lstat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_dev != child->device || st.st_ino != child->inode)
            return false;
        r.st = st;
        r.exists = true;
        r.leavesDrive = false;
        // The host names are enough here: resolve comes this way only without wantDosNames, and
        // ChangeDirectory, which keeps dosParts, asks for them.
        r.dosParts = hostParts;
        r.hostParts = std::move(hostParts);
        r.host = hostPath;
        return true;
    }

    // Resolves a DOS path. 0 (also when only the last part is missing), 3 when a
    // directory on the way is missing, 15 for a bad drive letter; 71 thrown for a drive
    // without a disk.
    int resolve(const std::string& path, Resolved& r, bool wantDosNames = false) {
        std::string rest = path;
        r.drive = current;
        // A drive letter alone, as in "C:SUB", keeps the path relative to that drive's own current
        // directory. Only a leading backslash after it starts from the root.
        if (rest.size() >= 2 && rest[1] == ':') {
            const char letter = UpperName(rest.substr(0, 1))[0];
            if (letter < 'A' || letter > 'Z') return doscode::InvalidDrive;
            r.drive = letter - 'A';
            rest.erase(0, 2);
        }
        if (!drives[r.drive].mapped) throw DosError(DriveNotReady);
        const Drive& d = drives[r.drive];
        std::replace(rest.begin(), rest.end(), '/', '\\');
        const bool absolute = !rest.empty() && rest[0] == '\\';
        if (!absolute) {
            // ".." must be able to climb from the current directory, so its parts are copied here
            // and cut back in the copy; the drive's own lists stay untouched.
            r.hostParts = d.hostDir;
            r.dosParts = d.dosDir;
        }
        std::vector<std::string> parts;
        for (std::size_t at = 0; at < rest.size();) {
            std::size_t end = rest.find('\\', at);
            if (end == std::string::npos) end = rest.size();
            // Doubled and trailing backslashes and single dots yield no part: "\DOS\\.\SUB\" gives
            // "DOS" and "SUB".
            if (end > at && !(end == at + 1 && rest[at] == '.')) parts.push_back(rest.substr(at, end - at));
            at = end + 1;
        }
        r.typedParts.clear();
        if (!absolute) r.typedParts = d.dosDir;
        // Works out the path as text only, for the key of the listing cache. A ".." at the root is
        // ignored, as it is in the loop over host names below.
        for (const auto& part : parts) {
            if (part != "..")
                r.typedParts.push_back(part);
            else if (!r.typedParts.empty())
                r.typedParts.pop_back();
        }
        if (!wantDosNames && resolveListed(r)) return 0;

        // The stat of the directory reached so far is taken only when it is needed; a
        // failing lookup checks that the drive's root is still there.
        r.leavesDrive = false;
        r.exists = true;
        // Tells whether r.st describes the directory reached so far. It is false at the start and
        // after a "..", where no stat has been taken.
        bool known = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            // A part below a file, or below a link that leaves the drive, is refused here, before
            // it is looked up.
            if (known && (!r.exists || r.leavesDrive || !S_ISDIR(r.st.st_mode)))
                return doscode::PathNotFound;
            if (parts[i] == "..") {
                if (!r.hostParts.empty()) {
                    // A link is kept in hostParts under its own name, so ".." behind it returns to
                    // the directory that holds the link, not to the parent of its target.
                    r.hostParts.pop_back();
                    r.dosParts.pop_back();
                }
                known = false;
                continue;
            }
            const std::string directory = hostOf(r.drive, r.hostParts);
            std::string hostName;
            if (HasWildcardOrControl(parts[i]) ||
                !lookup(directory, known ? &r.st : nullptr, parts[i], hostName, r.st)) {
                // A name can also be missing because the whole drive has gone, which must be
                // thrown as 71 and not reported as a missing path.
                requireDisk(r.drive);
                if (!last) return doscode::PathNotFound;
                // Since only the last part may be missing without an error, the caller gets the
                // full host path of what it may create, and badName warns it of a name that cannot
                // be created.
                r.badName = HasWildcardOrControl(parts[i]);
                r.exists = false;
                r.hostParts.push_back(parts[i]);
                r.dosParts.push_back(parts[i]);
                known = true;
                break;
            }
            known = true;
            if (S_ISLNK(r.st.st_mode))
                r.leavesDrive = !followLink(r.drive, joinHost(directory, hostName), r.st);
            // The spelling found on the host is kept, not the typed one, so "readme" may become
            // "ReadMe" in r.host. For a missing last part the typed spelling stays.
            r.hostParts.push_back(hostName);
            r.dosParts.push_back(wantDosNames ? dosNameOf(directory, hostName) : hostName);
        }
        // Reached with nothing looked up last: an empty path, the root alone, or a path ending in
        // "..". Callers rely on r.st, so it is fetched now.
        if (!known && host->stat(hostOf(r.drive, r.hostParts).c_str(), &r.st) != 0) {
            requireDisk(r.drive);
            return doscode::PathNotFound;  // the current directory is gone
        }
        r.host = hostOf(r.drive, r.hostParts);
        return 0;
    }

    bool isPseudoMount(const std::string& directory, std::string_view name) const {
        // The set of parents is asked first, so for an ordinary directory no path is joined.
        return pseudoMountParents.count(directory) != 0 &&
               pseudoMounts.count(joinHost(directory, name)) != 0;
    }

    // The attribute of an entry from its (followed) stat.
    std::uint8_t attributeOf(std::string_view name, const struct stat& st, bool leavesDrive,
                             bool pseudoMount) const {
        std::uint8_t a = 0;
        // The stat of such a link may be that of the link itself, so it is judged before the type
        // is looked at.
        if (leavesDrive) {
            a = attr::System;
        } else if (S_ISDIR(st.st_mode)) {
            a = attr::Directory;
            if (pseudoMount) a |= attr::System;
        } else if (S_ISREG(st.st_mode)) {
            a = attr::Archive;
            // Read-only follows the owner's write bit alone, whoever runs the program;
            // readOnlyFile uses the same rule.
            if (!(st.st_mode & S_IWUSR)) a |= attr::ReadOnly;
        } else {
            a = attr::System;
        }
        if (isDotName(name)) a |= attr::Hidden;
        return a;
    }

    std::uint8_t attributeOf(const Resolved& r) const {
        // The root has no last part, so the lines below would step before the start of an empty
        // list.
        if (r.isRoot()) return attr::Directory;
        const std::string directory = hostOf(r.drive, {r.hostParts.begin(), r.hostParts.end() - 1});
        return attributeOf(r.hostParts.back(), r.st, r.leavesDrive,
                           S_ISDIR(r.st.st_mode) && isPseudoMount(directory, r.hostParts.back()));
    }

    // Resolves a path that must name an existing entry: 0, 2 or 3.
    int resolveExisting(const std::string& path, Resolved& r) {
        if (const int code = resolve(path, r)) return code;
        if (!r.exists) return doscode::FileNotFound;
        return 0;
    }

    bool readOnlyFile(const Resolved& r) const {
        return r.exists && !r.leavesDrive && S_ISREG(r.st.st_mode) && !(r.st.st_mode & S_IWUSR);
    }

    int addHandle(int fd, AccessMode mode, int& handle) {
        // The lowest free number is used, so a closed handle's number is the next to be given out
        // again.
        int number = FirstHandle;
        while (handles.count(number)) ++number;
        handles[number] = {fd, mode};
        handle = number;
        return 0;
    }

    Handle* handleOf(int handle) {
        const auto it = handles.find(handle);
        return it == handles.end() ? nullptr : &it->second;
    }

    // Makes `drive` current in the host working directory; false when it cannot enter.
    bool enter(int drive, const std::vector<std::string>& hostParts) {
        return host->chdir(hostOf(drive, hostParts).c_str()) == 0;
    }

    void startIn(std::string directory) {
        // An empty start directory means the one the program was started in.
        if (directory.empty()) host->getcwd(directory);
        std::string canonical;
        // The roots are canonical, so the directory must be too before the two are compared as
        // text.
        if (host->realpath(directory.c_str(), canonical) == 0) directory = canonical;
        int best = -1;
        for (int i = 0; i < DriveCount; ++i) {
            if (!drives[i].mapped || !rootPresent(i) || !insideRoot(directory, drives[i].root))
                continue;
            // The deepest root wins: with C: on "/" and D: on "/home/u", a start in "/home/u/x" is
            // D:\X and not a path on C:.
            if (best < 0 || drives[i].root.size() > drives[best].root.size()) best = i;
        }
        if (best < 0) {
            // No drive holds the directory. Counting down leaves the lowest mapped letter as the
            // current drive, at its root.
            for (int i = DriveCount - 1; i >= 0; --i)
                if (drives[i].mapped) current = i;
            return;
        }
        current = best;
        Drive& d = drives[best];
        // What is left behind the root is split into names: "/home/u/x" on the root "/home/u"
        // leaves "/x".
        std::istringstream in(directory.substr(d.root == "/" ? 0 : d.root.size()));
        for (std::string part; std::getline(in, part, '/');) {
            if (part.empty()) continue;
            // The DOS name is looked up in the parent, so hostDir must not have the new part yet.
            d.dosDir.push_back(dosNameOf(hostOf(best, d.hostDir), part));
            d.hostDir.push_back(part);
        }
    }
};

Dos::Dos(DosConfig config, HostCalls* host) : impl_(std::make_unique<Impl>(host)) {
    Impl& m = *impl_;
    // A config need not come from parse, so the default drive is supplied here as well.
    if (config.drives.empty()) config.drives.push_back({DefaultDrive, "/"});
    std::string cwd;
    m.host->getcwd(cwd);
    int highest = 0;
    for (const auto& mapping : config.drives) {
        const char letter = UpperName(std::string(1, mapping.letter))[0];
        // Unusable mappings are skipped in silence, and a letter mapped twice keeps its last root.
        if (letter < 'A' || letter > 'Z' || mapping.hostRoot.empty()) continue;
        Impl::Drive& d = m.drives[letter - 'A'];
        d.mapped = true;
        // As in parse, a root that is absent now still gives a mapped drive, which starts to work
        // once its directory appears.
        if (m.host->realpath(mapping.hostRoot.c_str(), d.root) != 0)
            d.root = normalHostPath(mapping.hostRoot, cwd);
        highest = std::max(highest, letter - 'A' + 1);
    }
    m.logicalDrives = std::max(highest, MinLogicalDrives);
    m.floppies = config.floppies == 2 ? 2 : 1;
    // Read once, when the object is made: a pseudo file system mounted later is not known as one.
    m.pseudoMounts = pseudoMountPoints();
    // The parent is found as text: "/proc" gives "/", and "/sys/kernel/debug" gives "/sys/kernel".
    for (const auto& point : m.pseudoMounts)
        m.pseudoMountParents.insert(normalHostPath(point + "/..", "/"));
    m.startIn(config.startDirectory);
}

Dos::~Dos() {
    for (const auto& [number, h] : impl_->handles) impl_->host->close(h.fd);
}

int Dos::CurrentDrive() const { return impl_->current; }

int Dos::SelectDrive(int drive) {
    Impl& m = *impl_;
    // A drive that is unmapped or cannot be entered leaves the current one in place. The result is
    // the number of drives either way, so a caller learns of the failure only by asking
    // CurrentDrive.
    if (drive >= 0 && drive < DriveCount && m.drives[drive].mapped &&
        m.enter(drive, m.drives[drive].hostDir))
        m.current = drive;
    return m.logicalDrives;
}

int Dos::FloppyCount() const { return impl_->floppies; }

std::optional<std::uint64_t> Dos::FreeSpace(int drive) {
    Impl& m = *impl_;
    const int index = m.driveIndex(drive);
    // Asked first because an absent disk, like a number out of range, is "no value" here and not
    // an exception.
    if (!m.rootPresent(index)) return std::nullopt;
    struct statvfs st {};
    if (m.host->statvfs(m.drives[index].root.c_str(), &st) != 0) return std::nullopt;
    // f_bavail counts blocks open to ordinary users, in units of f_frsize. The widening comes
    // before the product: 2000000 blocks of 4096 bytes are 8192000000, more than 32 bits hold.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string Dos::CurrentDirectory(int drive) const {
    const int index = impl_->driveIndex(drive);
    if (index < 0) return "";
    std::string out;
    // Gives "DOS\SUB" without a drive or leading backslash, and an empty string for the root.
    for (const auto& part : impl_->drives[index].dosDir) {
        if (!out.empty()) out += '\\';
        out += part;
    }
    return out;
}

int Dos::ChangeDirectory(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    // DOS names are asked for, since the parts are kept as the drive's current directory and shown
    // by CurrentDirectory.
    if (const int code = m.resolve(path, r, true)) return code;
    if (!r.exists || r.leavesDrive || !S_ISDIR(r.st.st_mode)) return doscode::PathNotFound;
    // The host's working directory follows only the current drive; for another drive the new
    // directory is just recorded, and SelectDrive enters it later. The host is asked before
    // anything is stored, so a failure leaves the old directory in force.
    if (r.drive == m.current && !m.enter(r.drive, r.hostParts)) return doscode::PathNotFound;
    m.drives[r.drive].hostDir = std::move(r.hostParts);
    m.drives[r.drive].dosDir = std::move(r.dosParts);
    return 0;
}

// Gathers all matching entries into `state` at once and hands out the first. FindNext then only
// steps through that list, so files created or deleted between two calls do not disturb the
// search.
int Dos::FindFirst(const std::string& pattern, std::uint8_t searchAttribute, FindState& state,
                   DirEntry& entry, bool exact) {
    Impl& m = *impl_;
    state.entries.clear();
    state.next = 0;
    std::string directory = pattern;
    std::replace(directory.begin(), directory.end(), '/', '\\');
    const std::size_t cut = directory.find_last_of("\\:");
    const std::string name = cut == std::string::npos ? directory : directory.substr(cut + 1);
    directory = cut == std::string::npos ? "" : directory.substr(0, cut + 1);
    // "C:\DOS\" loses its backslash, but "C:\" keeps it: "C:" alone would mean the current
    // directory of the drive. A lone "\" is spared by the length test for the same reason.
    if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
        directory.pop_back();
    Impl::Resolved r;
    if (const int code = m.resolve(directory, r)) return code;
    if (!r.exists || r.leavesDrive || !S_ISDIR(r.st.st_mode)) return doscode::PathNotFound;
    // A pattern ending in a backslash or colon names no file, so nothing can match.
    if (name.empty()) return doscode::NoMoreFiles;

    const NamePattern match(name);
    constexpr std::uint8_t selecting = attr::Hidden | attr::System | attr::Directory;
    const std::uint8_t allowed = searchAttribute & selecting;
    auto wanted = [&](std::uint8_t a) {
        // In an exact search the attribute must equal the one asked for, with only Archive left
        // out of account.
        if (exact) return (a & ~attr::Archive) == searchAttribute;
        // Otherwise hidden, system and directory entries show only when each such bit they carry
        // was asked for: with Directory alone, a plain directory passes and a hidden one does not.
        // Read-only and archive bits do not matter.
        return (a & selecting & ~allowed) == 0;
    };
    // The host listing is not relied on for "." and "..": they are made here, below the root only,
    // and both carry the time of the directory itself.
    if (!r.isRoot() && wanted(attr::Directory)) {
        DirEntry dot;
        dot.attribute = attr::Directory;
        m.clock.dosTime(r.st.st_mtime, dot.time, dot.date);
        for (const char* special : {".", ".."}) {
            if (!match.matches(special)) continue;
            dot.name = special;
            state.entries.push_back(dot);
        }
    }
    if (const int code = m.listSettled(r.host, r.st, DosCall::Find)) {
        m.requireDisk(r.drive);
        return code;
    }
    std::vector<std::string_view> hostNames;
    hostNames.reserve(m.order.size());
    // These are views into `listing`, as are those dosNameAt returns for names without an alias,
    // so `listing` must not be refilled before the loop over the candidates has ended.
    for (std::size_t i : m.order) hostNames.push_back(m.listing[i].name);
    const std::vector<std::string> aliases = Aliases(hostNames);
    auto dosNameAt = [&](std::size_t k) {
        // An empty alias means that the host name serves as the DOS name as it is.
        return aliases[k].empty() ? hostNames[k] : std::string_view(aliases[k]);
    };
    const bool mountsHere = m.pseudoMountParents.count(r.host) != 0;
    auto pseudoMount = [&](const std::string& hostName) {
        return mountsHere && m.isPseudoMount(r.host, hostName);
    };
    // Only entries whose name matches and whose directory entry's type leaves them a
    // chance are stat'ed: a directory's attribute follows from its type and name alone,
    // a regular file's but for the read-only bit.
    auto mayBeWanted = [&](const HostEntry& e) {
        struct stat probe {};
        if (e.type == DT_DIR) {
            probe.st_mode = S_IFDIR;
            return wanted(m.attributeOf(e.name, probe, false, pseudoMount(e.name)));
        }
        if (e.type == DT_REG) {
            probe.st_mode = S_IFREG;
            const std::uint8_t a = m.attributeOf(e.name, probe, false, false);
            // The probe has no write bit and so comes out read-only. Both possibilities are tried,
            // as the real bit is known only after the stat.
            return wanted(a) || wanted(a & ~attr::ReadOnly);
        }
        // The entry's type does not settle the matter for links, devices and entries of unknown
        // type, so they are stat'ed.
        return true;
    };
    m.candidates.clear();
    m.toStat.clear();
    for (std::size_t k = 0; k < m.order.size(); ++k) {
        const HostEntry& e = m.listing[m.order[k]];
        if (!match.matches(dosNameAt(k)) || !mayBeWanted(e)) continue;
        m.candidates.push_back(k);
        m.toStat.push_back(m.order[k]);
    }
    // One call for all candidates together; an entry that has vanished since the listing is left
    // without statOk and skipped below.
    m.host->statEntries(r.host.c_str(), m.listing, m.toStat);

    state.entries.reserve(state.entries.size() + m.candidates.size());
    std::vector<Impl::ListedChild> children;
    for (std::size_t k : m.candidates) {
        const HostEntry& e = m.listing[m.order[k]];
        if (!e.statOk) continue;
        const std::string_view dosName = dosNameAt(k);
        // Judged before a link is followed, so only real directories are remembered, as
        // resolveListed demands when it checks them again.
        if (S_ISDIR(e.st.st_mode))
            children.push_back({std::string(dosName), e.name, e.st.st_dev, e.st.st_ino});
        struct stat st = e.st;
        bool leaves = false;
        if (S_ISLNK(st.st_mode)) leaves = !m.followLink(r.drive, joinHost(r.host, e.name), st);
        const std::uint8_t a =
            m.attributeOf(e.name, st, leaves, S_ISDIR(st.st_mode) && pseudoMount(e.name));
        if (!wanted(a)) continue;
        DirEntry& out = state.entries.emplace_back();
        out.name = dosName;
        out.attribute = a;
        // followLink may have written to `st` before it failed. An entry for a link out of the
        // drive shows the link's own time, and a size of 0.
        if (leaves) st = e.st;
        m.clock.dosTime(st.st_mtime, out.time, out.date);
        out.size = S_ISREG(st.st_mode) && !leaves ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    // Comes after the views and the listing have been used, and lets the caller open the
    // subdirectories just shown without a full lookup.
    m.rememberListing(r, std::move(children));
    return FindNext(state, entry);
}

int Dos::FindNext(FindState& state, DirEntry& entry) {
    if (state.next >= state.entries.size()) return doscode::NoMoreFiles;
    entry = state.entries[state.next++];
    return 0;
}

int Dos::Open(const std::string& path, AccessMode mode, int& handle) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    if (r.leavesDrive || !S_ISREG(r.st.st_mode)) return doscode::AccessDenied;
    // The host would let some users write to a file without the write bit, so the DOS rule is
    // enforced here.
    if (mode != AccessMode::Read && m.readOnlyFile(r)) return doscode::AccessDenied;
    const int flags = mode == AccessMode::Read ? O_RDONLY : mode == AccessMode::Write ? O_WRONLY : O_RDWR;
    const int fd = m.host->open(r.host.c_str(), flags, 0);
    if (fd < 0) return DosCodeFromErrno(DosCall::Open, errno);
    return m.addHandle(fd, mode, handle);
}

int Dos::Create(const std::string& path, std::uint8_t attribute, int& handle) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    if (r.badName) return doscode::FileNotFound;
    if (r.exists && (r.leavesDrive || !S_ISREG(r.st.st_mode) || m.readOnlyFile(r)))
        return doscode::AccessDenied;
    // The mode counts only for a file made by this call, and the host takes the umask off it. A
    // new file of mode 0444 can still be written through the handle that created it.
    const mode_t mode = attribute & attr::ReadOnly ? 0444 : 0666;
    // An existing file is emptied and keeps its mode.
    const int fd = m.host->open(r.host.c_str(), O_RDWR | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return DosCodeFromErrno(DosCall::Create, errno);
    return m.addHandle(fd, AccessMode::ReadWrite, handle);
}

int Dos::Read(int handle, void* buffer, std::size_t count, std::size_t& done) {
    Impl& m = *impl_;
    done = 0;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    if (h->mode == AccessMode::Write) return doscode::AccessDenied;
    auto* bytes = static_cast<char*>(buffer);
    // The host may give less than was asked for, so reading goes on until the count is reached or
    // the file ends. At the end the result is 0 with `done` below `count`, which is how the caller
    // sees it.
    while (done < count) {
        const ssize_t n = m.host->read(h->fd, bytes + done, count - done);
        if (n < 0) return DosCodeFromErrno(DosCall::Read, errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int Dos::Write(int handle, const void* buffer, std::size_t count, std::size_t& done) {
    Impl& m = *impl_;
    done = 0;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    if (h->mode == AccessMode::Read) return doscode::AccessDenied;
    const auto* bytes = static_cast<const char*>(buffer);
    // What the host took in earlier rounds stays counted in `done` even when a later one fails.
    while (done < count) {
        const ssize_t n = m.host->write(h->fd, bytes + done, count - done);
        if (n < 0) {
            const int code = DosCodeFromErrno(DosCall::Write, errno);
            return code == doscode::DiskFull ? 0 : code;  // a short write tells disk full
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int Dos::Seek(int handle, std::int64_t offset, int origin, std::uint64_t& position) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    // The DOS origins 0, 1 and 2 are start, current position and end. The index is checked before
    // the table is used.
    constexpr std::array<int, 3> whence = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return 1;  // invalid function
    const off_t at = m.host->lseek(h->fd, static_cast<off_t>(offset), whence[origin]);
    if (at < 0) return DosCodeFromErrno(DosCall::Read, errno);
    position = static_cast<std::uint64_t>(at);
    return 0;
}

int Dos::Close(int handle) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    // Copied first, as the erase destroys the record `h` points to. The number is free again even
    // if the close then fails.
    const int fd = h->fd;
    m.handles.erase(handle);
    // An I/O error at close can mean that data written earlier did not reach the disk, so it is
    // thrown and not returned as a code. Other errors of close are passed over.
    if (m.host->close(fd) != 0 && errno == EIO) throw DosError(57);
    return 0;
}

int Dos::GetFileTime(int handle, std::uint16_t& time, std::uint16_t& date) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    struct stat st {};
    if (m.host->fstat(h->fd, &st) != 0) return DosCodeFromErrno(DosCall::Read, errno);
    m.clock.dosTime(st.st_mtime, time, date);
    return 0;
}

int Dos::SetFileTime(int handle, std::uint16_t time, std::uint16_t date) {
    Impl& m = *impl_;
    const Impl::Handle* h = m.handleOf(handle);
    if (!h) return doscode::InvalidHandle;
    std::tm t{};
    // Undoes dosTimeOf: 23247 holds the year 45, and 45 + 80 = 125 is 2025 counted from 1900, as
    // tm_year wants it.
    t.tm_year = (date >> 9) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    // Lets the C library decide whether summer time applied on that date, which the DOS words do
    // not tell.
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    if (when == static_cast<std::time_t>(-1)) return 1;  // invalid function: not a date
    // Only the modification time is set; the access time stays as it is.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (m.host->futimens(h->fd, times) != 0) return DosCodeFromErrno(DosCall::Write, errno);
    return 0;
}

int Dos::Delete(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    // A link that leaves the drive may be deleted, since unlink removes the link and not its
    // target. A link to a directory inside the drive counts as a directory and is refused.
    if (r.isRoot() || (!r.leavesDrive && S_ISDIR(r.st.st_mode)) || m.readOnlyFile(r))
        return doscode::AccessDenied;
    if (m.host->unlink(r.host.c_str()) != 0) return DosCodeFromErrno(DosCall::Delete, errno);
    return 0;
}

int Dos::Rename(const std::string& from, const std::string& to) {
    Impl& m = *impl_;
    Impl::Resolved source, target;
    if (const int code = m.resolveExisting(from, source)) return code;
    if (const int code = m.resolve(to, target)) return code;
    if (source.drive != target.drive) return doscode::NotSameDevice;
    if (source.isRoot() || target.isRoot() || target.badName) return doscode::AccessDenied;
    if (target.exists) {
        // lstat compares the entries themselves, so a link and its target are two different
        // entries.
        struct stat a {}, b {};
        const bool same = m.host->lstat(source.host.c_str(), &a) == 0 &&
                          m.host->lstat(target.host.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                          a.st_ino == b.st_ino;
        // The host's rename would replace the target without asking, so an existing one has to be
        // stopped here.
        if (!same) return doscode::AccessDenied;  // never over an existing name
        // Another spelling of the same entry: take the new spelling as typed.
        target.host = joinHost(m.hostOf(target.drive, {target.hostParts.begin(),
                                                         target.hostParts.end() - 1}),
                               to.substr(to.find_last_of("\\/:") + 1));
        if (target.host == source.host) return 0;
    }
    if (m.host->rename(source.host.c_str(), target.host.c_str()) != 0)
        return DosCodeFromErrno(DosCall::Rename, errno);
    return 0;
}

int Dos::MakeDirectory(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    // The root has no name of its own to make, and a wildcard or control character cannot be part
    // of one.
    if (r.badName || r.isRoot()) return doscode::PathNotFound;
    if (r.exists) return doscode::AccessDenied;
    if (m.host->mkdir(r.host.c_str(), 0777) != 0)
        return DosCodeFromErrno(DosCall::MakeDirectory, errno);
    return 0;
}

int Dos::RemoveDirectory(const std::string& path) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    if (!r.exists || r.leavesDrive || !S_ISDIR(r.st.st_mode)) return doscode::PathNotFound;
    if (r.isRoot()) return doscode::CurrentDirectory;
    // Not just the current drive counts: roots may overlap, so the directory can be the root or
    // current directory of another letter. Comparing host paths finds that too.
    for (int i = 0; i < DriveCount; ++i)
        if (m.drives[i].mapped && m.hostOf(i, m.drives[i].hostDir) == r.host)
            return doscode::CurrentDirectory;
    if (m.host->rmdir(r.host.c_str()) != 0)
        return DosCodeFromErrno(DosCall::RemoveDirectory, errno);
    return 0;
}

int Dos::GetAttributes(const std::string& path, std::uint8_t& attribute) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    attribute = m.attributeOf(r);
    return 0;
}

int Dos::HostPath(const std::string& path, std::string& hostPath) {
    Impl::Resolved r;
    if (const int code = impl_->resolve(path, r)) return code;
    // Also succeeds for a file that does not exist yet, as resolve lets the last part be missing.
    hostPath = r.host;
    return 0;
}

int Dos::Identity(const std::string& path, FileId& id) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    struct stat st = r.st;
    // A link inside the drive has the identity of its target, so both names count as one file. One
    // that leads out, or nowhere, is identified by the link itself.
    if (r.leavesDrive) m.host->lstat(r.host.c_str(), &st);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return 0;
}

HostCalls& Dos::host() { return *impl_->host; }

// Hands a walk what it needs of a drive. The functions put into the result refer to this object's
// Impl, so they must not be called after the Dos is gone.
WalkDrive Dos::walkDrive(int drive) {
    Impl& m = *impl_;
    if (drive < 0 || drive >= DriveCount || !m.drives[drive].mapped) throw DosError(DriveNotReady);
    WalkDrive walk;
    walk.host = m.host;
    walk.letter = static_cast<char>('A' + drive);
    walk.root = m.drives[drive].root;
    walk.rootFd = m.host->open(walk.root.c_str(), O_RDONLY | O_DIRECTORY, 0);
    // Throws when the disk is missing. A root that is there but cannot be opened comes back with a
    // negative rootFd.
    if (walk.rootFd < 0) m.requireDisk(drive);
    // The test is left unset when no pseudo mount lies in this drive, so it must be checked for
    // before it is called.
    if (std::any_of(m.pseudoMounts.begin(), m.pseudoMounts.end(),
                    [&](const std::string& point) { return insideRoot(point, walk.root); }))
        walk.pseudoMount = [&m](const std::string& directory, std::string_view name) {
            return m.isPseudoMount(directory, name);
        };
    walk.followLink = [&m, drive](const std::string& path, struct stat& st) {
        return m.followLink(drive, path, st);
    };
    walk.rootPresent = [&m, drive] { return m.rootPresent(drive); };
    walk.dosTime = [&m](std::time_t when, std::uint16_t& time, std::uint16_t& date) {
        // Shares the clock that FindFirst and GetFileTime use. It keeps its last result without a
        // lock, so calls must not overlap with those.
        m.clock.dosTime(when, time, date);
    };
    return walk;
}

}  // namespace kelp
