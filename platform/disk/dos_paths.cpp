// Resolution: what a DOS path names on the host, never outside its drive's directory.
//
// Every access is resolved beneath the drive's root at the moment it is made: the root is
// opened by its configured path, and everything below it is reached from that handle,
// by the kernel (openat2 with RESOLVE_BENEATH, one call) or, where the kernel refuses (an
// absolute link that points back into the drive) or lacks openat2, by a walk of one name
// at a time that never follows a link blindly (OpenBeneath in dos_open.cpp, the one
// boundary check). What an earlier call found is never trusted as it was: the current directory
// is only host names to resolve again from the root, and a subdirectory that a listing
// beneath the root showed is taken again only when what is found (and later opened) is
// that very directory, by device and inode (resolveListed, readableDirectory). So a
// directory swapped for a link out of the drive between two calls is refused.
//
// Opening a directory beneath a root, for a caller of its own (a tree walk):
//  - Dos::OpenDirectory(path, fd) opens the directory a DOS path names, resolved as
//    above, for reading (O_RDONLY | O_DIRECTORY); the caller closes it.
//  - A subdirectory of a directory open so: HostCalls::openat(parentFd, hostName,
//    O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0) with a host name from its listing (one
//    part: never "..", never holding '/'). Without following a last link, a name of
//    one part cannot lead out of its parent, so what opens is beneath the root as its
//    parent is; a link (ELOOP) or anything but a directory (ENOTDIR) is not entered.
//  - HostCalls::listTypes / statEntries read and stat an open directory's entries.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/disk/dos_impl.h"
#include "platform/disk/dos_names.h"
#include "platform/disk/dos_open.h"
#include "platform/dos_error.h"
#include "platform/text_parts.h"

