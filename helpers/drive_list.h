#pragma once
// The drives kelpcopy and kelpfind offer, found once at start, and the letters of their
// drive lists. With one floppy drive the list skips B: A, C, D ...; with two, A, B, C ...
#include <limits>
#include <string>

#include "platform/disk/dos.h"

namespace kelp {

struct DriveList {
    int highestIndex = 0;  // the list's last entry (0 = the first, A)
    bool skipsB = false;   // one floppy drive: no entry for B

    int Count() const { return highestIndex + 1; }
    // The drive letter of entry `index` (0 to highestIndex).
    char Letter(int index) const;
    // "C:" for the entry of drive C.
    std::string Text(int index) const;
    // The 1-based drive number (1 = A) of an entry, as the Dos services take it.
    int Number(int index) const;
};

// Asks the current drive, the floppy count and the number of logical drives, then the
// free space of each drive from two past that number downwards until one answers: the
// highest drive that answers is the list's last (drives below it that do not answer are
// offered all the same). `highestIndexLimit` caps the list (kelpcopy offers 21 drives).
DriveList DetectDrives(Dos& dos, int highestIndexLimit = std::numeric_limits<int>::max());

}  // namespace kelp
