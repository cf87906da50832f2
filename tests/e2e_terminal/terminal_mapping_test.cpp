// What the curses terminal maps: colours, the keys of curses' table and mouse reports in
// curses' own button bits.
#include <gtest/gtest.h>

// These two must stand before curses.h. The first keeps curses from defining its functions as
// macros, whose short names would otherwise rewrite the C++ code below it; the second makes its
// wide-character declarations visible.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/keys.h"
#include "platform/terminal/curses_terminal.h"

namespace kelp {
namespace {

// The PC has blue in bit 0 and red in bit 2, curses the reverse. PC 1 thus becomes COLOR_BLUE (4),
// PC 4 becomes COLOR_RED (1) and PC 6 COLOR_YELLOW (3). Bit 3 keeps its meaning: add 8.
TEST(TerminalColours, PcOrderMapsOntoTheTerminalsColours) {
    const int expected[16] = {
        COLOR_BLACK,     COLOR_BLUE,        COLOR_GREEN,      COLOR_CYAN,
        COLOR_RED,       COLOR_MAGENTA,     COLOR_YELLOW,     COLOR_WHITE,
        8 + COLOR_BLACK, 8 + COLOR_BLUE,    8 + COLOR_GREEN,  8 + COLOR_CYAN,
        8 + COLOR_RED,   8 + COLOR_MAGENTA, 8 + COLOR_YELLOW, 8 + COLOR_WHITE};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TerminalColour(pc), expected[pc]) << "colour " << pc;
}

TEST(TerminalColours, BrightIsAColourOrBoldAndBit7Blinks) {
    struct Case {
        std::uint8_t attribute;
        int colours;
        CellStyle style;
    };
    // Bits 0-3 of the attribute are the foreground, bits 4-6 the background, bit 7 blinks. 0x1E is
    // foreground 14: with 16 colours that is 8 + yellow, with 8 colours plain yellow and the bold
    // flag. 0xF4 has background 7, not 15, since bit 7 is no colour bit.
    const Case cases[] = {
        {0x1E, 16, {8 + COLOR_YELLOW, COLOR_BLUE, false, false}},  // yellow on blue
        {0x1E, 8, {COLOR_YELLOW, COLOR_BLUE, true, false}},
        {0x07, 16, {COLOR_WHITE, COLOR_BLACK, false, false}},
        {0x70, 16, {COLOR_BLACK, COLOR_WHITE, false, false}},  // the reversed highlight
        {0x9C, 16, {8 + COLOR_RED, COLOR_BLUE, false, true}},  // light red on blue, blinking
        {0xF4, 8, {COLOR_RED, COLOR_WHITE, false, true}},
        {0x06, 16, {COLOR_YELLOW, COLOR_BLACK, false, false}},  // brown
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleOf(c.attribute, c.colours), c.style)
            << std::hex << int(c.attribute) << " on " << std::dec << c.colours;
}

TEST(TerminalKeys, KeysOfTheTableGiveTheirKeyStrings) {
    struct Case {
        bool functionKey;
        int code;
        std::string key;
    };
    // The flag tells a code of curses' key table from a character. KEY_F(2) to KEY_F(10) give 58
    // plus their number, as in extended(60); KEY_F(50) is Alt-F2. KEY_A1 and KEY_C3 are corners of
    // the keypad. Characters arrive as Unicode and leave as one code page byte, so 0xE9 becomes
    // 0x82; those without a key string give an empty one.
    const Case cases[] = {
        {true, KEY_UP, keys::Up},
        {true, KEY_DOWN, keys::Down},
        {true, KEY_LEFT, keys::Left},
        {true, KEY_RIGHT, keys::Right},
        {true, KEY_HOME, keys::Home},
        {true, KEY_END, keys::End},
        {true, KEY_PPAGE, keys::PgUp},
        {true, KEY_NPAGE, keys::PgDn},
        {true, KEY_IC, keys::Ins},
        {true, KEY_DC, keys::Del},
        {true, KEY_F(1), keys::F1},
        {true, KEY_F(3), keys::F3},
        {true, KEY_F(4), keys::F4},
        {true, KEY_F(5), keys::F5},
        {true, KEY_F(50), keys::AltF2},
        {true, KEY_F(2), keys::extended(60)},
        {true, KEY_F(10), keys::extended(68)},
        {true, KEY_BACKSPACE, keys::Backspace},
        {true, KEY_ENTER, keys::Enter},
        {true, KEY_A1, keys::Home},
        {true, KEY_C3, keys::PgDn},
        {false, 8, keys::Backspace},
        {false, 127, keys::Backspace},
        {false, '\r', keys::Enter},
        {false, '\n', keys::Enter},
        {false, 9, keys::Tab},
        {false, 27, keys::Esc},
        {false, '+', keys::Plus},
        {false, 17, "\x11"},
        {false, 'a', "a"},
        {false, 0xE9, "\x82"},
        {false, 0x2591, "\xb0"},
        {false, 0, ""},
        {false, 0x263A, ""},
        {false, 0xA0, ""},
        {false, 0x85, ""},
        {true, KEY_HELP, ""},
        {true, KEY_F(63), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyStringOf(c.functionKey, c.code), c.key)
            << (c.functionKey ? "key " : "char ") << c.code;
}

TEST(TerminalMouse, ReportsBecomeDriverEventsAtOneBasedCells) {
    struct Case {
        mmask_t state;
        int row, column;
        std::vector<MouseAction> actions;
    };
    // Cells go from 0-based to 1-based, and button 3 becomes 1 while button 2 becomes 2. A click
    // becomes a press and a release. When one report holds both, the press comes first. Cells
    // outside 25 rows of 80 columns, and button 4, give no action.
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
        EXPECT_EQ(DecodeMouse(c.state, c.row, c.column), c.actions)
            << std::hex << c.state << " at " << std::dec << c.row << "," << c.column;
}

}  // namespace
}  // namespace kelp