namespace kelp {

std::string NormalHostPath(const std::string& path, const std::string& base) {
    std::string full = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string_view> parts;
    for (const std::string_view part : TextParts(full, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
    }
    std::string out;
    for (const std::string_view p : parts) (out += '/') += p;
    return out.empty() ? "/" : out;
}

std::string JoinHost(const std::string& directory, std::string_view name) {
    std::string out = directory;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string RelativeHostPath(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

std::string RelativeHostPath(const std::vector<std::string>& parts) {
    return RelativeHostPath(parts, parts.size());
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

UniqueFd Dos::Impl::openRoot(int drive) {
    return UniqueFd(host->open(drives[drive].root.c_str(), O_PATH | O_DIRECTORY, 0));
}

UniqueFd Dos::Impl::openBeneath(int drive, int rootFd, const std::string& relative, int flags,
                                mode_t mode) {
    return OpenBeneath(*host, rootFd, drives[drive].root, relative, flags, mode);
}

// The table of the directory open as `dirFd`, read when it is not current.
Dos::Impl::DirectoryTable* Dos::Impl::namesOf(int dirFd, const struct stat* known) {
    struct stat st {};
    if (known) {
        st = *known;
    } else if (host->fstat(dirFd, &st) != 0) {
        return nullptr;
    }
    if (DirectoryTable* table = currentTable(st)) return table;
    const UniqueFd readable(host->openat(dirFd, ".", O_RDONLY | O_DIRECTORY, 0));
    return readable ? readTable(readable.get(), st, false) : nullptr;
}

// The DOS name of an existing host entry of a directory; where the directory cannot be
// listed, the alias of the name alone (never the raw host name).
std::string Dos::Impl::dosNameOf(int dirFd, const std::string& hostName) {
    if (DirectoryTable* table = namesOf(dirFd)) {
        if (const auto dosName = table->names.dosNameOf(hostName)) return std::string(*dosName);
    }
    return ShortNameAlone(hostName);
}

// Finds `name` in the directory open as `dirFd`: exact spelling, the unique
// case-insensitive host name, then a DOS name (alias). The host name into `hostName`, its
// lstat into `st`. `directoryStat`, when known, lets a table read when the directory had
// settled answer without asking the host first.
bool Dos::Impl::lookup(int dirFd, const struct stat* directoryStat, const std::string& name,
                       std::string& hostName, struct stat& st) {
    DirectoryTable* table = directoryStat ? currentTable(*directoryStat) : nullptr;
    if (table && !table->settled) table = nullptr;
    if (!table) {
        // Kept apart from `st`, which may be the very stat given and is written by the look.
        const std::optional<struct stat> directory =
            directoryStat ? std::optional(*directoryStat) : std::nullopt;
        if (host->fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            hostName = name;
            return true;
        }
        table = namesOf(dirFd, directory ? &*directory : nullptr);
        if (!table) return false;
    }
    const char* match = table->names.find(name);
    if (!match || host->fstatat(dirFd, match, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    hostName = match;
    return true;
}

// A symbolic link at `parts` below the root: its target opened (O_PATH) with its stat
// when it lies inside the drive; nothing when it leads out or nowhere.
UniqueFd Dos::Impl::followLink(int drive, int rootFd, const std::vector<std::string>& parts,
                               struct stat& st) {
    UniqueFd target = openBeneath(drive, rootFd, RelativeHostPath(parts), O_PATH, 0);
    if (target && host->fstat(target.get(), &st) != 0) target.reset();
    return target;
}

// The subdirectories seen by recent listings, by the DOS path the caller used and their
// DOS names exactly as listed (a spelling that the full lookup resolves to the same
// entry): descending into a directory listed before, as a tree walk does, takes one
// open beneath the root that checks that it is still the very same directory. Bounded
// by the subdirectories kept; the oldest listings go first.
void Dos::Impl::rememberListing(const Resolved& r, std::vector<ListedChild> children) {
    if (children.empty()) return;
    std::sort(children.begin(), children.end());
    const std::size_t count = children.size();
    listedCache.put(listedKey(r.drive, r.typedParts, r.typedParts.size()),
                    {r.hostParts, std::move(children)}, count);
}

// Resolves `r.typedParts` as a subdirectory seen by a recent listing: its host path taken
// again without following a last link, and only when it is still that very directory
// (device and inode); whatever is opened of it later is checked the same way
// (readableDirectory).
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
    // A directory that will be read is opened at once; a stat is enough for the rest.
    using Reading = Resolved::Reading;
    if (r.toRead == Reading::Always ||
        (r.toRead == Reading::IfNotKept && !tables.find({child->device, child->inode}))) {
        r.readable = UniqueFd(host->open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0));
        if (!r.readable || host->fstat(r.readable.get(), &st) != 0) return false;
    } else if (host->fstatat(AT_FDCWD, hostPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_dev != child->device || st.st_ino != child->inode)
        return false;
    r.st = st;
    r.exists = true;
    r.leavesDrive = false;
    r.link = false;
    r.pinned = true;
    r.dosParts = hostParts;
    r.hostParts = std::move(hostParts);
    r.host = hostPath;
    return true;
}

int Dos::Impl::rootOf(Resolved& r) {
    if (!r.root) r.root = openRoot(r.drive);
    return r.root.get();
}

UniqueFd Dos::Impl::readableDirectory(Resolved& r) {
    if (r.readable) return std::move(r.readable);
    if (r.pinned) {
        UniqueFd fd(host->open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0));
        struct stat st {};
        if (fd && (host->fstat(fd.get(), &st) != 0 || st.st_dev != r.st.st_dev ||
                   st.st_ino != r.st.st_ino)) {
            fd.reset();
            errno = ENOENT;  // no longer the directory that was listed
        }
        return fd;
    }
    if (!r.directory) {
        errno = ENOTDIR;
        return UniqueFd();
    }
    return UniqueFd(host->openat(r.directory.get(), ".", O_RDONLY | O_DIRECTORY, 0));
}

namespace {

// A part of a DOS path as it is looked up: "NAME." is NAME, as on DOS (a final dot with
// nothing after it is no extension).
std::string LookedUpPart(std::string part) {
    if (part.size() > 1 && part.back() == '.' && part.find_first_not_of('.') != std::string::npos)
        part.pop_back();
    return part;
}

}  // namespace

int Dos::Impl::parse(const std::string& path, Resolved& r, std::vector<std::string>& parts) {
    std::string rest = path;
    r.drive = current;
    if (rest.size() >= 2 && rest[1] == ':') {
        const char letter = UpperName(rest.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') return doscode::InvalidDrive;
        r.drive = letter - 'A';
        rest.erase(0, 2);
    }
    if (!drives[r.drive].mapped) throw DosError(errnum::DiskNotReady);
    const Drive& d = drives[r.drive];
    std::replace(rest.begin(), rest.end(), '/', '\\');
    const bool absolute = !rest.empty() && rest[0] == '\\';
    if (!absolute) {
        r.hostParts = d.hostDir;
        r.dosParts = d.dosDir;
    }
    parts.clear();
    for (std::size_t at = 0; at < rest.size();) {
        std::size_t end = rest.find('\\', at);
        if (end == std::string::npos) end = rest.size();
        std::string part = LookedUpPart(rest.substr(at, end - at));
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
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
    return 0;
}

// Resolves a DOS path. 0 (also when only the last part is missing), 3 when a directory
// on the way is missing, 15 for a bad drive letter; 71 thrown for a drive without a disk.
int Dos::Impl::resolve(const std::string& path, Resolved& r, bool wantDosNames) {
    std::vector<std::string> parts;
    if (const int code = parse(path, r, parts)) return code;
    if (!wantDosNames && resolveListed(r)) return 0;
    if (rootOf(r) < 0) throw DosError(errnum::DiskNotReady);

    // The directory reached so far, opened beneath the root; its stat is taken only when
    // it is needed. A current directory that is gone or leads out of the drive now is
    // no directory to start from.
    UniqueFd directory =
        openBeneath(r.drive, rootOf(r), RelativeHostPath(r.hostParts), O_PATH | O_DIRECTORY, 0);
    if (!directory) return doscode::PathNotFound;
    r.leavesDrive = false;
    r.link = false;
    r.exists = true;
    bool known = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (known && !r.isDirectory()) return doscode::PathNotFound;
        if (parts[i] == "..") {
            if (!r.hostParts.empty()) {
                r.hostParts.pop_back();
                r.dosParts.pop_back();
            }
            directory = openBeneath(r.drive, rootOf(r), RelativeHostPath(r.hostParts),
                                    O_PATH | O_DIRECTORY, 0);
            if (!directory) return doscode::PathNotFound;
            known = false;
            continue;
        }
        std::string hostName;
        if (HasWildcardOrControl(parts[i]) ||
            !lookup(directory.get(), known ? &r.st : nullptr, parts[i], hostName, r.st)) {
            if (!last) return doscode::PathNotFound;
            r.badName = HasWildcardOrControl(parts[i]);
            r.exists = false;
            r.hostParts.push_back(parts[i]);
            r.dosParts.push_back(parts[i]);
            r.parent = std::move(directory);
            known = true;
            break;
        }
        known = true;
        r.dosParts.push_back(wantDosNames ? dosNameOf(directory.get(), hostName) : hostName);
        r.hostParts.push_back(hostName);
        UniqueFd next;
        r.link = S_ISLNK(r.st.st_mode);
        if (r.link) {
            next = followLink(r.drive, rootOf(r), r.hostParts, r.st);
            r.leavesDrive = !next;
        } else if (S_ISDIR(r.st.st_mode)) {
            next = UniqueFd(host->openat(directory.get(), hostName.c_str(),
                                         O_PATH | O_DIRECTORY | O_NOFOLLOW, 0));
            if (!next) return doscode::PathNotFound;  // changed since its stat
        }
        if (last) {
            r.parent = std::move(directory);
            if (!r.leavesDrive && S_ISDIR(r.st.st_mode)) r.directory = std::move(next);
        } else {
            directory = std::move(next);
        }
    }
    if (!known) {
        if (host->fstat(directory.get(), &r.st) != 0) return doscode::PathNotFound;
        r.directory = std::move(directory);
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

int Dos::Impl::parentOf(Resolved& r) {
    if (!r.parent && !r.isRoot())
        r.parent =
            openBeneath(r.drive, rootOf(r), RelativeHostPath(r.hostParts, r.hostParts.size() - 1),
                        O_PATH | O_DIRECTORY, 0);
    return r.parent.get();
}

UniqueFd Dos::Impl::openEntry(Resolved& r, int flags, mode_t mode) {
    if (r.exists && r.link)
        return openBeneath(r.drive, rootOf(r), RelativeHostPath(r.hostParts), flags, mode);
    const int parent = parentOf(r);
    if (parent < 0) return UniqueFd();
    return UniqueFd(host->openat(parent, r.hostParts.back().c_str(), flags | O_NOFOLLOW, mode));
}

int Dos::HostPath(const std::string& path, std::string& hostPath) {
    Impl::Resolved r;
    if (const int code = impl_->resolve(path, r)) return code;
    if (r.leavesDrive) return doscode::AccessDenied;
    hostPath = r.host;
    return 0;
}

int Dos::Identity(const std::string& path, FileId& id) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    struct stat st = r.st;
    if (r.leavesDrive && !r.isRoot())
        m.host->fstatat(m.parentOf(r), r.hostParts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return 0;
}

int Dos::OpenParent(const std::string& path, int& dirFd, std::string& name) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    if (r.isRoot() || r.leavesDrive) return doscode::AccessDenied;
    if (r.exists && r.link) {
        // The target, reached beneath the root, by its real path (no link left in it).
        const UniqueFd target =
            m.openBeneath(r.drive, m.rootOf(r), RelativeHostPath(r.hostParts), O_PATH, 0);
        std::string real;
        const std::string& root = m.drives[r.drive].root;
        if (!target ||
            m.host->realpath(("/proc/self/fd/" + std::to_string(target.get())).c_str(), real) !=
                0 ||
            !InsideRoot(real, root) || real.size() <= root.size())
            return doscode::AccessDenied;
        const std::size_t cut = real.rfind('/');
        const std::size_t below = root == "/" ? 1 : root.size() + 1;  // where the parts start
        r.parent =
            m.openBeneath(r.drive, m.rootOf(r), real.substr(0, cut).substr(std::min(cut, below)),
                          O_PATH | O_DIRECTORY, 0);
        r.hostParts.back() = real.substr(cut + 1);
    }
    if (m.parentOf(r) < 0) return doscode::PathNotFound;
    dirFd = r.parent.release();
    name = r.hostParts.back();
    return 0;
}

int Dos::OpenDirectory(const std::string& path, int& fd) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolve(path, r)) return code;
    if (!r.isDirectory()) return doscode::PathNotFound;
    UniqueFd directory = m.readableDirectory(r);
    if (!directory) return DosCodeFromErrno(DosCall::Find, errno);
    fd = directory.release();
    return 0;
}

HeldDirectory::HeldDirectory() = default;
HeldDirectory::~HeldDirectory() = default;
HeldDirectory::HeldDirectory(HeldDirectory&&) noexcept = default;
HeldDirectory& HeldDirectory::operator=(HeldDirectory&&) noexcept = default;
int HeldDirectory::fd() const { return state_ ? state_->fd.get() : -1; }
FileId HeldDirectory::id() const { return state_ ? state_->id : FileId{}; }
void HeldDirectory::release() { state_.reset(); }

int Dos::HoldParent(const std::string& path, HeldDirectory& held, std::string& name) {
    Impl& m = *impl_;
    const std::size_t cut = path.find_last_of("\\/:");
    const std::string directory = cut == std::string::npos ? "" : path.substr(0, cut + 1);
    name = LookedUpPart(cut == std::string::npos ? path : path.substr(cut + 1));
    if (name.empty() || name == "." || name == "..") return doscode::AccessDenied;
    Impl::Resolved r;
    std::vector<std::string> parts;
    if (const int code = m.parse(directory, r, parts)) return code;
    std::string key = listedKey(r.drive, r.typedParts, r.typedParts.size());
    if (held.state_ && held.state_->key == key) return 0;
    held.release();
    if (const int code = m.resolve(directory, r)) return code;
    if (!r.isDirectory()) return doscode::PathNotFound;
    UniqueFd fd = r.directory ? std::move(r.directory) : m.readableDirectory(r);
    if (!fd) return doscode::PathNotFound;
    const FileId id{static_cast<std::uint64_t>(r.st.st_dev),
                    static_cast<std::uint64_t>(r.st.st_ino)};
    held.state_ = std::make_unique<HeldDirectory::State>(
        HeldDirectory::State{r.drive, std::move(key), std::move(r.hostParts), std::move(fd), id});
    return 0;
}

int Dos::FindIn(const HeldDirectory& held, const std::string& name, std::string& hostName,
                struct stat& st) {
    Impl& m = *impl_;
    struct stat directory {};
    if (HasWildcardOrControl(name) || m.host->fstat(held.fd(), &directory) != 0 ||
        !m.lookup(held.fd(), &directory, name, hostName, st)) {
        hostName = name;
        return doscode::FileNotFound;
    }
    return 0;
}

int Dos::OpenHostFileIn(const HeldDirectory& held, const std::string& name, int flags, int& fd,
                        std::string& hostName, struct stat& st) {
    Impl& m = *impl_;
    Impl::Resolved r;
    r.drive = held.state_->drive;
    r.hostParts = held.state_->hostParts;
    r.exists = FindIn(held, name, hostName, r.st) == 0;
    r.badName = HasWildcardOrControl(name);
    r.hostParts.push_back(hostName);
    r.link = r.exists && S_ISLNK(r.st.st_mode);
    // A link is followed beneath the drive's root, as a path's last part is.
    if (r.link) r.leavesDrive = !m.followLink(r.drive, m.rootOf(r), r.hostParts, r.st);
    r.host = m.hostOf(r.drive, r.hostParts);
    // Reached through the held directory's handle, which stays the held one's.
    struct Borrowed {
        UniqueFd& fd;
        ~Borrowed() { fd.release(); }
    } borrowed{r.parent};
    r.parent.reset(held.fd());
    UniqueFd opened;
    if (const int code = m.openFile(r, flags, 0666, opened)) return code;
    fd = opened.release();
    st = r.st;
    return 0;
}

}  // namespace kelp
