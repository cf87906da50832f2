// Code page 437: the glyph of every byte, the code of a typed character, the stand-ins of
// a terminal without Unicode.
#include <gtest/gtest.h>

#include <set>

#include "platform/terminal/cp437.h"

namespace kelp {
namespace {

// Checks the tables that turn code page 437 bytes into Unicode glyphs, typed characters back into
// bytes, and bytes into something to draw on a terminal without Unicode. Sample values pin single
// entries, and loops over the byte range then check rules that must hold for the tables as a
// whole. A change to one entry can therefore fail a sample, a rule or both.
TEST(Cp437Glyphs, BytesShowTheirCodePageGlyphs) {
    const std::pair<int, char32_t> cases[] = {
        {0, U' '},        {1, U'\u263A'},   {7, U'\u2022'},   {10, U'\u25D9'},  {13, U'\u266A'},
        {24, U'\u2191'},  {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'},  {31, U'\u25BC'},
        {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'},
        {155, U'\u00A2'}, {158, U'\u20A7'}, {176, U'\u2591'}, {179, U'\u2502'}, {182, U'\u2562'},
        {185, U'\u2563'}, {186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {192, U'\u2514'},
        {194, U'\u252C'}, {195, U'\u251C'}, {196, U'\u2500'}, {197, U'\u253C'}, {199, U'\u255F'},
        {200, U'\u255A'}, {201, U'\u2554'}, {204, U'\u2560'}, {205, U'\u2550'}, {207, U'\u2567'},
        {218, U'\u250C'}, {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {230, U'\u00B5'},
        {249, U'\u2219'}, {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const auto& [code, glyph] : cases)
        EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(code)), glyph) << "byte " << code;
}

TEST(Cp437Glyphs, NoByteReachesTheTerminalAsAControlAndEachHasItsOwnGlyph) {
    // Holds the glyphs met so far; insert reports false in second when one comes up again.
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_GE(glyph, U' ') << "byte " << code;
        // 0x7F to 0x9F are DEL and the C1 controls, which a terminal may act on instead of
        // drawing. Byte 255 gives 0xA0, just past them.
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "byte " << code;
        // Byte 0 shows as a blank, the same glyph as byte 32, so it is left out of the check for
        // duplicates.
        if (code != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << "byte " << code;
        }
    }
}

TEST(Cp437Glyphs, TypedCharactersOutsideAsciiBecomeTheirCodeOrNothing) {
    // An empty result means that the character gives no key. Having a glyph in the code page is
    // not enough: codes 1 and 26 would be taken for control keys.
    const std::pair<char32_t, std::optional<std::uint8_t>> cases[] =
        {
            {U'\u00E9', 130},          {U'\u00FC', 129}, {U'\u00A3', 156},
            {U'\u2550', 205},          {U'\u03B1', 224}, {U'\u25A0', 254},
            {U'\u263A', std::nullopt},  // code 1: would arrive as Ctrl-A
            {U'\u2192', std::nullopt},  // code 26
            {U'\u00A0', std::nullopt},  // code 255: no key gives it
            {U'\u20AC', std::nullopt},  // not in the code page
        };
    for (const auto& [typed, code] : cases)
        EXPECT_EQ(UnicodeToCp437(typed), code) << std::hex << static_cast<unsigned>(typed);
    // Each code from 128 to 254 must survive the way to Unicode and back. The loop stops before
    // 255, which by the case above gives nothing.
    for (int code = 128; code < 255; ++code)
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
}

TEST(Cp437Glyphs, WithoutUnicodeBoxesUseLineCharactersAndTheRestAscii) {
    // The letters are those of the VT100 line-drawing set, where l, k, m and j are corners, x and
    // q lines. It has no double lines, so 201 and 218 both become l.
    const std::tuple<int, bool, char> cases[] = {
        {201, true, 'l'},  {187, true, 'k'},  {200, true, 'm'}, {188, true, 'j'},
        {186, true, 'x'},  {179, true, 'x'},  {205, true, 'q'}, {196, true, 'q'},
        {185, true, 'u'},  {182, true, 'u'},  {204, true, 't'}, {199, true, 't'},
        {197, true, 'n'},  {194, true, 'w'},  {207, true, 'v'}, {192, true, 'm'},
        {195, true, 't'},  {218, true, 'l'},  {217, true, 'j'}, {24, false, '^'},
        {25, false, 'v'},  {26, false, '>'},  {27, false, '<'}, {219, false, '#'},
        {176, false, '#'}, {220, false, '#'}, {0, false, ' '},  {'A', false, 'A'},
        {130, false, 'e'}, {255, false, ' '},
    };
    for (const auto& [code, lineDrawing, character] : cases) {
        const AsciiGlyph glyph = Cp437ToAscii(static_cast<std::uint8_t>(code));
        EXPECT_EQ(glyph.lineDrawing, lineDrawing) << "byte " << code;
        EXPECT_EQ(glyph.character, character) << "byte " << code;
    }
    for (int code = 0; code < 256; ++code) {
        const AsciiGlyph glyph = Cp437ToAscii(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(glyph.character >= ' ' && glyph.character <= '~') << "byte " << code;
        // The line-drawing bytes are exactly 179 to 218; the solid block at 219 is already a plain
        // '#'.
        EXPECT_EQ(glyph.lineDrawing, code >= 179 && code <= 218) << "byte " << code;
    }
}

TEST(Cp437Glyphs, LinesInAsciiAreBarsDashesAndCorners) {
    // Takes the letters from the line-drawing set, not bytes, for a terminal that cannot draw
    // lines: x becomes a bar, q a dash, and corners, crossings and tees a plus.
    const std::pair<char, char> cases[] = {{'x', '|'}, {'q', '-'}, {'l', '+'},
                                           {'k', '+'}, {'n', '+'}, {'t', '+'}};
    for (const auto& [letter, ascii] : cases) EXPECT_EQ(LineDrawingAscii(letter), ascii) << letter;
}

}  // namespace
}  // namespace kelp
