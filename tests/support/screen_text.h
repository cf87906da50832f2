#pragma once
// Reading the screen at the 1-based rows and columns that the programs' screens are
// described in.
#include <cstdint>
#include <string>

#include "platform/screen.h"
#include "platform/terminal/cp437.h"

namespace kelp {

inline std::string TextAt(const Screen& screen, int row, int column, int length) {
    return screen.text(row - 1, column - 1, length);
}
inline std::uint8_t AttributeAt(const Screen& screen, int row, int column) {
    return screen.at(row - 1, column - 1).attribute;
}

// A rectangle of `height` rows from (row, column), `width` cells wide, as the screen shows
// it: each cell's code page 437 glyph in UTF-8, each row begun with a newline, so that it
// compares with a raw string picture that starts on the line after its opening quote.
inline std::string PictureAt(const Screen& screen, int row, int column, int width, int height) {
    std::string picture;
    for (int r = row; r < row + height; ++r) {
        picture += '\n';
        for (const char byte : TextAt(screen, r, column, width)) {
            const char32_t c = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
            if (c < 0x80) {
                picture += static_cast<char>(c);
            } else if (c < 0x800) {
                picture += static_cast<char>(0xC0 | (c >> 6));
                picture += static_cast<char>(0x80 | (c & 0x3F));
            } else {  // the code page's glyphs all lie below U+10000
                picture += static_cast<char>(0xE0 | (c >> 12));
                picture += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                picture += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    return picture;
}

}  // namespace kelp
