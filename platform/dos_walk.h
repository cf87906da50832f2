#pragma once
// A breadth-first walk over the plain directories of a drive that looks for one name: each
// directory is read once, opened beneath its parent's open handle (no path from the root,
// so no length limit), and the one read gives both its subdirectories and the entries whose
// DOS names match; only those are stat'ed, when their directory's turn comes. Only real
// directories are entered: a link to a directory is never followed, so every directory is
// reached at its real path and no loop can form. Hidden directories and the mount points
// of pseudo file systems are not entered.
//
// A few reader threads (made once per Dos) read ahead of the directory being shown, by a
// bounded number of directories, so that a cold cache is read in parallel; the directories
// still come out in breadth-first order. Memory follows the width of the walk's front.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

struct stat;

namespace kelp {

class HostCalls;

// One directory of a walk with the plain files in it whose DOS names match.
struct WalkedDirectory {
    std::string path;            // "C:\", "C:\DOS\SUB\"
    std::vector<DirEntry> hits;  // in byte order of their host names
};

// What the disk layer tells a walk about the drive it walks.
struct WalkDrive {
    HostCalls* host = nullptr;
    char letter = 'C';
    std::string root;  // the drive's host directory
    int rootFd = -1;   // that directory, open; the walk closes it
    // Whether a subdirectory of a host directory is the mount point of a pseudo file
    // system; empty when none lies on the drive.
    std::function<bool(const std::string& directory, std::string_view name)> pseudoMount;
    // Whether a symbolic link resolves inside the drive, with its target's stat.
    std::function<bool(const std::string& path, struct stat& st)> followLink;
    std::function<bool()> rootPresent;
    std::function<void(std::time_t, std::uint16_t&, std::uint16_t&)> dosTime;
};

class WalkPool;

class DirectoryWalk {
public:
    // Starts the walk of drive `drive` (0 = A) for the files matching `name` (8.3, with
    // wildcards). Throws DosError(71) when the drive has no disk.
    DirectoryWalk(Dos& dos, int drive, const std::string& name);
    // Stops the reading at once.
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;

    enum class Step { Directory, Waiting, Done };
    // The next directory in breadth-first order into `out`, waiting for it at most `wait`
    // (Waiting when it is not read yet; Done after the last one). Throws DosError(71) when
    // the drive went away.
    Step Next(WalkedDirectory& out, std::chrono::milliseconds wait);
    // Directories handed out so far.
    std::size_t DirectoriesSearched() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<WalkPool> pool_;
};

}  // namespace kelp
