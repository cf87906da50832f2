#pragma once
// Reading the screen at the 1-based rows and columns that the programs' screens are
// described in.
#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace kelp {

inline std::string TextAt(const Screen& screen, int row, int column, int length) {
    return screen.text(row - 1, column - 1, length);
}
inline std::uint8_t AttributeAt(const Screen& screen, int row, int column) {
    return screen.at(row - 1, column - 1).attribute;
}

}  // namespace kelp
