#pragma once
// The redirections of a command line, as DOS took them: "> FILE" and ">> FILE" for the
// output, "< FILE" for the input, anywhere on the line but inside double quotes, blanks
// after the sign optional; double quotes around the file name delimit it.
#include <optional>
#include <string>

namespace kelp {

struct Redirection {
    std::optional<std::string> output;  // DOS path the output goes to
    bool append = false;                // ">>": added at the end instead of replacing
    std::optional<std::string> input;   // DOS path the input comes from
};

// The line without its redirections, which go into `redirection`.
std::string TakeRedirections(const std::string& line, Redirection& redirection);

}  // namespace kelp
