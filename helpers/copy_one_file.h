#pragma once
// Copies one file through a caller's buffer into a temporary file beside the destination,
// which replaces the destination only when the copy is complete and on disk; the copy
// keeps the source's modification time and permission bits.
#include <string>

#include "platform/dos.h"

namespace kelp {

// Result codes.
namespace copycode {
constexpr int CleanUp = -1;  // on entry: close and remove what a cut-off copy left
constexpr int Copied = 0;
constexpr int SourcePathNotFound = 1;  // also a source name of more than 64 characters
constexpr int SourceNotFound = 2;
constexpr int SourceIsDirectory = 4;        // also a drive's root, or attributes unreadable
constexpr int SourceFailed = 5;             // any other failure to open or read; the same file
constexpr int DestinationPathNotFound = 6;  // also a destination name of more than 64
constexpr int DestinationNotFound = 7;      // the create answered file not found (bad name)
constexpr int DestinationRefused = 8;       // cannot be created, attributes unreadable
constexpr int DestinationIsDirectory = 9;   // also a drive's root
constexpr int DestinationReadOnly = 10;
constexpr int DestinationFailed = 11;  // any other failure to create or put in place
constexpr int DiskFull = 12;           // a write fell short; nothing of the copy stays
constexpr int BufferTooShort = 13;     // 64 characters or fewer; nothing was done
}  // namespace copycode

// What a copy holds open until it ends, kept by the caller so that a copy cut short by a
// DosError can be cleaned up by a second call.
struct CopyState {
    int source = -1;        // host descriptor of the source; -1 when not open
    int target = -1;        // host descriptor of the temporary copy; -1 when not open
    int directory = -1;     // host descriptor of the destination's directory, or -1
    std::string temporary;  // name of the temporary copy in it; empty when there is none
};

// Copies `source` to `destination` (DOS paths of at most 64 characters), reading
// buffer.size() bytes at a time (more than 64; the contents are destroyed), and sets
// `result` to a code above. `result` = -1 on entry asks only for the clean-up, answered
// with 0. The very same file under another name is refused (5) before anything is opened.
// A destination name that no entry has yet takes the source's host name. A DosError of
// a drive fault passes through; the clean-up call then releases what was left.
void CopyOneFile(Dos& dos, CopyState& state, const std::string& source,
                 const std::string& destination, std::string& buffer, int& result);

}  // namespace kelp
