#pragma once
// Copies one file into a new file beside the destination (unnamed where the file system
// allows, so that nothing of a cut-off copy outlives the program), which is put in the
// destination's place only when the copy is complete and on disk; the copy keeps the
// source's holes, modification time and permission bits.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk/dos.h"
#include "platform/disk/pending_file.h"
#include "platform/host_calls.h"

namespace kelp {

// Result codes.
namespace copycode {
constexpr int CleanUp = -1;  // on entry: close and remove what a cut-off copy left
constexpr int Copied = 0;
constexpr int SourcePathNotFound = 1;  // also a source name of more than 64 characters
constexpr int SourceNotFound = 2;
constexpr int SameFile = 3;                 // both names are one file; nothing was written
constexpr int SourceIsDirectory = 4;        // also a drive's root, or attributes unreadable
constexpr int SourceFailed = 5;             // any other failure to open or read
constexpr int DestinationPathNotFound = 6;  // also a destination name of more than 64
constexpr int DestinationNotFound = 7;      // the create answered file not found (bad name)
constexpr int DestinationRefused = 8;       // cannot be created, attributes unreadable
constexpr int DestinationIsDirectory = 9;   // also a drive's root
constexpr int DestinationReadOnly = 10;
constexpr int DestinationFailed = 11;  // any other failure to create or put in place
constexpr int DiskFull = 12;           // a write fell short; nothing of the copy stays
constexpr int BufferTooShort = 13;     // 64 characters or fewer; nothing was done
constexpr int Cancelled = 14;          // the progress call asked to stop; nothing stays
constexpr int DestinationTaken = 15;   // a move's new name was made meanwhile; nothing moved
}  // namespace copycode

// Told the bytes copied so far of the source's size before each block; false stops the
// copy (result 14).
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// A batch of this many copies waiting is flushed beside the copying of the next (each
// flush does little for fewer, and holds up the next copies' entries while it ends).
constexpr std::size_t FlushedBesideFrom = 512;

// A copy that is complete but not yet in place: it waits for the others of its batch.
struct WaitingCopy {
    PendingFile file;
    std::string destination;  // its DOS path
    std::string name;         // its host name in the destination's directory
    FileId directory;         // the directory it was written for
};

// What a copy holds open until it ends, kept by the caller so that a copy cut short by a
// DosError can be cleaned up by a second call.
struct CopyState {
    int source = -1;  // host descriptor of the source; -1 when not open
    // The source's and the destination's directories, held for the files of a batch (let go
    // after each copy when not batched, and by PlaceCopies).
    HeldDirectory sourceDirectory;
    HeldDirectory destinationDirectory;
    PendingFile target;  // the copy being written
    // Set by the caller of a run of many files: a copy that ends with 0 then waits here,
    // complete, for PlaceCopies, which flushes the whole batch at once.
    bool batched = false;
    std::vector<WaitingCopy> waiting;
    // While a batch grows on one file system, the copies made so far are flushed beside the
    // next: the first `flushedBeside` of those waiting are on disk, `flushing` runs for the
    // first `flushingCovers`, and `besideError` is the errno of such a flush that failed.
    std::size_t flushedBeside = 0;
    std::unique_ptr<BackgroundFlush> flushing;
    std::size_t flushingCovers = 0;
    int besideError = 0;
    FileId swept;  // the directory whose leftover temporaries were last removed
    // The devices of a source and a destination between which the kernel refused to
    // copy: the next copy between them reads blocks at once.
    std::pair<std::uint64_t, std::uint64_t> kernelRefused{~0ull, ~0ull};
};

// Copies `source` to `destination` (DOS paths of at most 64 characters) and sets `result`
// to a code above. The buffer must be longer than 64 characters; its contents are
// destroyed. The kernel copies where it can, else blocks of at least 128 KiB are read;
// only the data of a sparse source is copied, its holes stay holes. `result` = -1 on
// entry asks only for the clean-up (also of the copies waiting), answered with 0. The
// very same file under another name is refused (3) before anything is written. A
// destination name that no entry has yet takes the source's host name. The copy is put
// in place in the destination's directory as found beneath its drive's root at that
// moment: a directory that has left the drive meanwhile gives 6, and the copy is thrown
// away. Only a full disk (or a write that takes nothing) is 12: a write-protected disk
// raises DosError 70, any other fault of a write or of the flush 57, a drive that went
// away 71; the clean-up call then releases what was left. The first copy into a
// directory removes the temporaries that programs no longer running left there.
void CopyOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result,
                 const CopyProgress& progress = {});

// The same for a move: within one file system the source is renamed into place, with the
// same checks and the same result codes, and `renamed` is set; a new name that another
// made since the check is never replaced (15). Otherwise it is copied as above and
// `renamed` is cleared, and the caller deletes the source once the copy is in place.
void MoveOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result, bool& renamed,
                 const CopyProgress& progress = {});

// Puts the copies waiting in `state` into place, in their order, after one flush of their
// file system (one fdatasync for a single copy). `placed` is how many are in place now;
// the result is 0, or the code of the first that could not be placed, which is thrown
// away with those after it. Faults raise DosError as above, the copies still waiting.
int PlaceCopies(Dos& dos, CopyState& state, std::size_t& placed);

}  // namespace kelp
