#pragma once
// Code page 437, the PC's character set: the glyph of each byte in Unicode, the byte of a
// typed character, and plain stand-ins for terminals that cannot show Unicode.
#include <cstdint>
#include <optional>

namespace kelp {

// The Unicode code point of a code page 437 byte (graphic forms for 1-31 and 127; 0 is a
// blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// The code page 437 byte of a typed character outside ASCII, where it has one among the
// codes 128-254 (codes below 128 would arrive as controls, 255 means "no key").
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// How a byte is shown where the terminal cannot show Unicode: a curses line-drawing
// character (ACS code letter such as 'q' for a horizontal line) or a plain ASCII character.
struct AsciiGlyph {
    bool lineDrawing;
    char character;
};
AsciiGlyph Cp437ToAscii(std::uint8_t code);

// The ASCII form of a line-drawing letter of Cp437ToAscii: '|', '-' or '+' for a corner
// or a crossing.
char LineDrawingAscii(char letter);

}  // namespace kelp
