// Printing at a place through the console, and the one right-trim of the programs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/print_at.h"
#include "helpers/right_trimmed.h"
#include "tests/console/console_fixture.h"

namespace kelp {
namespace {

using namespace std::string_literals;

TEST_F(ConsoleTest, PrintAtPrintsInTheConsoleColoursAndMovesTheCursor) {
    console.SetColours(14, 1);
    // PrintAt counts from 1 and the screen from 0, so row 3, column 5 is the cell (2, 4). The
    // cursor ends behind the two characters, at 5 + 2 = 7.
    PrintAt(console, 3, 5, "AB");
    EXPECT_EQ(screen().at(2, 4), (Cell{'A', 0x1E}));
    EXPECT_EQ(screen().at(2, 5), (Cell{'B', 0x1E}));
    EXPECT_EQ(console.CursorRow(), 3);
    EXPECT_EQ(console.CursorColumn(), 7);
}

TEST_F(ConsoleTest, PrintAtStartsATextThatDoesNotFitOnTheNextRow) {
    // Unlike WriteScreenText, which goes on from the cell at the row's end.
    PrintAt(console, 5, 79, "XYZ");
    // Columns 79 and 80 are too few for three characters, so the whole text moves to the next row
    // and column 79 stays blank.
    EXPECT_EQ(screen().at(4, 78).character, ' ');
    EXPECT_EQ(screen().at(5, 0).character, 'X');
    EXPECT_EQ(screen().at(5, 2).character, 'Z');
}

TEST_F(ConsoleTest, PrintAtOffTheScreenIsErrorFiveAndPrintsNothing) {
    const Screen before = screen();
    // Row 26 and column 81 are each one past the last valid place.
    EXPECT_EQ(errorOf([&] { PrintAt(console, 26, 1, "A"); }), 5);
    EXPECT_EQ(errorOf([&] { PrintAt(console, 1, 81, "A"); }), 5);
    for (int row = 0; row < Screen::Rows; ++row)
        for (int column = 0; column < Screen::Columns; ++column)
            ASSERT_EQ(screen().at(row, column), before.at(row, column)) << row << "," << column;
}

TEST(RightTrimmed, DropsTrailingBlanksOnly) {
    // Only spaces are trimmed: a tab or a NUL at the end stays, and so do inner blanks. The NUL
    // cases need the s suffix, since a plain literal would end at the NUL.
    struct {
        std::string text, trimmed;
    } const cases[] = {
        {"", ""},        {"   ", ""},      {"AB  ", "AB"},      {"  AB  ", "  AB"},
        {"A B ", "A B"}, {"AB\t", "AB\t"}, {"AB\0 "s, "AB\0"s}, {"NAME    .TXT", "NAME    .TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(RightTrimmed(c.text), c.trimmed) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kelp
