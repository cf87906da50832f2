#pragma once
// A text cut at a separator, without a string stream: the programs link no stream or
// locale code of the C++ library, which would add over half a megabyte to each one's
// resident memory.
#include <string_view>
#include <vector>

namespace kelp {

// The parts of `text` between `separator`s, in order, empty ones among them; a separator
// at the very end adds no empty part after it, and an empty text has none.
std::vector<std::string_view> TextParts(std::string_view text, char separator);

}  // namespace kelp
