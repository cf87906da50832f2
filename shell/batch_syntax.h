#pragma once
// The batch language's text rules: %-expansion, parameters, pipes, and which lines hold
// syntax of the host shell that only it can run. Double quotes protect what they hold
// from being read as a pipe or a redirection.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

// A variable's value by name, or nothing when it is not set.
using VariableLookup = std::function<std::optional<std::string>(std::string_view)>;

// A batch line with %0-%9 replaced by `parameters` (missing ones by nothing), %% by one
// percent sign and %NAME% by the variable's value: any name that is set, whatever its
// characters; a name of letters, digits and _ that is not set by nothing. A percent sign
// that starts none of these, such as those of a host command's +%Y-%m-%d, is kept.
std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& parameters,
                            const VariableLookup& lookup);

// The parameters of a batch file's command line: words separated by blanks, tabs, commas,
// semicolons and equals signs, a double-quoted stretch kept whole with its quotes.
std::vector<std::string> SplitParameters(std::string_view text);

// The commands of a line between its pipe signs.
std::vector<std::string> SplitPipeline(std::string_view line);

// Whether a line holds what only the host shell can run: quotes of its own, command
// substitution, lists, background jobs or its forms of redirection (2>, >&, <<).
bool NeedsHostShell(std::string_view line);

// A name as one word of a host command line that the host shell takes literally: quoted
// unless it holds only letters, digits and . _ - + @ % : , / = (and ~ but at its start or after :
// or =).
std::string QuotedForHostShell(std::string_view name);

// The first word of a line and where it ends; double quotes group blanks into it and are
// taken off.
struct FirstWord {
    std::string word;
    std::size_t end = 0;
};
FirstWord TakeFirstWord(std::string_view line);

}  // namespace kelp
