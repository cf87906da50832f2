#pragma once
// One key from the interpreter's input, for pause and the Y/N question.

namespace kelp {

constexpr int EndOfInput = -1;
constexpr int ControlCKey = 3;

// Waits for one key and returns its first byte (0-255), or EndOfInput. A terminal is
// read raw and without echo, and put back as it was afterwards (also when a hang-up or
// termination signal arrives during the wait); the rest of a key that sends several
// bytes is dropped. Anything else gives exactly one byte.
int ReadOneKey(int fd);

}  // namespace kelp
