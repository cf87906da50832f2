// The name tables of directories: the names, types and DOS names of a directory read once
// and kept while it stays as it was, by its device and inode.
//
// A table is current while the directory's modification and change times are those it was
// kept with. Times are coarse (a tick of the kernel's clock, two seconds on FAT), so a
// table read while the directory was changing is not trusted again: a change within the
// same tick leaves the times as they were. The layer's own changes (a file made, renamed,
// linked or removed through its host calls) are noted entry by entry in a table that was
// current just before, which stays current at the times the change left, and is read
// once more when those times have settled; so copying many files into a large directory
// reads it once, not once for every file.
//
// A table read while the directory's times are recent is current all the same when the
// file system's own clock was seen past those times before the read: any later change
// takes a later time. The clock is seen in the change time of a file the layer has just
// made there (an unnamed file of a copy, or one made only to see it before such a read),
// whatever the file system's tick, so a copy into a directory that another program has
// just changed reads it once.
#include <fcntl.h>

#include <cerrno>
#include <thread>

#include "platform/disk/dos_impl.h"

namespace kelp {

namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool creates(int flags) { return (flags & O_CREAT) != 0 && (flags & O_TMPFILE) != O_TMPFILE; }

// Whether an open with these flags may change a file: it may write it or cut it short.
bool mayChange(int flags) { return (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0; }

// Whether an open with these flags that succeeds has made a new file.
bool makesNew(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}  // namespace

bool Dos::Impl::settledAt(const struct stat& st) {
    return std::time(nullptr) - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > SettledSeconds;
}

bool Dos::Impl::settledNow(const struct stat& st) const {
    if (settledAt(st)) return true;
    const auto seen = clockSeen.find(st.st_dev);
    return seen != clockSeen.end() && later(seen->second, st.st_mtim) &&
           later(seen->second, st.st_ctim);
}

void Dos::Impl::sawNewFile(int fd) {
    struct stat st {};
    if (host->fstat(fd, &st) != 0) return;
    timespec& seen = clockSeen[st.st_dev];
    if (later(st.st_ctim, seen)) seen = st.st_ctim;
}

Dos::Impl::DirectoryTable* Dos::Impl::currentTable(const struct stat& st) {
    DirectoryTable* table = tables.find({st.st_dev, st.st_ino});
    if (!table || !sameTime(table->modified, st.st_mtim) || !sameTime(table->changed, st.st_ctim))
        return nullptr;
    if (table->settled || (table->ours && !settledAt(st))) return table;
    return nullptr;
}

Dos::Impl::DirectoryTable* Dos::Impl::readTable(int readable, const struct stat& st,
                                                bool forSearch) {
    // A directory changed lately: its file system's clock is seen first, in an unnamed file
    // made there and let go at once (it changes no entry and no time of the directory), so
    // that the table read now stays current while the directory's times stay; where no such
    // file can be made, it is read again once its times have settled. A change within the
    // clock's last tick is waited out, a millisecond at a time for a few ticks, so that the
    // directory is read once now rather than once more at the next look.
    if (!settledNow(st)) {
        for (int waits = 0; UniqueFd(host->openat(readable, ".", O_TMPFILE | O_WRONLY, 0600)) &&
                            !settledNow(st) && waits < ClockWaits;
             ++waits)
            std::this_thread::sleep_for(ClockWait);
    }
    Listing listing = forSearch ? Listing(StatWhileReadingFrom) : Listing();
    if (host->listTypes(readable, listing) != 0) return nullptr;
    // A table kept of the very same listing stays, with the indexes and DOS names it has
    // made.
    DirectoryTable* table = tables.find({st.st_dev, st.st_ino});
    if (table && table->names.sameListing(listing)) {
        table->modified = st.st_mtim;
        table->changed = st.st_ctim;
        table->settled = settledNow(st);
        table->ours = false;
    } else {
        DirectoryTable fresh{st.st_mtim, st.st_ctim, settledNow(st), false, NameTable(listing)};
        const std::size_t weight = fresh.names.size();
        table = &tables.put({st.st_dev, st.st_ino}, std::move(fresh), weight);
    }
    if (forSearch)
        statsRead = {{st.st_dev, st.st_ino}, listing.takeStats(), std::chrono::steady_clock::now()};
    return table;
}

std::unique_ptr<ListingStats> Dos::Impl::takeFreshStats(const ListingKey& of) {
    if (!statsRead.stats || statsRead.of != of) return nullptr;
    std::unique_ptr<ListingStats> stats = std::move(statsRead.stats);
    if (std::chrono::steady_clock::now() - statsRead.at > StatsReadFor) stats.reset();
    return stats;
}

// The directory open as `dirFd` before a change: its table when it is as it was kept
// (read while it changed, too: the change is noted in it either way); a table of other
// times is let go.
Dos::Impl::PendingChange Dos::Impl::beforeChange(int dirFd) {
    struct stat st {};
    if (host->fstat(dirFd, &st) != 0) return {};
    PendingChange pending{{st.st_dev, st.st_ino}, tables.find({st.st_dev, st.st_ino})};
    if (pending.table && (!sameTime(pending.table->modified, st.st_mtim) ||
                          !sameTime(pending.table->changed, st.st_ctim))) {
        tables.erase(pending.key);
        pending.table = nullptr;
    }
    return pending;
}

void Dos::Impl::afterChange(int dirFd, const PendingChange& pending, const char* added,
                            const char* removed, unsigned char type) {
    if (!pending.table) return;
    struct stat st {};
    if (host->fstat(dirFd, &st) != 0 || st.st_dev != pending.key.first ||
        st.st_ino != pending.key.second || tables.find(pending.key) != pending.table) {
        tables.erase(pending.key);
        return;
    }
    DirectoryTable& table = *pending.table;
    if (removed) table.names.remove(removed);
    if (added) table.names.add(added, type);
    table.modified = st.st_mtim;
    table.changed = st.st_ctim;
    table.settled = false;
    table.ours = true;
}

template <typename Call>
int Dos::Impl::NotingHost::noted(int dirFd, const char* added, const char* removed,
                                 unsigned char type, Call call) {
    impl_.changed();
    const PendingChange pending = impl_.beforeChange(dirFd);
    const int answer = call();
    const int error = errno;
    if (answer >= 0) impl_.afterChange(dirFd, pending, added, removed, type);
    errno = error;
    return answer;
}

int Dos::Impl::NotingHost::open(const char* path, int flags, mode_t mode) {
    // A path of several parts: which directory changes is not worth finding out.
    if (creates(flags)) impl_.tables.clear();
    if (mayChange(flags)) impl_.changed();
    return inner_.open(path, flags, mode);
}

int Dos::Impl::NotingHost::openBeneath(int dirFd, const char* path, int flags, mode_t mode) {
    if (creates(flags)) impl_.tables.clear();
    if (mayChange(flags)) impl_.changed();
    return inner_.openBeneath(dirFd, path, flags, mode);
}

int Dos::Impl::NotingHost::openat(int dirFd, const char* name, int flags, mode_t mode) {
    if (mayChange(flags)) impl_.changed();
    const auto call = [&] { return inner_.openat(dirFd, name, flags, mode); };
    const int fd = creates(flags) ? noted(dirFd, name, nullptr, DT_REG, call) : call();
    if (fd >= 0 && makesNew(flags)) {
        const int error = errno;
        impl_.sawNewFile(fd);
        errno = error;
    }
    return fd;
}

template <typename Call>
int Dos::Impl::NotingHost::movedEntry(int fromDir, const char* from, int toDir, const char* to,
                                      Call call) {
    impl_.changed();
    const PendingChange source = impl_.beforeChange(fromDir);
    const PendingChange target = impl_.beforeChange(toDir);
    unsigned char type = DT_UNKNOWN;
    if (source.table) {
        if (const auto known = source.table->names.typeOf(from)) type = *known;
    }
    const int answer = call();
    const int error = errno;
    if (answer == 0 && source.key == target.key) {
        impl_.afterChange(toDir, target, to, from, type);
    } else if (answer == 0) {
        impl_.afterChange(fromDir, source, nullptr, from, type);
        impl_.afterChange(toDir, target, to, nullptr, type);
    }
    errno = error;
    return answer;
}

int Dos::Impl::NotingHost::renameat(int fromDir, const char* from, int toDir, const char* to) {
    return movedEntry(fromDir, from, toDir, to,
                      [&] { return inner_.renameat(fromDir, from, toDir, to); });
}

int Dos::Impl::NotingHost::renameNoReplace(int fromDir, const char* from, int toDir,
                                           const char* to) {
    return movedEntry(fromDir, from, toDir, to,
                      [&] { return inner_.renameNoReplace(fromDir, from, toDir, to); });
}

int Dos::Impl::NotingHost::linkat(int fromDir, const char* from, int toDir, const char* to,
                                  int flags) {
    return noted(toDir, to, nullptr, DT_UNKNOWN,
                 [&] { return inner_.linkat(fromDir, from, toDir, to, flags); });
}

int Dos::Impl::NotingHost::unlinkat(int dirFd, const char* name, int flags) {
    return noted(dirFd, nullptr, name, DT_UNKNOWN,
                 [&] { return inner_.unlinkat(dirFd, name, flags); });
}

int Dos::Impl::NotingHost::mkdirat(int dirFd, const char* name, mode_t mode) {
    return noted(dirFd, name, nullptr, DT_DIR, [&] { return inner_.mkdirat(dirFd, name, mode); });
}

}  // namespace kelp
