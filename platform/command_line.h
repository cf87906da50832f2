#pragma once
// The two options every Linux program answers, --help and --version, taken before a program
// touches the terminal or a file. Only the first argument counts, so that kelpshell's own
// arguments (`/c echo --help`) stay its own; any other argument is left to the program.
#include <cstdio>
#include <optional>
#include <string_view>

namespace kelp {

struct ProgramUsage {
    std::string_view name;      // "kelpfind"
    std::string_view synopsis;  // the arguments after the name: "[--help | --version]"
    std::string_view purpose;   // what the program does, one or two lines ending in '\n'
};

// The suite's version, set in one place of the build.
std::string_view SuiteVersion();

// When arguments[1] is --help or --version, writes the answer to `out` and returns the exit
// status (0, or 1 when the answer could not be written); otherwise returns nothing.
std::optional<int> AnswerInformationOption(int argc, const char* const* argv,
                                           const ProgramUsage& usage, std::FILE* out = stdout);

}  // namespace kelp
