#include "platform/disk/pending_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_calls.h"

namespace kelp {

namespace {

constexpr int TemporaryAttempts = 100;
constexpr std::string_view TemporarySuffix = ".tmp";

// The temporaries of this process that a signal handler removes: process-wide, as the
// signals are. A name is entered before its file is made and leaves after it is gone.
struct Slot {
    volatile std::sig_atomic_t used = 0;
    int directory = -1;
    char name[48] = {};
};
Slot slots[8];
std::atomic<unsigned> temporaryCount{0};

int Enter(int directory, const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        Slot& s = slots[i];
        if (s.used || name.size() >= sizeof s.name) continue;
        s.directory = directory;
        std::memcpy(s.name, name.c_str(), name.size() + 1);
        s.used = 1;
        return i;
    }
    return -1;  // all taken: a later write sweeps it once this process is gone
}

void Leave(int& slot) {
    if (slot >= 0) slots[slot].used = 0;
    slot = -1;
}

// The hidden name of a temporary file of this process: .kelp-PID-N.tmp.
std::string TemporaryName() {
    return std::string(TemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(++temporaryCount) + std::string(TemporarySuffix);
}

// The process that made a temporary of that form, or 0 for any other name.
pid_t TemporaryOwner(std::string_view name) {
    if (!name.starts_with(TemporaryPrefix) || !name.ends_with(TemporarySuffix)) return 0;
    name.remove_prefix(TemporaryPrefix.size());
    name.remove_suffix(TemporarySuffix.size());
    const std::size_t dash = name.find('-');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 9 &&
               text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(name.substr(0, dash)) ||
        !digits(name.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// Gives the unnamed file open as `fd` the name `name` in `directory`; 0 or -1.
int LinkUnnamed(HostCalls& host, int fd, int directory, const std::string& name) {
    if (host.linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return host.linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

PendingFile::PendingFile(PendingFile&& other) noexcept
    : host_(other.host_),
      fd_(std::exchange(other.fd_, -1)),
      directory_(std::exchange(other.directory_, -1)),
      temporary_(std::move(other.temporary_)),
      slot_(std::exchange(other.slot_, -1)) {
    other.temporary_.clear();
}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        drop();
        host_ = other.host_;
        fd_ = std::exchange(other.fd_, -1);
        directory_ = std::exchange(other.directory_, -1);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

int PendingFile::open(HostCalls& host, int directory, mode_t mode) {
    drop();
    host_ = &host;
    fd_ = host.openat(directory, ".", O_TMPFILE | O_WRONLY, mode);
    if (fd_ >= 0) return 0;
    // No unnamed files here (or a refusal, which the named create tells again).
    return takeTemporaryName(directory, [&] {
        fd_ = host.openat(directory, temporary_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
        return fd_ >= 0;
    });
}

int PendingFile::nameTemporary(int directory) {
    return takeTemporaryName(directory,
                             [&] { return LinkUnnamed(*host_, fd_, directory, temporary_) == 0; });
}

template <typename Make>
int PendingFile::takeTemporaryName(int directory, Make make) {
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        // A name taken (left by a cut-off run under the same process number) moves on.
        temporary_ = TemporaryName();
        directory_ = directory;
        slot_ = Enter(directory, temporary_);
        if (make()) return 0;
        const int error = errno;
        Leave(slot_);
        temporary_.clear();
        directory_ = -1;
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

int PendingFile::place(int directory, const std::string& name, bool replace) {
    HostCalls& host = *host_;
    if (unnamed()) {
        // Named at once where the name is free; else under a temporary name first, which
        // the rename then puts in the old one's place.
        if (LinkUnnamed(host, fd_, directory, name) == 0) {
            host.close(std::exchange(fd_, -1));
            return 0;
        }
        if (errno != EEXIST || !replace) return errno;
        if (const int error = nameTemporary(directory); error != 0) return error;
    } else if (fd_ >= 0 && host.close(std::exchange(fd_, -1)) != 0) {
        return errno;  // a write that failed late
    }
    const int moved =
        replace ? host.renameat(directory_, temporary_.c_str(), directory, name.c_str())
                : RenameNoReplace(host, directory_, temporary_.c_str(), directory, name.c_str());
    if (moved != 0) return errno;
    Leave(slot_);
    temporary_.clear();
    directory_ = -1;
    if (fd_ >= 0) host.close(std::exchange(fd_, -1));
    return 0;
}

void PendingFile::drop() {
    if (host_ == nullptr) return;
    if (fd_ >= 0) host_->close(std::exchange(fd_, -1));
    if (!temporary_.empty()) host_->unlinkat(directory_, temporary_.c_str(), 0);
    Leave(slot_);
    temporary_.clear();
    directory_ = -1;
}

void RemoveOwnTemporaries() {
    for (Slot& s : slots)
        if (s.used) ::unlinkat(s.directory, s.name, 0);
}

bool IsLeftover(std::string_view name) {
    const pid_t owner = TemporaryOwner(name);
    return owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH;
}

}  // namespace kelp
