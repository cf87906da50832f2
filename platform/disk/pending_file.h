#pragma once
// A file written beside its final name and put there only when it is whole: the one way
// the disk layer writes a file that must never be seen cut off (whole-file saves, copies).
// It is unnamed (O_TMPFILE) where the file system has unnamed files, so that nothing of
// it outlives the process, whatever ends it. Elsewhere it is a hidden temporary that
// names its process (.kelp-PID-N.tmp): removed at every ending signal the program
// catches (RemoveOwnTemporaries) and, after a kill -9, swept by a later write into that
// directory once the process is gone.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace kelp {

class HostCalls;

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { drop(); }
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // A new empty file open for writing in the directory open as `directory`, which the
    // caller keeps open until the file is placed or dropped; 0 or the errno of the create.
    int open(HostCalls& host, int directory, mode_t mode);
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    bool unnamed() const { return temporary_.empty(); }
    // The temporary's name while it has one; empty for an unnamed file.
    const std::string& temporary() const { return temporary_; }

    // Gives the file the name `name` in `directory` (the one it was made in, or that same
    // directory opened anew) and closes it. Without `replace`, a name already taken is
    // EEXIST and nothing is replaced. 0, or the errno of the step that failed, with the
    // file still pending.
    int place(int directory, const std::string& name, bool replace);
    // Closes the file and removes its temporary name: nothing of it stays.
    void drop();

private:
    int nameTemporary(int directory);
    // Tries fresh temporary names in `directory` until `make` (which makes the file under
    // temporary_) succeeds: 0, or the errno of a failure other than a name taken.
    template <typename Make>
    int takeTemporaryName(int directory, Make make);

    HostCalls* host_ = nullptr;
    int fd_ = -1;
    int directory_ = -1;  // where the temporary name is, while there is one
    std::string temporary_;
    int slot_ = -1;  // its place among the names removed at a signal, or -1
};

// Removes the temporaries of this process that are not yet in place. Safe in a signal
// handler: the last act of a program that a signal ends.
void RemoveOwnTemporaries();

// The start of every temporary's name (.kelp-PID-N.tmp).
inline constexpr std::string_view TemporaryPrefix = ".kelp-";

// Whether a host name is a temporary that a process no longer running left (named files
// only exist where the file system has no unnamed ones, or for the moment a replacement is
// named): Dos::RemoveLeftovers removes those of a directory.
bool IsLeftover(std::string_view name);

}  // namespace kelp
