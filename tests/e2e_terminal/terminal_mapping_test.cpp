// The pure parts of the curses terminal: glyphs, colours, keys and mouse reports.
#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <set>

#include "console/keys.h"
#include "platform/curses_terminal.h"

namespace kelp {
namespace {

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
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
        EXPECT_GE(glyph, U' ') << "byte " << code;
        EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << "byte " << code;
        if (code != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << "byte " << code;
        }
    }
}

TEST(Cp437Glyphs, TypedCharactersOutsideAsciiBecomeTheirCodeOrNothing) {
    const std::pair<char32_t, std::optional<std::uint8_t>> cases[] = {
        {U'\u00E9', 130}, {U'\u00FC', 129}, {U'\u00A3', 156}, {U'\u2550', 205}, {U'\u03B1', 224},
        {U'\u25A0', 254},
        {U'\u263A', std::nullopt},  // code 1: would arrive as Ctrl-A
        {U'\u2192', std::nullopt},  // code 26
        {U'\u00A0', std::nullopt},  // code 255: no key gives it
        {U'\u20AC', std::nullopt},  // not in the code page
    };
    for (const auto& [typed, code] : cases) EXPECT_EQ(UnicodeToCp437(typed), code) << std::hex << static_cast<unsigned>(typed);
    for (int code = 128; code < 255; ++code)
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code))), code);
}

TEST(Cp437Glyphs, WithoutUnicodeBoxesUseLineCharactersAndTheRestAscii) {
    const std::tuple<int, bool, char> cases[] = {
        {201, true, 'l'}, {187, true, 'k'}, {200, true, 'm'}, {188, true, 'j'}, {186, true, 'x'},
        {179, true, 'x'}, {205, true, 'q'}, {196, true, 'q'}, {185, true, 'u'}, {182, true, 'u'},
        {204, true, 't'}, {199, true, 't'}, {197, true, 'n'}, {194, true, 'w'}, {207, true, 'v'},
        {192, true, 'm'}, {195, true, 't'}, {218, true, 'l'}, {217, true, 'j'},
        {24, false, '^'}, {25, false, 'v'}, {26, false, '>'}, {27, false, '<'},
        {219, false, '#'}, {176, false, '#'}, {220, false, '#'},
        {0, false, ' '}, {'A', false, 'A'}, {130, false, 'e'}, {255, false, ' '},
    };
    for (const auto& [code, lineDrawing, character] : cases) {
        const AsciiGlyph glyph = Cp437ToAscii(static_cast<std::uint8_t>(code));
        EXPECT_EQ(glyph.lineDrawing, lineDrawing) << "byte " << code;
        EXPECT_EQ(glyph.character, character) << "byte " << code;
    }
    for (int code = 0; code < 256; ++code) {
        const AsciiGlyph glyph = Cp437ToAscii(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(glyph.character >= ' ' && glyph.character <= '~') << "byte " << code;
        EXPECT_EQ(glyph.lineDrawing, code >= 179 && code <= 218) << "byte " << code;
    }
}

TEST(TerminalColours, PcOrderMapsOntoTheTerminalsColours) {
    const int expected[16] = {COLOR_BLACK,     COLOR_BLUE,        COLOR_GREEN,     COLOR_CYAN,
                              COLOR_RED,       COLOR_MAGENTA,     COLOR_YELLOW,    COLOR_WHITE,
                              8 + COLOR_BLACK, 8 + COLOR_BLUE,    8 + COLOR_GREEN, 8 + COLOR_CYAN,
                              8 + COLOR_RED,   8 + COLOR_MAGENTA, 8 + COLOR_YELLOW, 8 + COLOR_WHITE};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TerminalColour(pc), expected[pc]) << "colour " << pc;
}

TEST(TerminalColours, BrightIsAColourOrBoldAndBit7Blinks) {
    struct Case {
        std::uint8_t attribute;
        int colours;
        CellStyle style;
    };
    const Case cases[] = {
        {0x1E, 16, {8 + COLOR_YELLOW, COLOR_BLUE, false, false}},   // yellow on blue
        {0x1E, 8, {COLOR_YELLOW, COLOR_BLUE, true, false}},
        {0x07, 16, {COLOR_WHITE, COLOR_BLACK, false, false}},
        {0x70, 16, {COLOR_BLACK, COLOR_WHITE, false, false}},       // the reversed highlight
        {0x9C, 16, {8 + COLOR_RED, COLOR_BLUE, false, true}},       // light red on blue, blinking
        {0xF4, 8, {COLOR_RED, COLOR_WHITE, false, true}},
        {0x06, 16, {COLOR_YELLOW, COLOR_BLACK, false, false}},      // brown
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleOf(c.attribute, c.colours), c.style) << std::hex << int(c.attribute) << " on " << std::dec << c.colours;
}

