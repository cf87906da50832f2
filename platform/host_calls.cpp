#include "platform/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/openat2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kelp {

namespace {

// Retries a call that a signal cut short.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        const auto answer = call();
        if (answer >= 0 || errno != EINTR) return answer;
    }
}

}  // namespace

int RealHostCalls::open(const char* path, int flags, mode_t mode) {
    return retried([&] { return ::open(path, flags | O_CLOEXEC, mode); });
}

int RealHostCalls::openat(int dirFd, const char* name, int flags, mode_t mode) {
    return retried([&] { return ::openat(dirFd, name, flags | O_CLOEXEC, mode); });
}

namespace {

int openResolved(int dirFd, const char* path, int flags, mode_t mode, std::uint64_t resolve) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = resolve;
    return retried(
        [&] { return static_cast<int>(::syscall(SYS_openat2, dirFd, path, &how, sizeof how)); });
}

}  // namespace

int RealHostCalls::openBeneath(int dirFd, const char* path, int flags, mode_t mode) {
    return openResolved(dirFd, path, flags, mode, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
}

int RealHostCalls::openWithoutLinks(int dirFd, const char* path, int flags) {
    return openResolved(dirFd, path, flags, 0, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
}

int RealHostCalls::close(int fd) { return ::close(fd); }

ssize_t RealHostCalls::read(int fd, void* buffer, size_t count) {
    return retried([&] { return ::read(fd, buffer, count); });
}

ssize_t RealHostCalls::write(int fd, const void* buffer, size_t count) {
    return retried([&] { return ::write(fd, buffer, count); });
}

ssize_t RealHostCalls::copyFileRange(int in, int out, size_t count) {
    ssize_t n;
    do {
        n = ::copy_file_range(in, nullptr, out, nullptr, count, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

off_t RealHostCalls::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int RealHostCalls::adviseSequential(int fd) {
    return ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}
int RealHostCalls::fdatasync(int fd) { return ::fdatasync(fd); }
int RealHostCalls::syncFileRange(int fd, off_t offset, off_t count, unsigned flags) {
    return retried([&] { return ::sync_file_range(fd, offset, count, flags); });
}
int RealHostCalls::syncfs(int fd) { return ::syncfs(fd); }

namespace {

// syncfs of its own descriptor of the file (so that the caller's may close meanwhile) on a
// thread of its own.
class FlushOnThread final : public BackgroundFlush {
public:
    explicit FlushOnThread(UniqueFd fd) : fd_(std::move(fd)) {
        thread_ = std::thread([this] {
            error_ = ::syncfs(fd_.get()) == 0 ? 0 : errno;
            done_.store(true, std::memory_order_release);
        });
    }
    ~FlushOnThread() override { wait(); }
    bool done() override { return done_.load(std::memory_order_acquire); }
    int wait() override {
        if (thread_.joinable()) thread_.join();
        return error_;
    }

private:
    UniqueFd fd_;
    int error_ = 0;
    std::atomic<bool> done_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<BackgroundFlush> HostCalls::flushBeside(int) { return nullptr; }

std::unique_ptr<BackgroundFlush> RealHostCalls::flushBeside(int fd) {
    UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!own) return nullptr;
    try {
        return std::make_unique<FlushOnThread>(std::move(own));
    } catch (const std::system_error&) {
        return nullptr;  // no thread to be had: the batch's own flush does it all
    }
}

int RealHostCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int RealHostCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int RealHostCalls::fstatat(int dirFd, const char* name, struct stat* st, int flags) {
    return ::fstatat(dirFd, name, st, flags);
}

int RealHostCalls::readlinkat(int dirFd, const char* name, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(dirFd, name, buffer.data(), buffer.size());
    if (n < 0) return -1;
    if (static_cast<std::size_t>(n) == buffer.size()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    buffer.resize(static_cast<std::size_t>(n));
    target = std::move(buffer);
    return 0;
}

int RealHostCalls::renameat(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
}

int RealHostCalls::renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

int RealHostCalls::linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    return ::linkat(fromDir, from, toDir, to, flags);
}

int RealHostCalls::unlinkat(int dirFd, const char* name, int flags) {
    return ::unlinkat(dirFd, name, flags);
}

int RealHostCalls::mkdirat(int dirFd, const char* name, mode_t mode) {
    return ::mkdirat(dirFd, name, mode);
}

int RealHostCalls::fstatvfs(int fd, struct statvfs* st) { return ::fstatvfs(fd, st); }
int RealHostCalls::futimens(int fd, const struct timespec times[2]) {
    return ::futimens(fd, times);
}
int RealHostCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int RealHostCalls::fchdir(int fd) { return ::fchdir(fd); }

int RealHostCalls::getcwd(std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return -1;
    path = cwd.get();
    return 0;
}

int RealHostCalls::realpath(const char* path, std::string& resolved) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path, nullptr), &std::free);
    if (!real) return -1;
    resolved = real.get();
    return 0;
}

std::size_t HostCalls::openFilesLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

namespace {

// Stats of this many entries waiting are spread over a few threads; each takes this many
// at a time.
constexpr std::size_t ParallelStatsFrom = 512;
constexpr std::size_t StatChunk = 256;
constexpr unsigned MaxStatThreads = 8;

// The lstat of the entry `name` of the directory open as `dirFd`.
EntryStat statEntry(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    return {st.st_mode, true, st.st_size, st.st_mtime, st.st_dev, st.st_ino};
}

// The lstats of names[from, to) of the directory open as `dirFd` into stats[from, to).
void statRange(int dirFd, const std::vector<const char*>& names, std::vector<EntryStat>& stats,
               std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) stats[k] = statEntry(dirFd, names[k]);
}

// The processors the process may run on, up to the stat threads'.
unsigned statThreads() { return std::min(UsableProcessors(), MaxStatThreads); }

// A thread started to work beside its starter keeps off the processor the starter is on,
// where it may use another: the scheduler often puts a new thread on its starter's
// processor, and the two then take turns there for tens of milliseconds.
template <typename Work>
std::jthread StartedBeside(Work work) {
    const int starterOn = ::sched_getcpu();
    return std::jthread([starterOn, work = std::move(work)] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (starterOn >= 0 && ::sched_getaffinity(0, sizeof set, &set) == 0 &&
            CPU_ISSET(starterOn, &set) && CPU_COUNT(&set) > 1) {
            CPU_CLR(starterOn, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        work();
    });
}

// Each batch stat'ed as it is taken.
class StatsWhenTaken final : public EntryStatQueue {
public:
    StatsWhenTaken(HostCalls& host, int dirFd) : host_(host), dirFd_(dirFd) {}
    void give(std::vector<const char*> names) override { given_.push_back(std::move(names)); }
    void take(std::vector<EntryStat>& stats) override {
        host_.statEntries(dirFd_, given_.front(), stats);
        given_.pop_front();
    }

private:
    HostCalls& host_;
    int dirFd_;
    std::deque<std::vector<const char*>> given_;
};

// The batches given stat'ed by a few workers, a chunk at a time, while the caller works;
// the caller, taking a batch not yet done, stats chunks too rather than wait for it.
class StatsAhead final : public EntryStatQueue {
public:
    explicit StatsAhead(int dirFd) : dirFd_(dirFd), threads_(statThreads()) {}
    ~StatsAhead() override {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        work_.notify_all();
    }  // the workers are joined here, after their chunk

    void give(std::vector<const char*> names) override {
        Batch batch{std::move(names), {}, 0, 0};
        batch.stats.resize(batch.names.size());
        std::size_t waiting = 0;
        {
            const std::lock_guard lock(mutex_);
            unclaimed_ += batch.names.size();
            waiting = unclaimed_;
            batches_.push_back(std::move(batch));
        }
        work_.notify_all();
        // Only this thread starts workers; the first enough entries wait for them.
        if (waiting < ParallelStatsFrom) return;
        while (workers_.size() + 1 < threads_) {
            try {
                workers_.push_back(StartedBeside([this] { work(); }));
            } catch (const std::system_error&) {
                threads_ = 0;  // no thread to be had: the caller stats them all
            }
        }
    }

    void take(std::vector<EntryStat>& stats) override {
        std::unique_lock lock(mutex_);
        Batch& front = batches_.front();
        // Until the oldest batch is done, the caller stats chunks as the workers do (that
        // batch's first) rather than wait while there are any.
        while (front.done < front.names.size()) {
            if (Batch* open = unclaimed())
                statChunk(lock, *open, dirFd_);
            else
                finished_.wait(lock);
        }
        stats = std::move(front.stats);
        batches_.pop_front();  // no worker holds it: every chunk of it is done
    }

private:
    struct Batch {
        std::vector<const char*> names;
        std::vector<EntryStat> stats;
        std::size_t claimed;  // entries handed to a thread
        std::size_t done;     // and stat'ed
    };

    // The oldest batch with a chunk not handed out, if any. A deque keeps its other
    // elements in place when one is added or taken.
    Batch* unclaimed() {
        for (Batch& batch : batches_)
            if (batch.claimed < batch.names.size()) return &batch;
        return nullptr;
    }

    // Stats the next chunk of `batch` not handed out from the directory open as `fd`, the
    // lock let go meanwhile.
    void statChunk(std::unique_lock<std::mutex>& lock, Batch& batch, int fd) {
        const std::size_t from = batch.claimed;
        const std::size_t to = std::min(from + StatChunk, batch.names.size());
        batch.claimed = to;
        unclaimed_ -= to - from;
        lock.unlock();
        statRange(fd, batch.names, batch.stats, from, to);
        lock.lock();
        batch.done += to - from;
        if (batch.done == batch.names.size()) finished_.notify_one();
    }

    void work() {
        // A descriptor of its own for the directory: threads sharing one would all count
        // its uses on one cache line.
        const UniqueFd own(::openat(dirFd_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const int fd = own ? own.get() : dirFd_;
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return ending_ || unclaimed_ > 0; });
            if (ending_) return;
            statChunk(lock, *unclaimed(), fd);
        }
    }

    int dirFd_;
    unsigned threads_;
    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Batch> batches_;  // given and not yet taken
    std::size_t unclaimed_ = 0;  // their entries not handed to a thread
    bool ending_ = false;
    std::vector<std::jthread> workers_;  // last: joined before the rest goes
};

// The lstats of a listing's entries taken by a thread of its own while it is read, from
// the names handed to it a chunk at a time (each name ending in a NUL), until stopped or
// all taken. The names are copied: the listing's own text moves as it grows. More threads
// were tried: on many cores they took every stat by the end of the read, but slowed the
// read itself as much.
class StatsWhileReading final : public ListingStats {
public:
    // Started on the names of `listing` read so far, of the directory open as `dirFd`; null
    // where no thread or descriptor can be had, or no processor beside the reader's.
    static std::unique_ptr<StatsWhileReading> start(int dirFd, const Listing& listing) {
        if (UsableProcessors() < 2) return nullptr;
        UniqueFd own(::openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!own) return nullptr;
        std::unique_ptr<StatsWhileReading> stats(new StatsWhileReading(std::move(own)));
        for (std::size_t i = 0; i < listing.size(); ++i) stats->add(listing.name(i));
        try {
            stats->worker_ = StartedBeside([s = stats.get()] { s->work(); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        return stats;
    }
    ~StatsWhileReading() override { stop(); }

    // The next name read.
    void add(std::string_view name) {
        if (closed_) return;
        pending_.names.append(name) += '\0';
        if (++pending_.count == ChunkNames) hand();
    }
    // The names read since the last chunk handed, at the end of the listing; the worker
    // ends once it has stat'ed them.
    void ended() {
        if (!closed_ && pending_.count != 0) hand();
        {
            const std::lock_guard lock(mutex_);
            allHanded_ = true;
        }
        handed_.notify_one();
    }

    std::size_t stop() override {
        if (!worker_.joinable()) return taken_;
        stopping_ = true;
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        handed_.notify_one();
        worker_.join();
        // The stats of the first entries: up to the first chunk not wholly stat'ed. The
        // chunks after it, and the names still waiting, go.
        std::size_t kept = 0;
        while (kept < chunks_.size()) {
            const Chunk& chunk = chunks_[kept];
            taken_ = kept++ * ChunkNames + chunk.stats.size();
            if (chunk.stats.size() < chunk.count) break;
        }
        chunks_.resize(kept);
        if (kept != 0) std::string().swap(chunks_.back().names);
        return taken_;
    }
    const ListedStat& at(std::size_t i) const override {
        return chunks_[i / ChunkNames].stats[i % ChunkNames];
    }

private:
    static constexpr std::size_t ChunkNames = 256;
    // Names that would make more bytes than this wait for the worker are not handed at all,
    // nor any after them: the stats stay those of the listing's first entries, and the
    // memory the names wait in stays small.
    static constexpr std::size_t MostBytesWaiting = 4 << 20;

    // The names of the listing's entries from ChunkNames times its place among the chunks.
    struct Chunk {
        std::size_t count = 0;
        std::string names;              // let go once stat'ed
        std::vector<ListedStat> stats;  // the stats of its first names, as they are taken
    };

    explicit StatsWhileReading(UniqueFd dirFd) : dirFd_(std::move(dirFd)) {}

    // The chunk's stats are made room for by the reader, so that the worker allocates
    // nothing: a thread's first allocation gives it memory of its own, which the reader's
    // later allocations cannot reuse.
    void hand() {
        pending_.stats.reserve(pending_.count);
        {
            const std::lock_guard lock(mutex_);
            if (waiting_ + pending_.names.size() > MostBytesWaiting) {
                closed_ = true;
            } else {
                waiting_ += pending_.names.size();
                chunks_.push_back(std::move(pending_));  // a deque: the others stay put
            }
        }
        handed_.notify_one();
        // Room for as many bytes of names as the last chunk's and a little more: grown by
        // doubling, a chunk's names took up to twice the room they needed while they waited.
        const std::size_t bytes = pending_.names.size();
        pending_ = Chunk{};
        if (!closed_) pending_.names.reserve(bytes + bytes / 8);
    }

    void work() {
        for (;;) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(mutex_);
                handed_.wait(lock,
                             [&] { return ending_ || allHanded_ || claimed_ < chunks_.size(); });
                if (ending_ || claimed_ == chunks_.size()) return;
                chunk = &chunks_[claimed_++];
                waiting_ -= chunk->names.size();
            }
            const char* name = chunk->names.data();
            for (std::size_t k = 0; k < chunk->count; ++k, name += std::strlen(name) + 1) {
                if (stopping_.load(std::memory_order_relaxed)) return;
                chunk->stats.emplace_back(statEntry(dirFd_.get(), name));
            }
            std::string().swap(chunk->names);
        }
    }

    UniqueFd dirFd_;
    Chunk pending_;        // names read and not yet handed (the reader's own)
    bool closed_ = false;  // the reader's own
    std::mutex mutex_;
    std::condition_variable handed_;
    std::deque<Chunk> chunks_;  // handed
    std::size_t claimed_ = 0;   // chunks taken by the worker
    std::size_t waiting_ = 0;   // the bytes of names handed and not taken
    bool allHanded_ = false;    // the listing read to its end
    bool ending_ = false;
    std::atomic<bool> stopping_{false};
    std::size_t taken_ = 0;  // once stopped
    std::jthread worker_;
};

}  // namespace

std::unique_ptr<EntryStatQueue> HostCalls::statQueue(int dirFd) {
    return std::make_unique<StatsWhenTaken>(*this, dirFd);
}

namespace {

// Calls `take(name, type)` for every entry but "." and ".." of the directory open as
// `fd`; 0 or -1. Reads the entries with getdents64 into a buffer of its own: opendir
// would add an fstat and an allocation for every directory.
template <typename Take>
int readDirectory(int fd, Take take) {
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            const char* name = d->d_name;
            at += d->d_reclen;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            take(name, d->d_type);
        }
    }
}

}  // namespace

void RealHostCalls::statEntries(int dirFd, const std::vector<const char*>& names,
                                std::vector<EntryStat>& stats) {
    stats.resize(names.size());
    statRange(dirFd, names, stats, 0, names.size());
}

std::unique_ptr<EntryStatQueue> RealHostCalls::statQueue(int dirFd) {
    return std::make_unique<StatsAhead>(dirFd);
}

int RealHostCalls::listTypes(int dirFd, Listing& listing) {
    std::unique_ptr<StatsWhileReading> stats;
    bool started = false;  // or tried to
    const int answer = readDirectory(dirFd, [&](const char* name, unsigned char type) {
        listing.add(name, type);
        if (stats) {
            stats->add(name);
        } else if (!started && listing.size() >= listing.statFrom()) {
            started = true;
            stats = StatsWhileReading::start(dirFd, listing);
        }
    });
    if (stats && answer == 0) {
        stats->ended();
        listing.setStats(std::move(stats));
    }
    return answer;
}

ssize_t RealHostCalls::readEntries(int dirFd, void* buffer, size_t size) {
    return retried([&] { return ::getdents64(dirFd, buffer, size); });
}

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int allowed = ::sched_getaffinity(0, sizeof set, &set) == 0
                            ? CPU_COUNT(&set)
                            : static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(allowed, 1));
}

int WriteAll(HostCalls& host, int fd, const char* bytes, std::size_t count, std::size_t& done) {
    for (done = 0; done < count;) {
        const ssize_t written = host.write(fd, bytes + done, count - done);
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int RenameNoReplace(HostCalls& host, int fromDir, const char* from, int toDir, const char* to) {
    if (host.renameNoReplace(fromDir, from, toDir, to) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A directory has no second link: it is renamed as the file system can.
    struct stat st {};
    if (host.fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (S_ISDIR(st.st_mode)) return host.renameat(fromDir, from, toDir, to);
    if (host.linkat(fromDir, from, toDir, to, 0) != 0) return -1;
    if (host.unlinkat(fromDir, from, 0) == 0) return 0;
    const int error = errno;
    host.unlinkat(toDir, to, 0);
    errno = error;
    return -1;
}

}  // namespace kelp
