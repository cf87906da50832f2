#include "platform/disk/dos_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

#include "platform/disk/dos_impl.h"
#include "platform/disk/dos_names.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"

namespace kelp {

namespace {

// Directories read beyond the one shown: enough to keep the readers busy on a cold disk,
// few enough that a walk waiting for the user holds little.
constexpr std::size_t ReadAhead = 1024;
// Readers while directories come from the cache: more would cost CPU time in contention
// for little gain. While they come from the disk, all of them, so that many reads wait
// on the disk at once; back to the few after a while without.
constexpr unsigned QuickReaders = 4;
constexpr unsigned SlowReaders = 24;
constexpr std::size_t QuietBatches = 8 * SlowReaders;
constexpr std::size_t ShowBatch = 256;
constexpr std::size_t ClaimBatch = 16;
constexpr std::size_t EntryBufferBytes = 64 * 1024;
constexpr int ReadFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
constexpr std::size_t MaxKeptDirectories = 4096;
// Descriptors left to the rest of the program and to the readers' directories in hand.
constexpr std::size_t ReservedDescriptors = 64;

bool hasLowerCase(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// An entry that may be a hit: its name matches; its stat decides.
struct Candidate {
    std::string hostName;
    std::string dosName;
};

// One directory of the walk. Its parent stays alive while it does (for the way down from
// the root); the chain is let go one link at a time, so a deep tree never recurses. Each
// holds its own names alone, so that a deep tree costs memory in proportion to its depth:
// paths are put together when they are asked for. No loop check is needed: links are
// never followed, and a directory has one parent.
struct Node {
    HostCalls* host = nullptr;
    std::shared_ptr<Node> parent;
    std::string hostName;  // empty at the root
    std::string dosName;   // empty at the root
    // Kept only on the way to the mount point of a pseudo file system: the directories
    // whose entries must be checked for one.
    std::string hostPath;

    // What reading it gave; written by its reader before it is marked read.
    bool opened = false;
    std::vector<Candidate> candidates;            // byte order of host names
    std::vector<std::shared_ptr<Node>> children;  // byte order of host names

    // Held open by the reader that read it (`owner`, in that reader's own table of
    // descriptors) while children wait to be opened; the last of `fdUsers` lets it go.
    // The owner opens children beneath it; other readers open theirs from the root.
    int fd = -1;  // -1: not held
    unsigned owner = 0;
    bool claimed = false;   // by a reader; under the walk's lock
    std::size_t index = 0;  // place in breadth-first order
    std::atomic<std::size_t> fdUsers{0};
    std::atomic<bool> read{false};

    ~Node() {
        std::shared_ptr<Node> up = std::move(parent);
        while (up && up.use_count() == 1) {
            std::shared_ptr<Node> next = std::move(up->parent);
            up = std::move(next);
        }
    }
};

// Per reader and walk: its number, the drive's root and the directories it holds open,
// all in its own table of descriptors.
struct Reader {
    unsigned index = 0;
    UniqueFd root;
    bool ownTable = false;
    std::unordered_set<int> held;
    std::vector<std::pair<unsigned, int>> letGo;  // others' directories done with: owner, fd
};

// Per reader: the buffers of one directory's reading, reused from one to the next.
struct Scratch {
    struct Entry {
        std::size_t at;  // in `names`
        std::size_t length;
        enum Role : unsigned char { None, Child, Hit } role;
    };
    std::vector<char> buffer = std::vector<char>(EntryBufferBytes);
    std::string names;
    std::vector<Entry> entries;
    std::vector<std::size_t> order;
    std::vector<std::string_view> sorted;
    std::vector<std::uint64_t> hashes;

    std::string_view name(const Entry& e) const { return {names.data() + e.at, e.length}; }
};

unsigned quickReaderCount() { return std::min(UsableProcessors(), QuickReaders); }

// Blocks this thread has read from the disk so far.
long diskReads() {
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

// How many directories the walk holds open at once: what the limit of open files leaves
// once the reserve is set aside. The soft limit is raised to the hard one first (the walk
// is the one user of many descriptors), so that a usual soft limit of 1,024 costs nothing.
std::size_t keptDirectoriesLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 16;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return MaxKeptDirectories;
    const auto open = static_cast<std::size_t>(limit.rlim_cur);
    return std::clamp<std::size_t>(open > 2 * ReservedDescriptors ? open - ReservedDescriptors : 16,
                                   16, MaxKeptDirectories);
}

// Grows the descriptor table to hold `count` more descriptors. Done while no reader
// thread exists yet: a process of several threads waits for a grace period of the kernel
// each time its table grows, which a walk would otherwise pay several times over.
void reserveDescriptors(int fd, std::size_t count) {
    rlimit limit{};
    if (fd < 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    if (limit.rlim_cur != RLIM_INFINITY)  // the whole table where the limit is lower
        count = std::min<std::size_t>(count, static_cast<std::size_t>(limit.rlim_cur) - 1);
    const int probe = ::fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(count));
    if (probe >= 0) ::close(probe);
}

}  // namespace

struct DirectoryWalk::State {
    State(Dos::Impl& impl, int driveIndex, const std::string& name)
        : m(impl), host(*impl.host), drive(driveIndex), pattern(name) {}

