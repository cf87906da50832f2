#pragma once
// Reading a batch file as the interpreter does: one line per opening, from a saved byte
// offset, so that a file replaced while one of its commands runs goes on at the same
// offset in its new form.
#include <cstdint>
#include <string>

namespace kelp {

enum class BatchRead { Line, End, Missing };

// Opens the file, reads the line that starts at `offset` (ended by CR LF or LF; Ctrl-Z
// ends the file), moves `offset` past it and closes the file. End when no line is left;
// Missing when the file cannot be opened.
BatchRead ReadBatchLine(const std::string& hostPath, std::uint64_t& offset, std::string& line);

}  // namespace kelp
