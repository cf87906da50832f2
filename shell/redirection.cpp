#include "shell/redirection.h"

#include <string_view>

namespace kelp {

namespace {
constexpr std::string_view TargetEnd = " \t<>|";
}

std::string TakeRedirections(const std::string& line, Redirection& redirection) {
    std::string plain;
    std::size_t i = 0;
    bool quoted = false;
    while (i < line.size()) {
        const char sign = line[i];
        if (sign == '"') quoted = !quoted;
        if (quoted || (sign != '>' && sign != '<')) {
            plain += sign;
            ++i;
            continue;
        }
        std::size_t at = i + 1;
        const bool append = sign == '>' && at < line.size() && line[at] == '>';
        if (append) ++at;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        // Double quotes delimit the name, blanks and signs inside them included, and are
        // no part of it.
        std::string target;
        std::size_t end = at;
        for (bool inQuotes = false; end < line.size(); ++end) {
            if (line[end] == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && TargetEnd.find(line[end]) != std::string_view::npos) {
                break;
            } else {
                target += line[end];
            }
        }
        if (target.empty()) {  // a sign without a file name stays part of the line
            plain += sign;
            ++i;
            continue;
        }
        if (sign == '>') {
            redirection.output = std::move(target);
            redirection.append = append;
        } else {
            redirection.input = std::move(target);
        }
        i = end;
    }
    // Blanks left where a redirection stood at the end of the line go too.
    if (redirection.output || redirection.input)
        while (!plain.empty() && (plain.back() == ' ' || plain.back() == '\t')) plain.pop_back();
    return plain;
}

}  // namespace kelp