TEST(TerminalKeys, KeysOfTheTableGiveTheirKeyStrings) {
    struct Case {
        bool functionKey;
        int code;
        std::string key;
    };
    const Case cases[] = {
        {true, KEY_UP, keys::Up},         {true, KEY_DOWN, keys::Down},    {true, KEY_LEFT, keys::Left},
        {true, KEY_RIGHT, keys::Right},   {true, KEY_HOME, keys::Home},    {true, KEY_END, keys::End},
        {true, KEY_PPAGE, keys::PgUp},    {true, KEY_NPAGE, keys::PgDn},   {true, KEY_IC, keys::Ins},
        {true, KEY_DC, keys::Del},        {true, KEY_F(1), keys::F1},      {true, KEY_F(3), keys::F3},
        {true, KEY_F(4), keys::F4},       {true, KEY_F(5), keys::F5},      {true, KEY_F(50), keys::AltF2},
        {true, KEY_F(2), keys::extended(60)}, {true, KEY_F(10), keys::extended(68)},
        {true, KEY_BACKSPACE, keys::Backspace}, {true, KEY_ENTER, keys::Enter},
        {true, KEY_A1, keys::Home},       {true, KEY_C3, keys::PgDn},
        {false, 8, keys::Backspace},      {false, 127, keys::Backspace},
        {false, '\r', keys::Enter},       {false, '\n', keys::Enter},      {false, 9, keys::Tab},
        {false, 27, keys::Esc},           {false, '+', keys::Plus},        {false, 17, "\x11"},
        {false, 'a', "a"},                {false, 0xE9, "\x82"},           {false, 0x2591, "\xb0"},
        {false, 0, ""},                   {false, 0x263A, ""},             {false, 0xA0, ""},
        {false, 0x85, ""},                {true, KEY_HELP, ""},            {true, KEY_F(63), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyStringOf(c.functionKey, c.code), c.key) << (c.functionKey ? "key " : "char ") << c.code;
}

TEST(TerminalKeys, NoKeyGivesCharacter255) {
    for (int code = KEY_MIN; code <= KEY_MAX; ++code) EXPECT_NE(KeyStringOf(true, code), keys::Handled);
    for (int code = 0; code < 0x10000; ++code) ASSERT_NE(KeyStringOf(false, code), keys::Handled) << code;
}

TEST(TerminalKeys, EscArrivingWithF2IsAltF2) {
    struct Input {
        bool functionKey;
        int code;
    };
    struct Case {
        std::vector<Input> read;
        std::vector<std::string> keys;
    };
    const Input esc{false, 27}, f2{true, KEY_F(2)};
    const Case cases[] = {
        {{esc}, {keys::Esc}},
        {{esc, f2}, {keys::AltF2}},
        {{esc, esc, f2}, {keys::Esc, keys::AltF2}},
        {{esc, {true, KEY_UP}}, {keys::Esc, keys::Up}},
        {{f2, esc}, {keys::extended(60), keys::Esc}},
        {{esc, {false, 0}, f2}, {keys::Esc, keys::extended(60)}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        for (const Input& in : c.read) decoder.feed(in.functionKey, in.code);
        EXPECT_EQ(decoder.take(), c.keys);
        EXPECT_TRUE(decoder.take().empty());
    }
    KeyDecoder apart;  // read apart, they are two keys
    apart.feed(false, 27);
    EXPECT_EQ(apart.take(), std::vector<std::string>{keys::Esc});
    apart.feed(true, KEY_F(2));
    EXPECT_EQ(apart.take(), std::vector<std::string>{keys::extended(60)});
}

TEST(TerminalMouse, ReportsBecomeDriverEventsAtOneBasedCells) {
    struct Case {
        mmask_t state;
        int row, column;
        std::vector<MouseAction> actions;
    };
    const Case cases[] = {
        {BUTTON1_PRESSED, 12, 39, {{true, 0, 13, 40}}},
        {BUTTON1_RELEASED, 12, 39, {{false, 0, 13, 40}}},
        {BUTTON3_PRESSED, 0, 0, {{true, 1, 1, 1}}},
        {BUTTON2_RELEASED, 24, 79, {{false, 2, 25, 80}}},
        {BUTTON1_CLICKED, 3, 4, {{true, 0, 4, 5}, {false, 0, 4, 5}}},
        {BUTTON1_RELEASED | BUTTON3_PRESSED, 1, 1, {{true, 1, 2, 2}, {false, 0, 2, 2}}},
        {BUTTON1_PRESSED, 25, 0, {}},
        {BUTTON1_PRESSED, 0, 80, {}},
        {BUTTON1_PRESSED, -1, 0, {}},
        {BUTTON4_PRESSED, 5, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeMouse(c.state, c.row, c.column), c.actions) << std::hex << c.state << " at " << std::dec
                                                                    << c.row << "," << c.column;
}

}  // namespace
}  // namespace kelp
