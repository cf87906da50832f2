/*
 * Splits text into views of the caller's characters, which must outlive the result.
 */
#include "platform/text_parts.h"

namespace kelp {

std::vector<std::string_view> TextParts(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        // "a;b;" leaves nothing here after "b".
        text.remove_prefix(end + 1);
    }
    return parts;
}

}  // namespace kelp