    Dos::Impl& m;
    HostCalls& host;
    const int drive;
    const unsigned readers = SlowReaders;
    UniqueFd root;
    NamePattern pattern;
    const std::size_t keptLimit = keptDirectoriesLimit();
    std::atomic<std::size_t> kept{0};  // directories held open
    unsigned joined = 0;               // readers that took part so far
    // Per reader: directories of its own that others were the last to be done with, to be
    // closed by it. Under the lock.
    std::vector<std::vector<int>> closeLater = std::vector<std::vector<int>>(readers);

    std::mutex mutex;
    std::condition_variable readersWake;  // more to read, room ahead, or the end
    std::condition_variable slowWake;     // the disk is read, or the end: for the others
    const unsigned quick = quickReaderCount();
    unsigned allowed = quick;                 // readers that take part: the first ones
    std::size_t quietBatches = 0;             // read in a row without the disk
    std::condition_variable shownWake;        // the next directory is ready
    std::deque<std::shared_ptr<Node>> queue;  // breadth-first, from the next one to show
    std::size_t shown = 0;                    // directories handed out: the index of queue.front()
    std::size_t nextToRead = 0;               // the first directory no reader took
    std::size_t takenAhead = 0;               // directories taken from there on
    // Directories to read, in breadth-first order: per reader those whose parent it holds
    // open (it opens them beneath it; another would open them from the root), and those
    // whose parent is held by none.
    std::vector<std::deque<Node*>> own = std::vector<std::deque<Node*>>(readers);
    std::deque<Node*> unheld;
    std::size_t processed = 0;  // directories whose children are queued
    std::atomic<bool> stop{false};
    unsigned idleReaders = 0;  // waiting for work
    bool showWaiting = false;  // Next waits for the directory to show
    std::size_t searched = 0;  // directories handed out with their hits

    std::size_t total() const { return shown + queue.size(); }

    // A reader thread's part: reads directories until the walk ends or stops, then closes
    // what it still holds.
    // With `ownTable` (descriptors of its own) the limit of open files holds for its
    // directories alone.
    void work(bool ownTable) {
        Scratch scratch;
        Reader me;
        me.ownTable = ownTable;
        std::vector<std::shared_ptr<Node>> batch;
        std::vector<int> closing;
        bool wokenForWork = false;
        std::unique_lock lock(mutex);
        me.index = joined++;
        lock.unlock();
        me.root = m.openRoot(drive);
        lock.lock();
        for (;;) {
            if (!closeLater[me.index].empty()) {
                closing.swap(closeLater[me.index]);
                lock.unlock();
                for (const int fd : closing) closeHeld(me, fd);
                closing.clear();
                lock.lock();
            }
            if (stop) break;
            if (me.index >= allowed) {
                if (processed == total()) break;
                // Work it was woken for, or that it would have taken on: another's to take.
                if (std::exchange(wokenForWork, false) || readable() > 0) readersWake.notify_one();
                slowWake.wait(lock);
                continue;
            }
            wokenForWork = false;
            if (claim(me, batch)) {
                lock.unlock();
                const long readBefore = diskReads();
                for (const auto& node : batch)
                    if (!stop) readNode(node, scratch, me);
                const bool fromDisk = diskReads() != readBefore;
                lock.lock();
                pace(fromDisk);
                for (const auto& node : batch) node->read = true;
                for (const auto& [owner, fd] : me.letGo) closeLater[owner].push_back(fd);
                me.letGo.clear();
                batch.clear();
                advance(me.index < allowed);
                continue;
            }
            if (processed == total()) break;
            ++idleReaders;
            readersWake.wait(lock);
            --idleReaders;
            wokenForWork = true;
        }
        lock.unlock();
        for (const int fd : me.held) host.close(fd);
        kept.fetch_sub(me.held.size());
    }

