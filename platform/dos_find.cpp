// Searches (find first / find next), the listings they read and the attributes of entries.
#include <dirent.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_impl.h"
#include "platform/dos_names.h"

namespace kelp {

namespace {

bool isDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Whether a directory of this stat has not changed for a while.
bool Dos::Impl::settledAt(const struct stat& st) {
    return std::time(nullptr) - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > SettledSeconds;
}

// Lists a host directory into `listing`, and `order` with its indices in byte order of
// the host names; 0 or a DOS code.
int Dos::Impl::list(int dirFd, DosCall call) {
    if (host->listDirectory(dirFd, listing) != 0) return DosCodeFromErrno(call, errno);
    order.resize(listing.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return listing[a].name < listing[b].name; });
    return 0;
}

// `list` of the directory `r` names (opened into `directory` only when it must be read),
// from the cache where it is current: the names and types of the last directory listed,
// when it has not changed for a while, are reused while its inode and its modification
// and change times stay the same, so that a directory listed twice in a row (its
// subdirectories, then its files) is read from the host once. A directory changed in the
// last seconds is not kept, so that a change within one tick of a coarse file-system
// clock cannot go unseen.
int Dos::Impl::listSettled(Resolved& r, UniqueFd& directory, DosCall call) {
    const struct stat& st = r.st;
    const ListingKey key{st.st_dev, st.st_ino};
    if (const CachedListing* found = listingCache.find(key);
        found && sameTime(found->modified, st.st_mtim) && sameTime(found->changed, st.st_ctim)) {
        const auto& entries = found->entries;
        listing.resize(entries.size());
        order.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            listing[i].name = entries[i].first;
            listing[i].type = entries[i].second;
            listing[i].statOk = false;
            order[i] = i;
        }
        return 0;
    }
    if (!directory) directory = readableDirectory(r);
    if (!directory) return DosCodeFromErrno(call, errno);
    if (const int code = list(directory.get(), call)) return code;
    if (!settledAt(st) || listing.size() > CachedEntriesLimit) return 0;
    CachedListing kept;
    kept.modified = st.st_mtim;
    kept.changed = st.st_ctim;
    kept.entries.reserve(order.size());
    for (std::size_t i : order) kept.entries.emplace_back(listing[i].name, listing[i].type);
    const std::size_t count = kept.entries.size();
    listingCache.put(key, std::move(kept), count);
    return 0;
}

bool Dos::Impl::isPseudoMount(const std::string& directory, std::string_view name) const {
    return pseudoMountParents.count(directory) != 0 &&
           pseudoMounts.count(JoinHost(directory, name)) != 0;
}

// The attribute of an entry from its (followed) stat.
std::uint8_t Dos::Impl::attributeOf(std::string_view name, const struct stat& st,
                                    bool leavesDrive, bool pseudoMount) const {
    std::uint8_t a = 0;
    if (leavesDrive) {
        a = attr::System;
    } else if (S_ISDIR(st.st_mode)) {
        a = attr::Directory;
        if (pseudoMount) a |= attr::System;
    } else if (S_ISREG(st.st_mode)) {
        a = attr::Archive;
        if (!(st.st_mode & S_IWUSR)) a |= attr::ReadOnly;
    } else {
        a = attr::System;
    }
    if (isDotName(name)) a |= attr::Hidden;
    return a;
}

std::uint8_t Dos::Impl::attributeOf(const Resolved& r) const {
    if (r.isRoot()) return attr::Directory;
    const std::string directory = hostOf(r.drive, {r.hostParts.begin(), r.hostParts.end() - 1});
    return attributeOf(r.hostParts.back(), r.st, r.leavesDrive,
                       S_ISDIR(r.st.st_mode) && isPseudoMount(directory, r.hostParts.back()));
}

bool Dos::Impl::readOnlyFile(const Resolved& r) const {
    return r.exists && !r.leavesDrive && S_ISREG(r.st.st_mode) && !(r.st.st_mode & S_IWUSR);
}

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
    if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
        directory.pop_back();
    Impl::Resolved r;
    r.toRead = exact ? Impl::Resolved::Reading::IfNotKept : Impl::Resolved::Reading::Always;
    if (const int code = m.resolve(directory, r)) return code;
    if (!r.isDirectory()) return doscode::PathNotFound;
    if (name.empty()) return doscode::NoMoreFiles;

    const NamePattern match(name);
    constexpr std::uint8_t selecting = attr::Hidden | attr::System | attr::Directory;
    const std::uint8_t allowed = searchAttribute & selecting;
    auto wanted = [&](std::uint8_t a) {
        if (exact) return (a & ~attr::Archive) == searchAttribute;
        return (a & selecting & ~allowed) == 0;
    };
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
    UniqueFd opened;  // opened only to be read or to stat entries
    if (const int code = m.listSettled(r, opened, DosCall::Find)) {
        m.requireDisk(r.drive);
        return code;
    }
    std::vector<std::string_view> hostNames;
    hostNames.reserve(m.order.size());
    for (std::size_t i : m.order) hostNames.push_back(m.listing[i].name);
    const std::vector<std::string> aliases = Aliases(hostNames);
    auto dosNameAt = [&](std::size_t k) {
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
            return wanted(a) || wanted(a & ~attr::ReadOnly);
        }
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
    if (!m.toStat.empty()) {
        if (!opened) opened = m.readableDirectory(r);
        if (opened) m.host->statEntries(opened.get(), m.listing, m.toStat);
    }

    state.entries.reserve(state.entries.size() + m.candidates.size());
    std::vector<Impl::ListedChild> children;
    for (std::size_t k : m.candidates) {
        const HostEntry& e = m.listing[m.order[k]];
        if (!e.statOk) continue;
        const std::string_view dosName = dosNameAt(k);
        if (S_ISDIR(e.st.st_mode))
            children.push_back({std::string(dosName), e.name, e.st.st_dev, e.st.st_ino});
        struct stat st = e.st;
        bool leaves = false;
        if (S_ISLNK(st.st_mode)) {
            r.hostParts.push_back(e.name);
            leaves = !m.followLink(r.drive, m.rootOf(r), r.hostParts, st);
            r.hostParts.pop_back();
        }
        const std::uint8_t a =
            m.attributeOf(e.name, st, leaves, S_ISDIR(st.st_mode) && pseudoMount(e.name));
        if (!wanted(a)) continue;
        DirEntry& out = state.entries.emplace_back();
        out.name = dosName;
        out.attribute = a;
        if (leaves) st = e.st;
        m.clock.dosTime(st.st_mtime, out.time, out.date);
        out.size = S_ISREG(st.st_mode) && !leaves ? static_cast<std::uint64_t>(st.st_size) : 0;
    }
    m.rememberListing(r, std::move(children));
    return FindNext(state, entry);
}

int Dos::FindNext(FindState& state, DirEntry& entry) {
    if (state.next >= state.entries.size()) return doscode::NoMoreFiles;
    entry = state.entries[state.next++];
    return 0;
}

int Dos::GetAttributes(const std::string& path, std::uint8_t& attribute) {
    Impl& m = *impl_;
    Impl::Resolved r;
    if (const int code = m.resolveExisting(path, r)) return code;
    attribute = m.attributeOf(r);
    return 0;
}

}  // namespace kelp
