#pragma once
// Reading a batch file as the interpreter does: one line per opening, from a saved byte
// offset, so that a file replaced while one of its commands runs goes on at the same
// offset in its new form.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host_calls.h"

namespace kelp {

// The longest batch line taken (DOS took 127 bytes; longer lines are kept working).
constexpr std::size_t MaxBatchLine = 8192;

enum class BatchRead { Line, End, Missing, TooLong };

// The batch file as it was last opened: its descriptor and what its path showed then.
struct HeldBatchFile {
    UniqueFd file;
    struct stat seen {};
};

// Where a batch file is: its host path and the host directory it must stay beneath (the
// root of its drive). Copies share the file held.
struct BatchSource {
    std::string root;
    std::string hostPath;
    std::shared_ptr<HeldBatchFile> held = std::make_shared<HeldBatchFile>();
};

// Reads the line that starts at `offset` (ended by CR LF or LF; Ctrl-Z ends the file) and
// moves `offset` past it. The file is opened again (only a regular file beneath its root,
// never blocking) unless its path still shows the file held, with the same size and time,
// so a file replaced since the last line is read in its new form. End when no line is
// left; Missing when the file cannot be opened as a batch file; TooLong for a line of more
// than MaxBatchLine bytes.
BatchRead ReadBatchLine(const BatchSource& source, std::uint64_t& offset, std::string& line);

}  // namespace kelp
