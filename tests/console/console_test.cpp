/*
 * Checks the console's printing, scrolling, colours, cursor, error numbers and key reading on a
 * machine with a scripted terminal. The tests act through console calls and then read cells,
 * attributes and the cursor back from the screen that the console shares with the machine. Console
 * rows and columns count from 1, those of the screen from 0, so console row 25 is screen row 24.
 * StartConsole gives a test its known start: a blank screen, colours 7 on 0 and the cursor at row
 * 1, column 1.
 */
#include <climits>
#include <functional>

#include "console_fixture.h"

namespace kelp {
namespace {

// One printing and its expected result, with every position counted from 1 as the console does.
// The name also becomes part of the test's name, so it must be unique and made of letters and
// digits only.
struct PrintCase {
    const char* name;
    int row, column;  // where the text is printed
    std::string text;
    bool lineEnd;
    int firstRow, firstColumn;  // where its first character lands
    int cursorRow, cursorColumn;
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

class PrintAndWrap : public ConsoleTest, public ::testing::WithParamInterface<PrintCase> {};

// Only the part of the text on its first row is compared; the cursor position vouches for the
// length of the rest. An empty text has no first character, so its firstRow and firstColumn go
// unused.
TEST_P(PrintAndWrap, PlacesTheTextAndTheCursor) {
    const PrintCase& c = GetParam();
    console.StartConsole();
    console.SetCursor(c.row, c.column);
    console.PrintText(c.text, c.lineEnd);
    if (!c.text.empty()) {
        // Cells from the first column to the row's end: 81 - 75 = 6 from column 75, and 80 from
        // column 1.
        const std::size_t inRow = std::min<std::size_t>(c.text.size(), 81 - c.firstColumn);
        EXPECT_EQ(screen().text(c.firstRow - 1, c.firstColumn - 1, static_cast<int>(inRow)),
                  c.text.substr(0, inRow));
    }
    EXPECT_EQ(console.CursorRow(), c.cursorRow);
    EXPECT_EQ(console.CursorColumn(), c.cursorColumn);
}

// A text that does not fit in the rest of its row moves to the next row whole: from column 75, six
// characters fit and seven do not. From column 1 there is nothing to gain by moving, so 85
// characters fill row 3 and leave five on row 4, with the cursor in column 6. After a text that
// ends in column 80 the cursor already reports the next row, or row 24 when the text was on row
// 25.
INSTANTIATE_TEST_SUITE_P(
    Console, PrintAndWrap,
    ::testing::Values(
        PrintCase{"FullRowWithLineEndMovesDownOnce", 1, 1, std::string(80, 'a'), true, 1, 1, 2, 1},
        PrintCase{"TooLongForTheRestStartsOnTheNextRow", 5, 75, "0123456789", false, 6, 1, 6, 11},
        PrintCase{"OneTooManyStartsOnTheNextRow", 5, 75, "0123456", false, 6, 1, 6, 8},
        PrintCase{"ExactFitLeavesTheWrapPending", 5, 75, "012345", false, 5, 75, 6, 1},
        PrintCase{"LastCellOfRow25IsPendingOnRow24", 25, 80, "x", false, 25, 80, 24, 1},
        PrintCase{"LongTextFromColumn1WrapsWithoutLineEnd", 3, 1, std::string(85, 'b'), false, 3, 1,
                  4, 6},
        PrintCase{"EmptyTextWithLineEndOnlyEndsTheLine", 5, 75, "", true, 5, 75, 6, 1},
        PrintCase{"EmptyTextChangesNothing", 7, 40, "", false, 7, 40, 7, 40}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Filling column 80 only marks a move to the next row. The next text or the line end carries it
// out once, so no empty row appears between the two.
TEST_F(ConsoleTest, PendingWrapMovesDownOnceForTheNextTextOrLineEnd) {
    console.StartConsole();
    console.SetCursor(5, 79);
    console.PrintText("ab");
    console.PrintText("c");
    EXPECT_EQ(screen().text(5, 0, 1), "c");
    EXPECT_EQ(screen().text(6, 0, 1), " ");

    // The line end uses up the pending move from row 10, so "d" lands on row 11 and not on row 12.
    console.SetCursor(10, 79);
    console.PrintText("ab", true);
    console.PrintText("d");
    EXPECT_EQ(screen().text(10, 0, 2), "d ");
}

// Scrolling at once would have moved "row 24" up to row 23, so its staying in place shows that the
// wrap is still pending.
TEST_F(ConsoleTest, LastCellOfTheScreenIsWrittenWithoutScrolling) {
    console.StartConsole();
    console.SetCursor(24, 1);
    console.PrintText("row 24");
    console.SetCursor(25, 80);
    console.PrintText("z");
    EXPECT_EQ(screen().text(23, 0, 6), "row 24");
    EXPECT_EQ(screen().text(24, 79, 1), "z");
}

// Row 25 stays out of the scrolling: "row 2" moves to the top, "row 24" to row 23, and row 24
// becomes blank.
TEST_F(ConsoleTest, EndingALineOnRow24Or25ScrollsRows1To24Only) {
    for (int fromRow : {24, 25}) {
        console.StartConsole();
        for (int row = 1; row <= 25; ++row) {
            console.SetCursor(row, 1);
            console.PrintText("row " + std::to_string(row));
        }
        // Colours other than those of the printed rows show that the row opened by scrolling takes
        // the current ones: 15 on 1 is 0x1F.
        console.SetColours(15, 1);
        console.SetCursor(fromRow, 10);
        console.PrintText("", true);
        EXPECT_EQ(screen().text(0, 0, 5), "row 2") << fromRow;
        EXPECT_EQ(screen().text(22, 0, 6), "row 24") << fromRow;
        EXPECT_EQ(screen().text(23), std::string(80, ' ')) << fromRow;
        EXPECT_EQ(screen().at(23, 0).attribute, 0x1F) << fromRow;
        EXPECT_EQ(screen().text(24, 0, 6), "row 25") << fromRow;
        EXPECT_EQ(console.CursorRow(), 24);
        EXPECT_EQ(console.CursorColumn(), 1);
    }
}

TEST_F(ConsoleTest, TextWrappingOffRow25ScrollsAndGoesOnInRow24) {
    console.StartConsole();
    console.SetCursor(25, 78);
    console.PrintText("ab");
    console.PrintText("c");  // fits: the fit check leaves column 80 to it
    // The pending wrap is carried out here: rows 1 to 24 scroll, "de" starts row 24, and "abc"
    // stays at the end of row 25.
    console.PrintText("de");
    EXPECT_EQ(screen().text(24, 77, 3), "abc");
    EXPECT_EQ(screen().text(23, 0, 2), "de");
    EXPECT_EQ(console.CursorRow(), 24);
    EXPECT_EQ(console.CursorColumn(), 3);
}

// Codes such as 7, 10 and 13 are drawn too and do not act as controls. The 256 characters take
// three rows of 80 and 16 cells more, so the cursor ends on row 4, column 17.
TEST_F(ConsoleTest, EveryByteIsDrawnAsItsGlyph) {
    console.StartConsole();
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    console.PrintText(all);
    for (int code = 0; code < 256; ++code)
        ASSERT_EQ(screen().at(code / 80, code % 80).character, code);
    EXPECT_EQ(console.CursorRow(), 4);
    EXPECT_EQ(console.CursorColumn(), 17);
}

// The sign's place holds a blank for zero and positive numbers. LONG_MIN is among the cases
// because its positive counterpart does not fit in a long, so plain negation would overflow.
TEST_F(ConsoleTest, NumberTextHasASignCharacterAndPrintingAddsABlank) {
    struct {
        long value;
        std::string text;
    } const cases[] = {{5, " 5"},    {-5, "-5"},        {0, " 0"},
                       {-12, "-12"}, {32767, " 32767"}, {LONG_MIN, std::to_string(LONG_MIN)}};
    for (const auto& c : cases) EXPECT_EQ(Console::NumberString(c.value), c.text);

    console.StartConsole();
    console.PrintText("Error #");
    console.PrintNumber(71);
    // Seven characters of text and the four of " 71 " make eleven; the twelfth cell is still blank
    // from the start, and the cursor stands on it.
    EXPECT_EQ(screen().text(0, 0, 12), "Error # 71  ");
    EXPECT_EQ(console.CursorColumn(), 12);
}

// The blank after the number counts when the fit is checked: " 5" alone would fit in columns 79
// and 80, but " 5 " moves to the next row.
TEST_F(ConsoleTest, APrintedNumberIsFittedWithItsTrailingBlank) {
    console.StartConsole();
    console.SetCursor(3, 78);
    console.PrintNumber(5);  // three cells: fits exactly
    EXPECT_EQ(screen().text(2, 77, 3), " 5 ");
    console.SetCursor(6, 79);
    console.PrintNumber(5);  // does not fit in two
    EXPECT_EQ(screen().text(5, 78, 2), "  ");
    EXPECT_EQ(screen().text(6, 0, 3), " 5 ");
}

// The low four bits of the foreground and the low three of the background make the colours, and
// foreground 16 and up sets the top bit. So 30 on 0 gives 14 + 0x80 = 0x8E, and background 15
// counts as 7, giving 0x70.
TEST_F(ConsoleTest, ColoursMakeTheCellAttribute) {
    struct {
        int foreground, background;
        std::uint8_t attribute;
    } const cases[] = {{7, 0, 0x07}, {30, 0, 0x8E}, {0, 15, 0x70}, {15, 1, 0x1F}, {31, 9, 0x9F}};
    console.StartConsole();
    for (const auto& c : cases) {
        console.SetColours(c.foreground, c.background);
        console.SetCursor(1, 1);
        console.PrintText("x");
        EXPECT_EQ(screen().at(0, 0).attribute, c.attribute)
            << c.foreground << " on " << c.background;
        EXPECT_EQ(console.attribute(), c.attribute);
    }
}

// Unlike scrolling, clearing includes row 25, where the "x" stood. The cursor goes home but stays
// hidden, as it was set before.
TEST_F(ConsoleTest, ClearScreenBlanksAll25RowsInTheCurrentColours) {
    console.StartConsole();
    console.SetCursor(25, 80, 0);
    console.PrintText("x");
    console.SetColours(15, 1);
    console.ClearScreen();
    for (int row = 0; row < Screen::Rows; ++row)
        for (int column = 0; column < Screen::Columns; ++column)
            ASSERT_EQ(screen().at(row, column), (Cell{' ', 0x1F})) << row << "," << column;
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_FALSE(screen().cursorVisible());
}

// The state is made different from the defaults first, so that each reset shows; the hidden cursor
// is the one setting that must survive.
TEST_F(ConsoleTest, StartConsoleResetsColoursBorderCursorAndScreenButNotVisibility) {
    console.SetColours(14, 1, 3);
    console.SetCursor(12, 30, 0);
    console.PrintText("left over");
    console.StartConsole();
    EXPECT_EQ(console.foreground(), 7);
    EXPECT_EQ(console.background(), 0);
    EXPECT_EQ(screen().border(), 0);
    EXPECT_EQ(screen().at(11, 29), (Cell{' ', 0x07}));
    EXPECT_EQ(console.CursorRow(), 1);
    EXPECT_EQ(console.CursorColumn(), 1);
    EXPECT_EQ(screen().cursorRow(), 0);
    EXPECT_EQ(screen().cursorColumn(), 0);
    EXPECT_FALSE(screen().cursorVisible());
}

// An argument passed as {} or omitted keeps its present value, so row, column and visibility can
// each be changed alone.
TEST_F(ConsoleTest, SetCursorKeepsWhatIsLeftOutAndMovesTheHardwareCursor) {
    console.StartConsole();
    console.SetCursor(25, 1);
    EXPECT_EQ(screen().cursorRow(), 24);
    console.SetCursor({}, 40);
    EXPECT_EQ(console.CursorRow(), 25);
    EXPECT_EQ(console.CursorColumn(), 40);
    console.SetCursor({}, {}, 0);
    EXPECT_FALSE(screen().cursorVisible());
    EXPECT_EQ(screen().cursorRow(), 24);
    EXPECT_EQ(screen().cursorColumn(), 39);
    console.SetCursor(3);
    EXPECT_EQ(console.CursorColumn(), 40);
    console.SetCursor({}, {}, 1);
    EXPECT_TRUE(screen().cursorVisible());
}

// A cursor moved directly on the screen wins over the console's own idea of it and cancels a
// pending wrap: "x" lands at the new place and row 6 stays empty.
TEST_F(ConsoleTest, ConsoleFollowsTheHardwareCursorMovedByOthers) {
    console.StartConsole();
    console.SetCursor(5, 75);
    console.PrintText("012345");  // wrap pending
    screen().setCursor(10, 3);
    EXPECT_EQ(console.CursorRow(), 11);
    EXPECT_EQ(console.CursorColumn(), 4);
    console.PrintText("x");
    EXPECT_EQ(screen().text(10, 3, 1), "x");
    EXPECT_EQ(screen().text(5, 0, 1), " ");
}

// Arguments are checked before any is applied: SetCursor(9, 9, 2) must not move the cursor, nor
// SetColours(1, 1, 16) change the foreground. The calls sit just outside the limits: rows 1 to 25,
// columns 1 to 80, visibility 0 or 1, foreground 0 to 31, background and border 0 to 15, error
// numbers 1 to 255.
TEST_F(ConsoleTest, ArgumentsOutOfRangeFailWithError5AndChangeNothing) {
    console.StartConsole();
    console.SetCursor(3, 4);
    console.SetColours(14, 1, 2);
    const std::function<void()> failing[] = {
        [&] { console.SetCursor(26, 1); },   [&] { console.SetCursor(0, 1); },
        [&] { console.SetCursor(1, 81); },   [&] { console.SetCursor(1, 0); },
        [&] { console.SetCursor(9, 9, 2); }, [&] { console.SetCursor({}, {}, -1); },
        [&] { console.SetColours(32); },     [&] { console.SetColours(-1); },
        [&] { console.SetColours(1, 16); },  [&] { console.SetColours(1, 1, 16); },
        [&] { Console::RaiseError(0); },     [&] { Console::RaiseError(256); },
        [&] { Console::RaiseError(-71); },
    };
    for (std::size_t i = 0; i < std::size(failing); ++i) EXPECT_EQ(errorOf(failing[i]), 5) << i;
    EXPECT_EQ(console.CursorRow(), 3);
    EXPECT_EQ(console.CursorColumn(), 4);
    EXPECT_EQ(console.attribute(), 0x1E);
    EXPECT_EQ(screen().border(), 2);
}

TEST_F(ConsoleTest, RaiseErrorCarriesItsNumber) {
    for (int number : {1, 53, 71, 255})
        EXPECT_EQ(errorOf([&] { Console::RaiseError(number); }), number);
}

// A scripted key arrives only once the terminal idles. ReadKey does not idle, so it returns an
// empty string although a key is scripted.
TEST_F(ConsoleTest, ReadKeyNeverWaits) {
    terminal.key(keys::Up);
    EXPECT_EQ(console.ReadKey(), "");
    EXPECT_EQ(terminal.idles(), 0);
}

// A key without a character comes as two bytes, a zero and its scan code, 72 for Up; Esc is the
// single byte 27. Each of the two waits idles once.
TEST_F(ConsoleTest, WaitKeyIdlesUntilAKeyComesAndDeliversKeyStrings) {
    terminal.key(keys::Up).key(keys::Esc);
    const std::string up = console.WaitKey();
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(up[1], 72);
    EXPECT_EQ(console.WaitKey(), std::string(1, 27));
    EXPECT_EQ(terminal.idles(), 2);
}

// The first wait takes only "a"; the drain must remove the other three, which the finished script
// confirms.
TEST_F(ConsoleTest, DrainKeysThrowsAwayTypedAheadKeys) {
    terminal.typeAhead({"a", "b", "c", "d"});
    EXPECT_EQ(console.WaitKey(), "a");
    console.DrainKeys();
    EXPECT_EQ(console.ReadKey(), "");
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ConsoleTest, BeepRingsOnceAndLeavesTheCursor) {
    console.StartConsole();
    console.SetCursor(4, 5);
    console.Beep();
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_EQ(console.CursorRow(), 4);
    EXPECT_EQ(console.CursorColumn(), 5);
}

}  // namespace
}  // namespace kelp
