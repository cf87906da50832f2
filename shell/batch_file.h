#pragma once
// Reading a batch file as the interpreter does: one line per opening, from a saved byte
// offset, so that a file replaced while one of its commands runs goes on at the same
// offset in its new form.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelp {

// The longest batch line taken (DOS took 127 bytes; longer lines are kept working).
constexpr std::size_t MaxBatchLine = 8192;

enum class BatchRead { Line, End, Missing, TooLong };

// Where a batch file is: its host path and the host directory it must stay beneath (the
// root of its drive).
struct BatchSource {
    std::string root;
    std::string hostPath;
};

// Opens the file (only a regular file beneath its root, never blocking), reads the line
// that starts at `offset` (ended by CR LF or LF; Ctrl-Z ends the file), moves `offset`
// past it and closes the file. End when no line is left; Missing when the file cannot be
// opened as a batch file; TooLong for a line of more than MaxBatchLine bytes.
BatchRead ReadBatchLine(const BatchSource& source, std::uint64_t& offset, std::string& line);

}  // namespace kelp
