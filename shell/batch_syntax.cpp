/*
 * Turns one batch line into the pieces the interpreter acts on, with left-to-right scans that keep
 * no state between calls. Percent signs are expanded inside double quotes as well as outside. The
 * split at pipe signs and the test for host shell syntax share one quote tracker, so they agree on
 * which characters are protected. Both splitting functions leave the quotes in the text, while the
 * first word loses them.
 */
#include "shell/batch_syntax.h"

#include <cctype>

#include "shell/words.h"

namespace kelp {

namespace {

constexpr std::string_view ParameterDelimiters = " \t,;=";
constexpr std::string_view HostOnly = "'`&;";
// Characters that the host shell takes literally in a word.
constexpr std::string_view HostPlain = "._-+@%:,/=";

bool IsVariableNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct SetVariableText {
    std::string value;
    std::size_t end = 0;  // just past the closing percent sign
};

// The variable %NAME% names from `at` when it is set, whatever characters its name holds
// (only an equals sign can be in none).
std::optional<SetVariableText> SetName(std::string_view line, std::size_t at,
                                       const VariableLookup& lookup) {
    // For %A-B% at 0 the closing sign is at 4, the name is A-B and the end is 5. Two percent signs
    // in a row enclose no name and give nothing.
    const auto close = line.find('%', at + 1);
    if (close == std::string_view::npos || close == at + 1) return std::nullopt;
    const std::string_view name = line.substr(at + 1, close - at - 1);
    if (name.find('=') != std::string_view::npos) return std::nullopt;
    auto value = lookup(name);
    if (!value) return std::nullopt;
    return SetVariableText{std::move(*value), close + 1};
}

// Calls `visit` for each character with whether it stands inside double quotes.
template <typename Visit>
void ForEachQuoted(std::string_view text, Visit visit) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        // The opening and the closing quote both count as quoted, and a quote that is left open
        // protects the rest of the line.
        visit(i, quoted || text[i] == '"');
    }
}

}  // namespace

std::string ExpandBatchLine(std::string_view line, const std::vector<std::string>& parameters,
                            const VariableLookup& lookup) {
    std::string expanded;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '%' || i + 1 == line.size()) {
            // Expanded text goes straight to the result and is not scanned again, so a percent
            // sign inside a value stays as it is.
            expanded += line[i++];
            continue;
        }
        const char next = line[i + 1];
        if (next == '%') {
            expanded += '%';
            i += 2;
        } else if (IsDigit(next)) {
            // Digits are tried before names, so %1ABC% gives parameter 1 followed by ABC%.
            const auto index = static_cast<std::size_t>(next - '0');
            if (index < parameters.size()) expanded += parameters[index];
            i += 2;
        } else if (const auto set = SetName(line, i, lookup)) {
            expanded += set->value;
            i = set->end;
        } else {
            // Only an unset name gets here. In +%Y-%m the scan stops at the hyphen rather than at
            // a percent sign, so the sign is kept; %NONE% vanishes.
            std::size_t end = i + 1;
            while (end < line.size() && IsVariableNameChar(line[end])) ++end;
            if (end > i + 1 && end < line.size() && line[end] == '%') {
                expanded += lookup(line.substr(i + 1, end - i - 1)).value_or("");
                i = end + 1;
            } else {
                expanded += line[i++];
            }
        }
    }
    return expanded;
}

std::vector<std::string> SplitParameters(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : text) {
        if (!quoted && ParameterDelimiters.find(c) != std::string_view::npos) {
            // A run of delimiters adds no empty words (a,,b gives two), but a bare pair of quotes
            // is a word.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '"') quoted = !quoted;
        word += c;
        inWord = true;
    }
    if (inWord) words.push_back(word);
    return words;
}

std::vector<std::string> SplitPipeline(std::string_view line) {
    // Starting with one command means that an empty line gives one empty command, and a pipe sign
    // at the end adds an empty one.
    std::vector<std::string> commands(1);
    ForEachQuoted(line, [&](std::size_t i, bool quoted) {
        if (line[i] == '|' && !quoted) {
            commands.emplace_back();
        } else {
            commands.back() += line[i];
        }
    });
    return commands;
}

bool NeedsHostShell(std::string_view line) {
    bool needs = false;
    ForEachQuoted(line, [&](std::size_t i, bool quoted) {
        if (quoted) return;
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        const bool sign = c == '<' || c == '>';
        // A digit is a descriptor number only when it is a word of its own: 2>x and dir 2>x count,
        // a2>x does not.
        const bool numbered = sign && i > 0 && IsDigit(line[i - 1]) &&
                              (i == 1 || line[i - 2] == ' ' || line[i - 2] == '\t');
        needs = needs || HostOnly.find(c) != std::string_view::npos || (c == '$' && next == '(') ||
                (c == '|' && next == '|') ||
                (c == '\\' && (next == '<' || next == '>' || next == '|')) || numbered ||
                (sign && (next == '<' || next == '&' || next == '(' || next == '|')) ||
                (c == '<' && next == '>');
    });
    return needs;
}

std::string QuotedForHostShell(std::string_view name) {
    // A tilde is literal but at the start of a word or after : or =, so an alias
    // (LONGNA~1.TXT) stays bare.
    const auto tildeLiteral = [&](std::size_t at) {
        return name[at] == '~' && at > 0 && name[at - 1] != ':' && name[at - 1] != '=';
    };
    bool plain = true;
    for (std::size_t at = 0; at < name.size(); ++at)
        plain = plain && (std::isalnum(static_cast<unsigned char>(name[at])) != 0 ||
                          HostPlain.find(name[at]) != std::string_view::npos || tildeLiteral(at));
    // An empty name passes the character test but must be quoted, or the word would disappear from
    // the command line.
    if (plain && !name.empty()) return std::string(name);
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
    // and opens them again: a'b becomes 'a'\''b'.
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

FirstWord TakeFirstWord(std::string_view line) {
    FirstWord first;
    std::size_t i = line.find_first_not_of(Blanks);
    bool quoted = false;
    for (; i != std::string_view::npos && i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (c == ' ' || c == '\t')) break;
        first.word += c;
    }
    // The end is an offset in the line with its quotes: "a b"c d gives the word a bc and end 6. A
    // blank line gives an empty word and its full length.
    first.end = i == std::string_view::npos ? line.size() : i;
    return first;
}

}  // namespace kelp