    // All readers take part while directories come from the disk, the few again once a
    // while has gone without. Under the lock.
    void pace(bool fromDisk) {
        quietBatches = fromDisk ? 0 : quietBatches + 1;
        if (fromDisk && allowed < readers) {
            allowed = readers;
            slowWake.notify_all();
        } else if (quietBatches > QuietBatches) {
            allowed = quick;
        }
    }

    // Directories waiting to be read within the read-ahead bound. Under the lock.
    std::size_t readable() const {
        const std::size_t limit = std::min(total(), shown + ReadAhead);
        return limit > nextToRead ? limit - nextToRead - takenAhead : 0;
    }

    // Queues a directory to read: with the reader that holds its parent open, if one does.
    void enqueue(std::shared_ptr<Node> node) {
        node->index = total();
        const Node* parent = node->parent.get();
        (parent && parent->fd >= 0 ? own[parent->owner] : unheld).push_back(node.get());
        queue.push_back(std::move(node));
    }

    // Takes directories to read into `batch`, within the read-ahead bound: first those
    // whose parent this reader holds open, then those of no one, then others'. Under the
    // lock.
    bool claim(const Reader& me, std::vector<std::shared_ptr<Node>>& batch) {
        const std::size_t count = claimable();
        const std::size_t limit = std::min(total(), shown + ReadAhead);
        const auto take = [&](std::deque<Node*>& from) {
            while (batch.size() < count && !from.empty() && from.front()->index < limit) {
                Node* node = from.front();
                from.pop_front();
                node->claimed = true;
                ++takenAhead;
                batch.push_back(queue[node->index - shown]);
            }
        };
        take(own[me.index]);
        take(unheld);
        for (unsigned r = 1; r < readers && batch.size() < count; ++r)
            take(own[(me.index + r) % readers]);
        while (nextToRead < total() && queue[nextToRead - shown]->claimed) {
            ++nextToRead;
            --takenAhead;
        }
        return !batch.empty();
    }

    // How many of them a reader takes at once: a share that leaves some for every reader,
    // so that a narrow front is still read in parallel, and fewer trips to the lock when
    // the front is wide.
    std::size_t claimable() const {
        const std::size_t waiting = readable();
        if (waiting == 0) return 0;
        return std::clamp<std::size_t>(waiting / (2 * allowed), 1, ClaimBatch);
    }

    // Queues the children of the directories read, in order, and wakes whom that gives
    // something to do: no more than the new work needs, beyond what the reader that calls
    // takes next when it `goesOn`. Under the lock.
    void advance(bool goesOn) {
        const std::size_t before = processed;
        bool hits = false;
        while (processed < total() && queue[processed - shown]->read) {
            Node& n = *queue[processed - shown];
            hits = hits || !n.candidates.empty() || !n.opened;
            for (auto& child : n.children) enqueue(std::move(child));
            n.children = {};
            ++processed;
        }
        if (processed == before) return;
        const std::size_t work = readable();
        // The one who shows is woken for what it must look at, and otherwise only now and
        // then: waking it for every directory would cost more than reading it.
        if (showWaiting && (hits || work == 0 || processed - shown >= ShowBatch))
            shownWake.notify_one();
        if (processed == total()) {  // the end
            readersWake.notify_all();
            slowWake.notify_all();
            return;
        }
        const std::size_t others = goesOn ? work - std::min(work, claimable()) : work;
        const std::size_t wanted =
            std::min<std::size_t>((others + ClaimBatch - 1) / ClaimBatch, idleReaders);
        for (std::size_t i = 0; i < wanted; ++i) readersWake.notify_one();
    }

