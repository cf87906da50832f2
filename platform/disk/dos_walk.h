#pragma once
// A breadth-first walk over the plain directories of a drive that looks for one name: each
// directory is read once, opened beneath its parent's open handle as every access of the
// disk layer is opened beneath the drive's root (no path from the root, so no length
// limit), and the one read gives both its subdirectories and the entries whose
// DOS names match; those are stat'ed one at a time, as their hits are asked for. Only real
// directories are entered: a link to a directory is never followed, so every directory is
// reached at its real path and no loop can form. Hidden directories and the mount points
// of pseudo file systems are not entered.
//
// Reader threads (made once per Dos) read ahead of the directory being shown, by a bounded
// number of directories: a few while the cache answers, many while the disk is read, so
// that a cold disk is read in parallel; each opens and closes directories in a table of
// descriptors of its own. The directories still come out in breadth-first order. Memory
// follows the width of the walk's front and its depth (each directory holds its own
// names, and its parent while it lives).
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/disk/dos.h"

namespace kelp {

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
    // Moves on to the next directory in breadth-first order, waiting for it at most `wait`
    // (Waiting when it is not read yet; Done after the last one). Throws DosError(71)
    // when the drive went away.
    Step Next(std::chrono::milliseconds wait);
    // The DOS path of the directory Next moved on to ("C:\", "C:\DOS\SUB\"), put
    // together from its names: its length follows the depth.
    std::string Path() const;
    // The next plain file of that directory whose DOS name matches, in byte order of the
    // host names, with its size, date and time; false when there is none left.
    bool NextHit(DirEntry& hit);
    // Directories handed out so far.
    std::size_t DirectoriesSearched() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<WalkPool> pool_;
};

}  // namespace kelp
