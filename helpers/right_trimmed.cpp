#include "helpers/right_trimmed.h"

namespace kelp {

std::string RightTrimmed(std::string_view text) {
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));  // all blanks: npos + 1 = 0
}

}  // namespace kelp
