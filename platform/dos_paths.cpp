// Resolution: what a DOS path names on the host, never outside its drive's directory.
#include <algorithm>
#include <sstream>

#include "platform/dos_error.h"
#include "platform/dos_impl.h"
#include "platform/dos_names.h"

namespace kelp {

std::string NormalHostPath(const std::string& path, const std::string& base) {
    std::string full = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string> parts;
    std::istringstream in(full);
    for (std::string part; std::getline(in, part, '/');) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string JoinHost(const std::string& directory, std::string_view name) {
    std::string out = directory;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

bool InsideRoot(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

namespace {

// The drive and the first `count` typed parts as one key.
std::string listedKey(int drive, const std::vector<std::string>& typedParts, std::size_t count) {
    std::string key(1, static_cast<char>('A' + drive));
    for (std::size_t i = 0; i < count; ++i) {
        key += '\\';
        key += typedParts[i];
    }
    return key;
}

}  // namespace

// The host and DOS names of a directory, kept for a few recent directories while the
// directory is unchanged (same inode and modification time), so that walking a tree by
// aliases does not list each parent again for every child. As with listings, names read
// while the directory was changing are not trusted again: a file system with coarse
// times may keep them across a change.
const Dos::Impl::DirectoryNames* Dos::Impl::cachedNames(const std::string& directory,
                                                        const struct stat& st) {
    const DirectoryNames* d = nameCache.find(directory);
    if (d && d->settled && d->st.st_ino == st.st_ino && d->st.st_dev == st.st_dev &&
        d->st.st_mtim.tv_sec == st.st_mtim.tv_sec && d->st.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
        return d;
    return nullptr;
}

const Dos::Impl::DirectoryNames* Dos::Impl::namesOf(const std::string& directory) {
    struct stat st {};
    if (host->stat(directory.c_str(), &st) != 0) return nullptr;
    if (const DirectoryNames* d = cachedNames(directory, st)) return d;
    DirectoryNames fresh{st, settledAt(st), {}, {}};
    if (host->listNames(directory.c_str(), fresh.hostNames) != 0) return nullptr;
    std::sort(fresh.hostNames.begin(), fresh.hostNames.end());
    fresh.dosNames = ShortNames({fresh.hostNames.begin(), fresh.hostNames.end()});
    return &nameCache.put(directory, std::move(fresh), 1);
}

// The DOS name of an existing host entry of a directory.
std::string Dos::Impl::dosNameOf(const std::string& directory, const std::string& hostName) {
    if (const DirectoryNames* d = namesOf(directory)) {
        const auto it = std::lower_bound(d->hostNames.begin(), d->hostNames.end(), hostName);
        if (it != d->hostNames.end() && *it == hostName)
            return d->dosNames[static_cast<std::size_t>(it - d->hostNames.begin())];
    }
    return hostName;
}

// Finds `name` in a host directory: exact spelling, the unique case-insensitive host
// name, then a DOS name (alias). The host name into `hostName`. `directoryStat`, when
// known, lets current cached names answer without asking the host first.
bool Dos::Impl::lookup(const std::string& directory, const struct stat* directoryStat,
                       const std::string& name, std::string& hostName, struct stat& st) {
    const DirectoryNames* d = directoryStat ? cachedNames(directory, *directoryStat) : nullptr;
    if (!d) {
        if (host->lstat(JoinHost(directory, name).c_str(), &st) == 0) {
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
            if (h.size() == wanted.size() && UpperName(h) == wanted) {
                match = &h;
                ++matches;
            }
        }
        if (matches != 1) {
            match = nullptr;
            for (std::size_t i = 0; i < d->dosNames.size() && !match; ++i)
                if (UpperName(d->dosNames[i]) == wanted) match = &d->hostNames[i];
        }
    }
    if (!match || host->lstat(JoinHost(directory, *match).c_str(), &st) != 0) return false;
    hostName = *match;
    return true;
}

// A symbolic link: true when it resolves inside the drive, with the target's stat.
bool Dos::Impl::followLink(int drive, const std::string& path, struct stat& st) {
    std::string target;
    if (host->realpath(path.c_str(), target) != 0 || !InsideRoot(target, drives[drive].root))
        return false;
    return host->stat(target.c_str(), &st) == 0;
}

// The subdirectories seen by recent listings, by the DOS path the caller used and their
// DOS names exactly as listed (a spelling that the full lookup resolves to the same
// entry): descending into a directory listed before, as a tree walk does, takes one
// lstat that checks that it is still the very same directory. Bounded by the
// subdirectories kept; the oldest listings go first.
void Dos::Impl::rememberListing(const Resolved& r, std::vector<ListedChild> children) {
    if (children.empty()) return;
    std::sort(children.begin(), children.end());
    const std::size_t count = children.size();
    listedCache.put(listedKey(r.drive, r.typedParts, r.typedParts.size()),
                    {r.hostParts, std::move(children)}, count);
}

// Resolves `r.typedParts` as a subdirectory seen by a recent listing.
bool Dos::Impl::resolveListed(Resolved& r) {
    if (r.typedParts.empty()) return false;
    const ListedDirectory* listed =
        listedCache.find(listedKey(r.drive, r.typedParts, r.typedParts.size() - 1));
    if (!listed) return false;
    const ListedChild key{r.typedParts.back(), {}, 0, 0};
    const auto child = std::lower_bound(listed->children.begin(), listed->children.end(), key);
    if (child == listed->children.end() || child->dosName != key.dosName) return false;
    std::vector<std::string> hostParts = listed->hostParts;
    hostParts.push_back(child->hostName);
    const std::string hostPath = hostOf(r.drive, hostParts);
    struct stat st {};
    if (host->lstat(hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != child->device || st.st_ino != child->inode)
        return false;
    r.st = st;
    r.exists = true;
    r.leavesDrive = false;
    r.dosParts = hostParts;
    r.hostParts = std::move(hostParts);
    r.host = hostPath;
    return true;
}

// Resolves a DOS path. 0 (also when only the last part is missing), 3 when a directory
// on the way is missing, 15 for a bad drive letter; 71 thrown for a drive without a disk.
int Dos::Impl::resolve(const std::string& path, Resolved& r, bool wantDosNames) {
    std::string rest = path;
    r.drive = current;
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
        r.hostParts = d.hostDir;
        r.dosParts = d.dosDir;
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < rest.size();) {
        std::size_t end = rest.find('\\', at);
        if (end == std::string::npos) end = rest.size();
        if (end > at && !(end == at + 1 && rest[at] == '.')) parts.push_back(rest.substr(at, end - at));
        at = end + 1;
    }
    r.typedParts.clear();
    if (!absolute) r.typedParts = d.dosDir;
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
    bool known = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (known && (!r.exists || r.leavesDrive || !S_ISDIR(r.st.st_mode)))
            return doscode::PathNotFound;
        if (parts[i] == "..") {
            if (!r.hostParts.empty()) {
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
            requireDisk(r.drive);
            if (!last) return doscode::PathNotFound;
            r.badName = HasWildcardOrControl(parts[i]);
            r.exists = false;
            r.hostParts.push_back(parts[i]);
            r.dosParts.push_back(parts[i]);
            known = true;
            break;
        }
        known = true;
        if (S_ISLNK(r.st.st_mode))
            r.leavesDrive = !followLink(r.drive, JoinHost(directory, hostName), r.st);
        r.hostParts.push_back(hostName);
        r.dosParts.push_back(wantDosNames ? dosNameOf(directory, hostName) : hostName);
    }
    if (!known && host->stat(hostOf(r.drive, r.hostParts).c_str(), &r.st) != 0) {
        requireDisk(r.drive);
        return doscode::PathNotFound;  // the current directory is gone
    }
    r.host = hostOf(r.drive, r.hostParts);
    return 0;
}

// Resolves a path that must name an existing entry: 0, 2 or 3.
int Dos::Impl::resolveExisting(const std::string& path, Resolved& r) {
    if (const int code = resolve(path, r)) return code;
    if (!r.exists) return doscode::FileNotFound;
    return 0;
}

int Dos::HostPath(const std::string& path, std::string& hostPath) {
    Impl::Resolved r;
    if (const int code = impl_->resolve(path, r)) return code;
    hostPath = r.host;
    return 0;
}

int Dos::Identity(const std::string& path, FileId& id) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    struct stat st = r.st;
    if (r.leavesDrive) m.host->lstat(r.host.c_str(), &st);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return 0;
}

}  // namespace kelp
