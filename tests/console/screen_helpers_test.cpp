/*
 * Checks the helpers that scroll, read and write the cells of a Screen directly, with rows and
 * columns counted from zero. Most tests start from patterned(), whose letters tell which row a
 * cell came from, then run one helper and compare cells and cursor. Reading starts at the cursor
 * and moves it, writing starts there and leaves it alone, and scrolling works on a rectangle
 * without regard to it.
 */
#include <gtest/gtest.h>

#include "helpers/read_screen_text.h"
#include "helpers/scroll_window.h"
#include "helpers/write_screen_text.h"

namespace kelp {
namespace {

// Every cell shows a letter for its row and a digit for its column, in colour 07h.
Screen patterned() {
    Screen screen;
    // Rows run from 'A' to 'Y'. The column shows in the attribute alone: 0x70 in columns 0, 10, 20
    // and so on, 0x07 elsewhere.
    for (int row = 0; row < Screen::Rows; ++row)
        for (int column = 0; column < Screen::Columns; ++column)
            screen.put(row, column, static_cast<std::uint8_t>('A' + row),
                       static_cast<std::uint8_t>(column % 10 == 0 ? 0x70 : 0x07));
    return screen;
}

TEST(ScrollWindow, FillAttributeIsFormedInEightBits) {
    // The attribute is background * 16 + foreground, cut to eight bits. It is a sum, not an OR: 17
    // on 1 gives 16 + 17 = 0x21. For 7 on 17 the sum 0x117 loses its top bit and leaves 0x17.
    struct {
        int foreground, background;
        std::uint8_t attribute;
    } const cases[] = {{15, 0, 0x0F}, {14, 1, 0x1E}, {17, 1, 0x21}, {7, 17, 0x17}, {0, 7, 0x70}};
    for (const auto& c : cases) {
        Screen screen;
        ScrollWindow(screen, ScrollDirection::Up, 0, 2, 3, 2, 3, c.foreground, c.background);
        EXPECT_EQ(screen.at(2, 3), (Cell{' ', c.attribute}))
            << c.foreground << " on " << c.background;
    }
}

TEST(ScrollWindow, ZeroLinesBlanksOnlyTheRectangle) {
    Screen screen = patterned();
    const Screen before = screen;
    screen.setCursor(5, 6);
    // The four numbers after the line count are top, left, bottom and right, both ends included. A
    // count of zero blanks the whole rectangle.
    ScrollWindow(screen, ScrollDirection::Up, 0, 16, 2, 21, 68, 14, 1);
    for (int row = 0; row < Screen::Rows; ++row)
        for (int column = 0; column < Screen::Columns; ++column) {
            const bool inside = row >= 16 && row <= 21 && column >= 2 && column <= 68;
            const Cell expected = inside ? Cell{' ', 0x1E} : before.at(row, column);
            ASSERT_EQ(screen.at(row, column), expected) << row << "," << column;
        }
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 6);
}

TEST(ScrollWindow, ScrollsTheRectangleDownOrUpAndBlanksWhatComesFree) {
    // Rows pushed over the edge are lost: down by 1 drops the 'J' of row 9. Down by 12 is more
    // than the ten rows hold, so nothing remains.
    struct {
        ScrollDirection direction;
        int lines;
        std::string column;  // the rectangle's first column, rows 0-9, afterwards
    } const cases[] = {{ScrollDirection::Down, 1, " ABCDEFGHI"},
                       {ScrollDirection::Up, 1, "BCDEFGHIJ "},
                       {ScrollDirection::Up, 3, "DEFGHIJ   "},
                       {ScrollDirection::Down, 12, "          "}};
    for (const auto& c : cases) {
        Screen screen = patterned();
        ScrollWindow(screen, c.direction, c.lines, 0, 10, 9, 13, 7, 1);
        std::string column;
        for (int row = 0; row < 10; ++row)
            column += static_cast<char>(screen.at(row, 10).character);
        EXPECT_EQ(column, c.column) << static_cast<int>(c.direction) << " by " << c.lines;
        EXPECT_EQ(screen.at(10, 10).character, 'K');  // below the rectangle
        EXPECT_EQ(screen.at(0, 9).character, 'A');    // left of it
        EXPECT_EQ(screen.at(0, 14).character, 'A');   // right of it
    }
}

TEST(ReadScreenText, ReadsOneCellForEachCharacterAndStepsPastThem) {
    Screen screen = patterned();
    screen.put(2, 10, 'x', 0x07);
    screen.setCursor(2, 10);
    // The string's length on entry is the number of cells to read; its question marks are only
    // there to be replaced.
    std::string text(12, '?');
    ReadScreenText(screen, text);
    EXPECT_EQ(text, "x" + std::string(11, 'C'));
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 22);

    std::string empty;
    ReadScreenText(screen, empty);
    EXPECT_EQ(screen.cursorColumn(), 22);
}

TEST(ReadScreenText, GoesOnInTheNextRowAndStopsAtTheEndOfTheScreen) {
    Screen screen = patterned();
    screen.setCursor(3, 77);
    std::string text(5, '?');
    ReadScreenText(screen, text);
    EXPECT_EQ(text, "DDDEE");
    EXPECT_EQ(screen.cursorRow(), 4);
    EXPECT_EQ(screen.cursorColumn(), 2);

    // Two cells are left, so two characters are replaced and "DEE" stays from the read before. The
    // cursor rests on the last cell, not past it.
    screen.setCursor(24, 78);
    ReadScreenText(screen, text);
    EXPECT_EQ(text, "YYDEE");
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 79);
}

TEST(WriteScreenText, WritesCellsInItsColourOnIntoTheNextRowWithoutMovingTheCursor) {
    Screen screen = patterned();
    screen.setCursor(2, 77);
    // Columns 77 to 79 take "123" and the next row takes "45", so column 2 there keeps its letter
    // and attribute.
    WriteScreenText(screen, "12345", 14, 1);
    EXPECT_EQ(screen.text(2, 76, 4), "C123");
    EXPECT_EQ(screen.text(3, 0, 3), "45D");
    EXPECT_EQ(screen.at(3, 1), (Cell{'5', 0x1E}));
    EXPECT_EQ(screen.at(3, 2).attribute, 0x07);
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 77);
}

TEST(WriteScreenText, EmptyTextWritesNothingAndTheScreenEndStopsIt) {
    Screen screen = patterned();
    screen.setCursor(24, 78);
    WriteScreenText(screen, "", 0, 7);
    EXPECT_EQ(screen.at(24, 78), (Cell{'Y', 0x07}));
    WriteScreenText(screen, "ABCDE", 0, 7);
    EXPECT_EQ(screen.text(24, 77, 3), "YAB");
    // Had the text wrapped to the top, "CDE" would stand here.
    EXPECT_EQ(screen.text(0, 0, 3), "AAA");
}

}  // namespace
}  // namespace kelp
