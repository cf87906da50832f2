/*
 * Small text helpers for splitting, trimming and comparing command words. Blanks are found through
 * the shared set Blanks, and results are new strings, so they stay valid after the text they came
 * from is gone.
 */
#include "shell/words.h"

#include <algorithm>
#include <cctype>

namespace kelp {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The cast matters: a negative char passed to isalpha is undefined behaviour.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    // Text of blanks alone has no first character to cut from, so it gives an empty string.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(Blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string TrimLeadingBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string ToUpper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::string ToLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return ToUpper(a) == ToUpper(b); }

bool HasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// Runs of blanks count as one separator, so no empty words arise: " a  b " gives a and b.
std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(Blanks, at)) != std::string_view::npos) {
        // The last word may have no blank after it; npos is then brought down to the text's size.
        const auto end = std::min(text.find_first_of(Blanks, at), text.size());
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace kelp
