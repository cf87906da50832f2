#pragma once
// Small text helpers of the interpreter's line parsing.
#include <string>
#include <string_view>
#include <vector>

namespace kelp {

constexpr std::string_view Blanks = " \t";

bool IsBlank(char c);   // a blank or a tab
bool IsLetter(char c);  // an ASCII letter
std::string TrimBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Whether a name holds a wildcard, * or ?.
bool HasWildcard(std::string_view name);
// The words of a text, separated by runs of blanks and tabs.
std::vector<std::string> SplitBlanks(std::string_view text);

}  // namespace kelp
