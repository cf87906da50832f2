#pragma once
// Copies one file into a temporary file beside the destination, which replaces the
// destination only when the copy is complete and on disk; the copy keeps the source's
// modification time and permission bits.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/dos.h"

namespace kelp {

// Result codes.
namespace copycode {
constexpr int CleanUp = -1;  // on entry: close and remove what a cut-off copy left
constexpr int Copied = 0;
constexpr int SourcePathNotFound = 1;  // also a source name of more than 64 characters
constexpr int SourceNotFound = 2;
constexpr int SameFile = 3;                 // both names are one file; nothing was opened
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
}  // namespace copycode

// Told the bytes copied so far of the source's size before each block; false stops the
// copy (result 14).
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// What a copy holds open until it ends, kept by the caller so that a copy cut short by a
// DosError can be cleaned up by a second call.
struct CopyState {
    int source = -1;        // host descriptor of the source; -1 when not open
    int target = -1;        // host descriptor of the temporary copy; -1 when not open
    int directory = -1;     // host descriptor of the destination's directory, or -1
    std::string temporary;  // name of the temporary copy in it; empty when there is none
};

// Copies `source` to `destination` (DOS paths of at most 64 characters) and sets `result`
// to a code above. The buffer must be longer than 64 characters; its contents are
// destroyed. The kernel copies where it can, else blocks of at least a MiB are read.
// `result` = -1 on entry asks only for the clean-up, answered with 0. The very same file
// under another name is refused (3) before anything is opened. A destination name that
// no entry has yet takes the source's host name. Only a full disk (or a write that takes
// nothing) is 12: a write-protected disk raises DosError 70, any other fault of a write
// or of the flush 57, a drive that went away 71; the clean-up call then releases what
// was left.
void CopyOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result,
                 const CopyProgress& progress = {});

// The same for a move: within one file system the source is renamed into place, with the
// same checks and the same result codes, and `renamed` is set; otherwise it is copied as
// above and `renamed` is cleared, and the caller deletes the source after the copy.
void MoveOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result,
                 bool& renamed, const CopyProgress& progress = {});

}  // namespace kelp