    // The directories from below the root down to `node`.
    static std::vector<const Node*> chainOf(const Node& node) {
        std::vector<const Node*> chain;
        for (const Node* n = &node; n->parent; n = n->parent.get()) chain.push_back(n);
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

    // The host names from the root down to a directory.
    static std::vector<std::string> partsOf(const Node& node) {
        std::vector<std::string> parts;
        for (const Node* n : chainOf(node)) parts.push_back(n->hostName);
        return parts;
    }

    // The host path of a directory below the root ("usr/share"), put together backwards
    // from its names without a list of them.
    static std::string hostPathOf(const Node& node) {
        std::size_t length = 0;
        for (const Node* n = &node; n->parent; n = n->parent.get())
            length += n->hostName.size() + 1;
        std::string path(length ? length - 1 : 0, '/');
        std::size_t end = path.size();
        for (const Node* n = &node; n->parent; n = n->parent.get()) {
            end -= n->hostName.size();
            path.replace(end, n->hostName.size(), n->hostName);
            if (end > 0) --end;  // the slash before it
        }
        return path;
    }

    // The DOS path of a directory ("C:\", "C:\DOS\SUB\").
    std::string dosPathOf(const Node& node) const {
        std::string path{static_cast<char>('A' + drive), ':', '\\'};
        for (const Node* n : chainOf(node)) path.append(n->dosName).push_back('\\');
        return path;
    }

    // Opens a directory for reading beneath its parent's open handle.
    int openBelow(int parentFd, const std::string& name, int flags) {
        return m.openBeneath(drive, parentFd, name, flags, 0).release();
    }

    // Opens a directory from the drive's root (open as `rootFd`), never through a link:
    // for a directory whose parent this thread does not hold open. One call where the
    // kernel can resolve the whole way without links (and no rename elsewhere raced it:
    // EAGAIN), else one name at a time.
    int openFromRoot(const Node& node, int rootFd) {
        if (node.parent) {
            const int fd = host.openWithoutLinks(rootFd, hostPathOf(node).c_str(), ReadFlags);
            if (fd >= 0 ||
                (errno != ENOSYS && errno != EPERM && errno != ENAMETOOLONG && errno != EAGAIN))
                return fd;
        }
        const std::vector<std::string> parts = partsOf(node);
        UniqueFd fd(openBelow(rootFd, "", parts.empty() ? ReadFlags : O_PATH | O_DIRECTORY));
        for (std::size_t i = 0; fd && i < parts.size(); ++i)
            fd.reset(
                openBelow(fd.get(), parts[i],
                          i + 1 == parts.size() ? ReadFlags : O_PATH | O_DIRECTORY | O_NOFOLLOW));
        return fd.release();
    }

    void closeHeld(Reader& me, int fd) {
        host.close(fd);
        me.held.erase(fd);
        kept.fetch_sub(1);
    }

    // Done with one child of a directory held open: the last one lets it go, at once
    // when it is this reader's, else through its owner.
    void release(Node& node, Reader& me) {
        if (node.fdUsers.fetch_sub(1) != 1) return;
        if (node.owner == me.index)
            closeHeld(me, node.fd);
        else
            me.letGo.emplace_back(node.owner, node.fd);
    }

    void readNode(const std::shared_ptr<Node>& node, Scratch& scratch, Reader& me) {
        Node* parent = node->parent.get();
        const bool held = parent && parent->fd >= 0;
        // One name, never "." or "..", not followed when it is a link: it cannot lead out.
        const int fd = held && parent->owner == me.index
                           ? host.openat(parent->fd, node->hostName.c_str(), ReadFlags, 0)
                           : openFromRoot(*node, me.root.get());
        if (held) release(*parent, me);
        if (fd < 0) return;
        if (!list(node, fd, scratch)) {
            host.close(fd);
            node->children.clear();
            node->candidates.clear();
            return;
        }
        node->opened = true;
        const std::size_t users = node->children.size();
        const bool room = me.ownTable ? me.held.size() < keptLimit : kept.load() < keptLimit;
        if (users > 0 && room) {
            kept.fetch_add(1);
            node->fd = fd;
            node->owner = me.index;
            node->fdUsers = users;
            me.held.insert(fd);
        } else {
            host.close(fd);
        }
    }

    // Reads an open directory: its subdirectories to walk and the entries that may match.
    bool list(const std::shared_ptr<Node>& node, int fd, Scratch& s) {
        s.names.clear();
        s.entries.clear();
        bool needAliases = false;  // some entry that matters is no valid 8.3 name
        bool lowerCase = false;    // some that is valid holds lower case (a twin may differ)
        const bool aliasesMayMatch = pattern.aliasesMayMatch();
        for (;;) {
            const ssize_t n = host.readEntries(fd, s.buffer.data(), s.buffer.size());
            if (n < 0) return false;
            if (n == 0) break;
            if (stop) return false;
            for (ssize_t at = 0; at < n;) {
                const auto* d = reinterpret_cast<const dirent64*>(s.buffer.data() + at);
                at += d->d_reclen;
                if (isDotOrDotDot(d->d_name)) continue;
                const std::string_view name(d->d_name);
                Scratch::Entry e{s.names.size(), name.size(), Scratch::Entry::None};
                s.names.append(name);
                unsigned char type = d->d_type;
                if (name[0] != '.' && type == DT_UNKNOWN) {
                    struct stat st {};
                    if (host.fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        type = IFTODT(st.st_mode);
                }
                if (name[0] == '.') {
                    // hidden: neither walked nor found
                } else if (type == DT_DIR) {
                    if (node->hostPath.empty() || !m.isPseudoMount(node->hostPath, name))
                        e.role = Scratch::Entry::Child;
                } else if (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) {
                    // Unknown: its stat failed here; the hit's own stat decides.
                    // Most names are ruled out by the pattern before their form is looked at.
                    // A valid name in lower case may be a twin's, which takes an alias.
                    const bool mayMatch = pattern.matches(name);
                    if ((mayMatch || aliasesMayMatch) &&
                        (IsValidShortName(name)
                             ? mayMatch || (aliasesMayMatch && hasLowerCase(name) &&
                                            pattern.mayMatchAlias(name))
                             : aliasesMayMatch && pattern.mayMatchAlias(ShortNameAlone(name))))
                        e.role = Scratch::Entry::Hit;
                }
                if (e.role != Scratch::Entry::None) {
                    const bool valid = IsValidShortName(name);
                    needAliases = needAliases || !valid;
                    lowerCase = lowerCase || (valid && hasLowerCase(name));
                }
                s.entries.push_back(e);
            }
        }
        keep(node, s, needAliases || (lowerCase && hasCaseTwin(s)));
        return true;
    }

    // Whether a valid name that matters has a sibling that differs from it in case alone,
    // which then takes an alias. Names compared by a hash of their upper case: a clash of
    // hashes only makes the names be asked of the whole directory.
    static bool hasCaseTwin(Scratch& s) {
        const auto upperHash = [](std::string_view name) {
            std::uint64_t hash = 14695981039346656037ull;
            for (char c : name) {
                hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                hash *= 1099511628211ull;
            }
            return hash;
        };
        s.hashes.clear();
        for (const Scratch::Entry& e : s.entries)
            if (IsValidShortName(s.name(e))) s.hashes.push_back(upperHash(s.name(e)));
        std::sort(s.hashes.begin(), s.hashes.end());
        for (const Scratch::Entry& e : s.entries) {
            if (e.role == Scratch::Entry::None || !hasLowerCase(s.name(e)) ||
                !IsValidShortName(s.name(e)))
                continue;
            const auto [first, last] =
                std::equal_range(s.hashes.begin(), s.hashes.end(), upperHash(s.name(e)));
            if (last - first > 1) return true;
        }
        return false;
    }

    // Keeps the children and candidates of a directory read into `s`, in byte order, with
    // their DOS names: their host names, or when `needNames` the DOS names of the whole
    // directory as the disk layer makes them (aliases are told apart among siblings).
    void keep(const std::shared_ptr<Node>& parent, Scratch& s, bool needNames) {
        Node& node = *parent;
        s.order.clear();
        for (std::size_t i = 0; i < s.entries.size(); ++i)
            if (needNames || s.entries[i].role != Scratch::Entry::None) s.order.push_back(i);
        std::sort(s.order.begin(), s.order.end(), [&s](std::size_t a, std::size_t b) {
            return s.name(s.entries[a]) < s.name(s.entries[b]);
        });
        std::vector<std::string> dosNames;
        if (needNames) {
            s.sorted.clear();
            for (std::size_t i : s.order) s.sorted.push_back(s.name(s.entries[i]));
            dosNames = ShortNames(s.sorted);
        }
        for (std::size_t k = 0; k < s.order.size(); ++k) {
            const Scratch::Entry& e = s.entries[s.order[k]];
            if (e.role == Scratch::Entry::None) continue;
            const std::string_view hostName = s.name(e);
            std::string dosName = needNames ? std::move(dosNames[k]) : std::string(hostName);
            if (e.role == Scratch::Entry::Hit) {
                if (pattern.matches(dosName))
                    node.candidates.push_back({std::string(hostName), std::move(dosName)});
                continue;
            }
            auto child = std::make_shared<Node>();
            child->host = &host;
            child->parent = parent;
            child->hostName = hostName;
            child->dosName = std::move(dosName);
            if (!node.hostPath.empty()) {
                std::string hostPath = JoinHost(node.hostPath, hostName);
                if (leadsToPseudoMount(hostPath)) child->hostPath = std::move(hostPath);
            }
            node.children.push_back(std::move(child));
        }
    }

    // Whether a pseudo file system is mounted somewhere below the host directory `path`.
    bool leadsToPseudoMount(const std::string& path) const {
        return std::any_of(m.pseudoMountParents.begin(), m.pseudoMountParents.end(),
                           [&path](const std::string& parent) { return InsideRoot(parent, path); });
    }

    // The directory being shown, the next of its candidates to look at, and the directory
    // opened again for them (the readers' handles are their own).
    std::shared_ptr<Node> current;
    std::size_t nextCandidate = 0;
    UniqueFd reopened;

    // Moves on to `node`: done with the directory shown before.
    void showNext(std::shared_ptr<Node> node) {
        reopened.reset();
        current = std::move(node);
        nextCandidate = 0;
        if (current && !current->opened) m.requireDisk(drive);
    }

    // The next candidate of the directory shown that is a plain file.
    bool nextHit(DirEntry& hit) {
        if (!current || current->candidates.empty()) return false;
        if (nextCandidate == 0) reopened.reset(openFromRoot(*current, root.get()));
        const int fd = reopened.get();
        while (nextCandidate < current->candidates.size()) {
            const Candidate& c = current->candidates[nextCandidate++];
            struct stat st {};
            if (fd < 0 || host.fstatat(fd, c.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                std::vector<std::string> parts = partsOf(*current);
                parts.push_back(c.hostName);
                if (!m.followLink(drive, root.get(), parts, st)) continue;  // leaves the drive
            }
            if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) continue;
            hit.name = c.dosName;
            hit.attribute = attr::Archive;
            m.clock.dosTime(st.st_mtime, hit.time, hit.date);
            hit.size = static_cast<std::uint64_t>(st.st_size);
            return true;
        }
        return false;
    }
};

// The reader threads, made once and lent to one walk at a time.
class WalkPool {
public:
    // Returns once every thread has its table of descriptors.
    explicit WalkPool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return ready_ == threads; });
    }
    ~WalkPool() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
    }  // the threads are joined here

