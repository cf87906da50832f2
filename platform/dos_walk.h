#pragma once
// A breadth-first walk over the plain directories of a drive that looks for one name: each
// directory is read once, opened beneath its parent's open handle as every access of the
// disk layer is opened beneath the drive's root (no path from the root, so no length
// limit), and the one read gives both its subdirectories and the entries whose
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
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace kelp {

// One directory of a walk with the plain files in it whose DOS names match.
struct WalkedDirectory {
    std::string path;            // "C:\", "C:\DOS\SUB\"
    std::vector<DirEntry> hits;  // in byte order of their host names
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
