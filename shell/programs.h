#pragma once
// Finding and starting the programs that command lines name.
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace kelp {

// The host's shell, which runs the command lines that name no program of their own.
constexpr const char* HostShell = "/bin/sh";

// Where a child runs: the interpreter's input and output as its standard input and
// output, in a host directory (empty: the interpreter's own).
struct ChildPlace {
    int input = 0;
    int output = 1;
    std::string directory;
};

// Starts a program in the foreground and waits for it. The interpreter ignores SIGINT and
// SIGQUIT meanwhile; the child has them back at their defaults. A file that is no
// executable format of the host runs as a /bin/sh script. Returns the wait status, or
// nothing when the program could not be started.
std::optional<int> RunChild(const std::vector<std::string>& arguments, const ChildPlace& place);

struct ProgramFile {
    std::string hostPath;
    bool batch = false;
};

// The program or batch file that a command word names, with or without a .exe, .com or
// .bat ending: first as a DOS path (the current directory, or the path the word gives),
// then in `ownDirectory` (a word without a path), then on the host PATH (a word without a
// path whose ending only says that it is a program). A program of `ownDirectory` that the
// host PATH gives under the very spelling of the word is not taken: the line is then one
// for the host shell, as when it is typed there.
std::optional<ProgramFile> FindProgram(Dos& dos, const std::string& word,
                                       const std::string& ownDirectory);

// Whether the word is one whose lookup the host shell can be asked about without
// expanding anything, and whether that shell, started in `directory`, then knows it
// (built-in, keyword or PATH).
bool IsPlainWord(const std::string& word);
bool HostShellFinds(const std::string& word, const std::string& directory);

}  // namespace kelp