    void start(std::shared_ptr<DirectoryWalk::State> walk) {
        {
            std::lock_guard lock(mutex_);
            walk_ = std::move(walk);
            ++generation_;
        }
        wake_.notify_all();
    }
    // Waits until no thread works on the walk any more.
    void finish() {
        std::unique_lock lock(mutex_);
        walk_.reset();
        idle_.wait(lock, [this] { return busy_ == 0; });
    }

private:
    void run() {
        // A table of descriptors of the thread's own, so that the readers open and close
        // directories without contending for the process's table; the copies of the
        // program's descriptors that it starts with are closed, the standard three aside.
        // Where the host refuses, the shared table serves as well (a reader uses only the
        // directories it opened), and it serves under ThreadSanitizer, which knows one
        // table for the process.
        bool ownTable = false;
#ifndef __SANITIZE_THREAD__
        ownTable = ::unshare(CLONE_FILES) == 0;
        if (ownTable) ::close_range(3, ~0u, 0);
#endif
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        ++ready_;
        idle_.notify_all();
        for (;;) {
            wake_.wait(lock, [&] { return quit_ || (walk_ && generation_ != seen); });
            if (quit_) return;
            seen = generation_;
            const std::shared_ptr<DirectoryWalk::State> walk = walk_;
            ++busy_;
            lock.unlock();
            walk->work(ownTable);
            lock.lock();
            --busy_;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::shared_ptr<DirectoryWalk::State> walk_;
    std::uint64_t generation_ = 0;
    unsigned busy_ = 0;
    unsigned ready_ = 0;  // threads set up
    bool quit_ = false;
    std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

DirectoryWalk::DirectoryWalk(Dos& dos, int drive, const std::string& name) {
    Dos::Impl& m = *dos.impl_;
    if (drive < 0 || drive >= DriveCount || !m.drives[drive].mapped)
        throw DosError(errnum::DiskNotReady);
    state_ = std::make_shared<State>(m, drive, name);
    State& s = *state_;
    s.root = m.openRoot(drive);
    if (!s.root) m.requireDisk(drive);
    const std::string& hostRoot = m.drives[drive].root;
    auto root = std::make_shared<Node>();
    root->host = &s.host;
    if (s.leadsToPseudoMount(hostRoot)) root->hostPath = hostRoot;
    s.enqueue(std::move(root));
    if (!dos.walkPool_) {
        reserveDescriptors(s.root.get(), s.keptLimit + 64);
        dos.walkPool_ = std::make_shared<WalkPool>(SlowReaders);
    }
    pool_ = dos.walkPool_;
    pool_->start(state_);
}

DirectoryWalk::~DirectoryWalk() {
    state_->showNext(nullptr);
    {
        std::lock_guard lock(state_->mutex);  // so that no reader misses the wake-up
        state_->stop = true;
    }
    state_->readersWake.notify_all();
    state_->slowWake.notify_all();
    pool_->finish();
}

DirectoryWalk::Step DirectoryWalk::Next(std::chrono::milliseconds wait) {
    State& s = *state_;
    std::shared_ptr<Node> node;
    {
        std::unique_lock lock(s.mutex);
        const auto until = std::chrono::steady_clock::now() + wait;
        while (s.shown == s.processed) {
            if (s.processed == s.total()) return Step::Done;
            s.showWaiting = true;
            const bool late = s.shownWake.wait_until(lock, until) == std::cv_status::timeout;
            s.showWaiting = false;
            if (late && s.shown == s.processed) {
                // Readers asleep beside work to do: never to be, but never to hang either.
                if (s.idleReaders > 0 && s.readable() > 0) s.readersWake.notify_all();
                return s.processed == s.total() ? Step::Done : Step::Waiting;
            }
        }
        const bool bound = s.readable() == 0 && s.total() > s.shown + ReadAhead;
        node = std::move(s.queue.front());
        s.queue.pop_front();
        ++s.shown;
        // A reader held back by the read-ahead bound may go on.
        if (bound && s.idleReaders > 0) s.readersWake.notify_one();
    }
    ++s.searched;
    s.showNext(std::move(node));
    return Step::Directory;
}

std::string DirectoryWalk::Path() const {
    return state_->current ? state_->dosPathOf(*state_->current) : std::string();
}

bool DirectoryWalk::NextHit(DirEntry& hit) { return state_->nextHit(hit); }

std::size_t DirectoryWalk::DirectoriesSearched() const { return state_->searched; }

}  // namespace kelp
