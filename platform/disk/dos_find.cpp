// Searches (find first / find next), the listings they read and the attributes of entries.
#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "platform/disk/dos_impl.h"
#include "platform/disk/dos_names.h"

namespace kelp {

namespace {

bool isDotName(std::string_view name) { return !name.empty() && name[0] == '.'; }

// Entries stat'ed in a batch of a search, and the entries given ahead of the batch taken:
// at least this many batches, and a share of the candidates as large as 1 / AheadShare (the
// DOS names worked out meanwhile take longer in a larger directory), so that a directory
// of many files never holds a stat for each at once.
constexpr std::size_t StatBatch = 512;
constexpr std::size_t BatchesAhead = 4;
constexpr std::size_t AheadShare = 16;

}  // namespace

Dos::Impl::DirectoryTable* Dos::Impl::tableOf(Resolved& r, UniqueFd& directory, DosCall call,
                                              int& code) {
    if (DirectoryTable* table = currentTable(r.st)) return table;
    if (!directory) directory = readableDirectory(r);
    DirectoryTable* table = directory ? readTable(directory.get(), r.st, true) : nullptr;
    if (!table) code = DosCodeFromErrno(call, errno);
    return table;
}

bool Dos::Impl::isPseudoMount(const std::string& directory, std::string_view name) const {
    return pseudoMountParents.count(directory) != 0 &&
           pseudoMounts.count(JoinHost(directory, name)) != 0;
}

// The attribute of an entry from its (followed) stat.
std::uint8_t Dos::Impl::attributeOf(std::string_view name, const struct stat& st, bool leavesDrive,
                                    bool pseudoMount) const {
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

int Dos::Impl::search(const std::string& pattern, std::uint8_t searchAttribute, bool exact,
                      const EntryCounts& expect, const EntrySink& take) {
    std::string directory = pattern;
    std::replace(directory.begin(), directory.end(), '/', '\\');
    const std::size_t cut = directory.find_last_of("\\:");
    const std::string name = cut == std::string::npos ? directory : directory.substr(cut + 1);
    directory = cut == std::string::npos ? "" : directory.substr(0, cut + 1);
    if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
        directory.pop_back();
    Resolved r;
    r.toRead = exact ? Resolved::Reading::IfNotKept : Resolved::Reading::Always;
    if (const int code = resolve(directory, r)) return code;
    if (!r.isDirectory()) return doscode::PathNotFound;
    if (name.empty()) return doscode::NoMoreFiles;

    const NamePattern match(name);
    constexpr std::uint8_t selecting = attr::Hidden | attr::System | attr::Directory;
    const std::uint8_t allowed = searchAttribute & selecting;
    auto wanted = [&](std::uint8_t a) {
        if (exact) return (a & ~attr::Archive) == searchAttribute;
        return (a & selecting & ~allowed) == 0;
    };
    std::vector<const char*> dots;
    if (!r.isRoot() && wanted(attr::Directory))
        for (const char* special : {".", ".."})
            if (match.matches(special)) dots.push_back(special);
    UniqueFd opened;  // opened only to be read or to stat entries
    int code = 0;
    Impl::DirectoryTable* table = tableOf(r, opened, DosCall::Find, code);
    if (!table) {
        requireDisk(r.drive);
        return code;
    }
    NameTable& names = table->names;
    const bool mountsHere = pseudoMountParents.count(r.host) != 0;
    auto pseudoMount = [&](std::string_view hostName) {
        return mountsHere && isPseudoMount(r.host, hostName);
    };
    // Only entries whose name matches and whose directory entry's type leaves them a
    // chance are stat'ed: a directory's attribute follows from its type and name alone,
    // a regular file's but for the read-only bit.
    auto mayBeWantedAs = [&](std::string_view hostName, unsigned char type, bool mount) {
        struct stat probe {};
        if (type == DT_DIR) {
            probe.st_mode = S_IFDIR;
            return wanted(attributeOf(hostName, probe, false, mount));
        }
        probe.st_mode = S_IFREG;
        const std::uint8_t a = attributeOf(hostName, probe, false, false);
        return wanted(a) || wanted(a & ~attr::ReadOnly);
    };
    // Of a name, only whether it is hidden (a dot name) counts: worked out once for each
    // kind, not for each entry.
    std::array<bool, 2> directoryMay{}, fileMay{};  // by hidden
    for (const bool hidden : {false, true}) {
        const std::string_view kind = hidden ? "." : "";
        directoryMay[hidden] = mayBeWantedAs(kind, DT_DIR, false);
        fileMay[hidden] = mayBeWantedAs(kind, DT_REG, false);
    }
    auto mayBeWanted = [&](std::string_view hostName, unsigned char type) {
        if (type == DT_DIR)
            return pseudoMount(hostName) ? mayBeWantedAs(hostName, type, true)
                                         : directoryMay[isDotName(hostName)];
        return type == DT_REG ? fileMay[isDotName(hostName)] : true;
    };
    // Which of the table's entries are worth a stat, one bit each, and how many. A pattern
    // that matches every name needs no DOS name to choose them.
    const bool everyName = match.matchesAll();
    std::vector<bool> candidate(names.size());
    std::size_t candidates = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The type first: a DOS name is worked out only for an entry that may be wanted.
        if (mayBeWanted(names.name(k), names.type(k)) &&
            (everyName || match.matches(names.dosName(k)))) {
            candidate[k] = true;
            ++candidates;
        }
    }
    const auto nextCandidate = [&](std::size_t k) {
        while (!candidate[k]) ++k;
        return k;
    };
    // Candidates with a stat taken while the table was read (of the listing's first
    // entries) take that one, and leave the others to be stat'ed now. Those stats are for
    // a search that may want files, which spends them; one of directories alone leaves
    // them to be taken on (kelpcopy's Enter lists the subdirectories, then the files). An
    // entry they do not keep (a directory among them) is stat'ed again. They are put in
    // byte order, a block of positions at a time, and each block is let go once its
    // entries are made: so they and the entries made are never all held at once.
    constexpr std::size_t EarlyBlock = 256;
    std::vector<std::unique_ptr<ListedStat[]>> earlyAt;  // by position / EarlyBlock
    std::size_t earlyCandidates = 0;
    if (fileMay[false] || fileMay[true]) {
        if (const auto early = takeFreshStats({r.st.st_dev, r.st.st_ino})) {
            earlyAt.resize((names.size() + EarlyBlock - 1) / EarlyBlock);
            // The aliases first, worked out while the thread that takes those stats goes on:
            // stopped before, it would leave the second processor idle for all that time.
            if (names.size() != 0) names.dosName(0);
            const std::size_t taken = std::min(early->stop(), names.size());
            for (std::size_t i = 0; i < taken; ++i) {
                const std::size_t k = names.listedPosition(i);
                if (k == std::string_view::npos) break;
                const ListedStat& e = early->at(i);
                if (!candidate[k] || !e.kept()) continue;
                std::unique_ptr<ListedStat[]>& block = earlyAt[k / EarlyBlock];
                if (!block) block = std::make_unique<ListedStat[]>(EarlyBlock);
                block[k % EarlyBlock] = e;
                candidate[k] = false;
                --candidates;
                ++earlyCandidates;
            }
        }
    }
    if (candidates != 0 && !opened) opened = readableDirectory(r);

    // The first batches are stat'ed while the DOS names are worked out, and each batch
    // after while the one before is taken. The table's names end in a character 0: they
    // are stat'ed as they are kept.
    std::unique_ptr<EntryStatQueue> stats;
    std::size_t given = 0, givenTo = 0;  // candidates given, and the position after the last
    auto giveBatch = [&] {
        std::vector<const char*> batch;
        batch.reserve(std::min(StatBatch, candidates - given));
        for (; batch.size() < StatBatch && given < candidates; ++given) {
            givenTo = nextCandidate(givenTo) + 1;
            batch.push_back(names.name(givenTo - 1).data());
        }
        stats->give(std::move(batch));
    };
    if (candidates != 0 && opened) {
        stats = host->statQueue(opened.get());
        const std::size_t ahead = std::max(StatBatch * BatchesAhead, candidates / AheadShare);
        while (given < candidates && given < ahead) giveBatch();
        names.dosName(nextCandidate(0));  // the aliases, worked out beside those stats
    }

    expect(dots.size() + earlyCandidates + candidates);
    DirEntry out;
    if (!dots.empty()) {
        out.attribute = attr::Directory;
        clock.dosTime(r.st.st_mtime, out.time, out.date);
        for (const char* special : dots) {
            out.name = special;
            take(out);
        }
    }
    bool found = !dots.empty();
    std::vector<ListedChild> children;
    // The candidate at position k, of stat `e`.
    auto takeEntry = [&](std::size_t k, const EntryStat& e) {
        if (!e.ok) return;
        const std::string_view hostName = names.name(k);
        const std::string_view dosName = names.dosName(k);
        if (S_ISDIR(e.mode))
            children.push_back({std::string(dosName), std::string(hostName), e.device, e.inode});
        struct stat own {};
        own.st_mode = e.mode;
        own.st_size = e.size;
        own.st_mtime = e.modified;
        struct stat st = own;
        bool leaves = false;
        if (S_ISLNK(st.st_mode)) {
            r.hostParts.emplace_back(hostName);
            leaves = !followLink(r.drive, rootOf(r), r.hostParts, st);
            r.hostParts.pop_back();
        }
        const std::uint8_t a =
            attributeOf(hostName, st, leaves, S_ISDIR(st.st_mode) && pseudoMount(hostName));
        if (!wanted(a)) return;
        out.name = dosName;
        out.attribute = a;
        if (leaves) st = own;
        clock.dosTime(st.st_mtime, out.time, out.date);
        out.size = S_ISREG(st.st_mode) && !leaves ? static_cast<std::uint64_t>(st.st_size) : 0;
        take(out);
        found = true;
    };
    // The entries in byte order, each with its early stat or the next of the queue's.
    std::vector<EntryStat> batch;
    std::size_t next = 0;  // in batch
    for (std::size_t k = 0; k < names.size(); ++k) {
        const ListedStat* early = nullptr;
        if (!earlyAt.empty()) {
            if (k % EarlyBlock == 0 && k != 0) earlyAt[k / EarlyBlock - 1].reset();
            if (const auto& block = earlyAt[k / EarlyBlock]) early = &block[k % EarlyBlock];
        }
        if (early && early->kept()) {
            takeEntry(k, early->entry());
        } else if (candidate[k] && stats) {
            if (next == batch.size()) {
                stats->take(batch);
                next = 0;
                if (given < candidates) giveBatch();
            }
            takeEntry(k, batch[next++]);
        }
    }
    rememberListing(r, std::move(children));
    return found ? 0 : doscode::NoMoreFiles;
}

int Dos::FindFirst(const std::string& pattern, std::uint8_t searchAttribute, FindState& state,
                   DirEntry& entry, bool exact) {
    state.entries.clear();
    state.next = 0;
    const int code = impl_->search(
        pattern, searchAttribute, exact, [&](std::size_t count) { state.entries.reserve(count); },
        [&](const DirEntry& found) { state.entries.push_back(found); });
    return code != 0 ? code : FindNext(state, entry);
}

int Dos::ForEachEntry(const std::string& pattern, std::uint8_t searchAttribute,
                      const std::function<void(std::size_t)>& expect,
                      const std::function<void(const DirEntry&)>& take) {
    return impl_->search(pattern, searchAttribute, true, expect, take);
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
