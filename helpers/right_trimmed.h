#pragma once
// The text without its trailing blanks (' ' only: tabs and character 0 stay, as the
// listing records end in one); leading blanks stay.
#include <string>
#include <string_view>

namespace kelp {

std::string RightTrimmed(std::string_view text);

}  // namespace kelp
