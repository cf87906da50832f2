/*
 * Checks the editor that lets a user change a fixed-width field in place on the screen. A test
 * draws the field's text into the screen cells, scripts the keys, and calls EditField, which
 * starts at the screen's cursor and takes the width from the string it is given. While keys are
 * handled the screen holds the text; Enter copies it into the string, and Esc leaves the string
 * alone. The tests therefore compare the string, the cells and the cursor separately.
 */
#include "helpers/edit_field.h"

#include "console_fixture.h"

namespace kelp {
namespace {

constexpr int FieldRow = 9;  // 0-based, as the field editor counts
constexpr int FieldColumn = 4;
// Differs from the 0x07 of the '#' beside the field, so a cell rewritten in another colour is
// noticed.
constexpr std::uint8_t FieldColour = 0x1E;

// The field's initial text on the screen, in its own colour, with a '#' just right of it.
class EditFieldTest : public ConsoleTest {
protected:
    // Writes the cells directly, without the console's wrapping and colours, and leaves out the
    // '#' when the field reaches the screen's edge. The cursor must end on the first cell, since
    // EditField is given no position.
    void show(const std::string& text, int row = FieldRow, int column = FieldColumn) {
        for (std::size_t i = 0; i < text.size(); ++i)
            screen().put(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
                         FieldColour);
        if (column + static_cast<int>(text.size()) < Screen::Columns)
            screen().put(row, column + static_cast<int>(text.size()), '#', 0x07);
        screen().setCursor(row, column);
    }
    // The cursor's distance from the field's first cell; it holds only for a field shown at the
    // default column.
    int offset() const { return machine.screen.cursorColumn() - FieldColumn; }
};

// The size of the shown text is the field's width, while textLength says how much of it counts as
// text, which decides where the cursor starts and where End goes.
struct KeyCase {
    const char* name;
    std::string shown;
    int textLength;
    std::vector<std::string> keys;  // Esc is pressed after them
    std::string after;              // the field on the screen
    int offset;                     // where the cursor stands
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class EditFieldKeys : public EditFieldTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditFieldKeys, EditTheFieldOnTheScreen) {
    const KeyCase& c = GetParam();
    show(c.shown);
    terminal.keys(c.keys).key(keys::Esc);
    // Only the size of this string matters here: its blanks are not drawn, and the final Esc keeps
    // the screen from being read into it.
    std::string field(c.shown.size(), ' ');
    EditField(console, c.textLength, field);
    // One cell more than the field is read, so that the '#' shows whether inserting or deleting
    // reached beyond the field.
    EXPECT_EQ(screen().text(FieldRow, FieldColumn, static_cast<int>(c.shown.size()) + 1),
              c.after + "#");
    EXPECT_EQ(screen().cursorRow(), FieldRow);
    EXPECT_EQ(offset(), c.offset);
    for (std::size_t i = 0; i < c.shown.size(); ++i)
        EXPECT_EQ(screen().at(FieldRow, FieldColumn + static_cast<int>(i)).attribute, FieldColour);
    EXPECT_TRUE(terminal.finished());
}

const std::string Blank8(8, ' ');

// The cursor starts just after the text, but a full field of eight has no cell there, so it starts
// at offset 7. Typing or Right on the last cell goes back to offset 0, while Left stops at the
// first. Del and Ins shift only the cells from the cursor on: Del at offset 2 turns "ABCDEFGH"
// into "ABDEFGH ", and Ins at offset 0 drops the H. Both also change the text length that End
// uses, as typing at the end does.
INSTANTIATE_TEST_SUITE_P(
    EditField, EditFieldKeys,
    ::testing::Values(
        KeyCase{"StartsAtTheTextLength", "ABC     ", 3, {}, "ABC     ", 3},
        KeyCase{"TypingExtendsTheTextForEnd", "ABC     ", 3, {"X", keys::End}, "ABCX    ", 4},
        KeyCase{"FullTextStartsOnTheLastCell", "ABCDEFGH", 8, {}, "ABCDEFGH", 7},
        KeyCase{"TypingOnTheLastCellGoesBackToTheFirst", "ABCDEFG ", 7, {"z"}, "ABCDEFGz", 0},
        KeyCase{"RightOnTheLastCellWraps", Blank8, 8, {keys::Right}, Blank8, 0},
        KeyCase{"LeftOnTheFirstCellStays", "ABC     ", 3, {keys::Home, keys::Left}, "ABC     ", 0},
        KeyCase{"LeftAndRightMoveOneCell",
                "ABC     ",
                3,
                {keys::Left, keys::Left, keys::Right},
                "ABC     ",
                2},
        KeyCase{"BackspaceOnTheFirstCellDoesNothing",
                "ABC     ",
                3,
                {keys::Home, keys::Backspace},
                "ABC     ",
                0},
        KeyCase{"BackspaceDeletesLeftOfTheCursor", "ABC     ", 3, {keys::Backspace}, "AB      ", 2},
        KeyCase{"DelOnTheFirstCellPullsTheRestLeft",
                "ABC     ",
                3,
                {keys::Home, keys::Del},
                "BC      ",
                0},
        KeyCase{"DelBlanksTheLastCellOfAFullField",
                "ABCDEFGH",
                8,
                {keys::Home, keys::Right, keys::Right, keys::Del},
                "ABDEFGH ",
                2},
        KeyCase{"DelShortensTheTextForEnd",
                "ABC     ",
                3,
                {keys::Home, keys::Del, keys::End},
                "BC      ",
                2},
        KeyCase{"InsOnTheFirstCellPushesTheRestRight",
                "ABC     ",
                3,
                {keys::Home, keys::Ins},
                " ABC    ",
                0},
        KeyCase{"InsLosesTheLastCell", "ABCDEFGH", 8, {keys::Home, keys::Ins}, " ABCDEFG", 0},
        KeyCase{"InsOnTheLastCellOnlyBlanksIt", "ABCDEFGH", 8, {keys::Ins}, "ABCDEFG ", 7},
        KeyCase{"InsLengthensTheTextForEnd",
                "ABC     ",
                3,
                {keys::Home, keys::Ins, keys::End},
                " ABC    ",
                4},
        KeyCase{"OtherKeysAreIgnored",
                "ABC     ",
                3,
                {keys::Tab, "{", "\x7f", "\xc8", std::string(1, '\0'), keys::F1, keys::Up,
                 keys::PgDn, "\xff"},
                "ABC     ",
                3}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The string passed in differs from the screen, so the result shows that Enter takes all eight
// cells, blanks included, from the screen. The cursor ends at offset 8, on the '#'.
TEST_F(EditFieldTest, EnterReadsTheWholeFieldBackAndStepsPastIt) {
    show(Blank8);
    terminal.type("AB").key(keys::Enter);
    std::string field = "12345678";
    EditField(console, 0, field);
    EXPECT_EQ(field, "AB      ");
    EXPECT_EQ(screen().cursorRow(), FieldRow);
    EXPECT_EQ(offset(), 8);
}

// With a text length of 0 typing starts at the first cell and overwrites, so the three letters
// replace "old" and " name" is still read back.
TEST_F(EditFieldTest, EnterKeepsWhatWasOnTheScreenBeyondTheTypedText) {
    show("old name");
    terminal.type("new").key(keys::Enter);
    std::string field(8, ' ');
    EditField(console, 0, field);
    EXPECT_EQ(field, "new name");
}

// Esc does not undo the typing: the cells keep "AB" and the cursor stays after it, but the
// caller's string is unchanged.
TEST_F(EditFieldTest, EscLeavesTheStringAsPassedAndTheScreenAsTyped) {
    show(Blank8);
    terminal.type("AB").key(keys::Esc);
    std::string field = "12345678";
    EditField(console, 0, field);
    EXPECT_EQ(field, "12345678");
    EXPECT_EQ(screen().text(FieldRow, FieldColumn, 2), "AB");
    EXPECT_EQ(offset(), 2);
}

// The field fills the last four columns, so the step past its end has no cell on this row and goes
// to the first column of the next.
TEST_F(EditFieldTest, AFieldEndingInColumn80LeavesTheCursorOnTheNextRow) {
    show("abcd", 3, 76);
    terminal.key(keys::Enter);
    std::string field(4, ' ');
    EditField(console, 4, field);
    EXPECT_EQ(field, "abcd");
    EXPECT_EQ(screen().cursorRow(), 4);
    EXPECT_EQ(screen().cursorColumn(), 0);
}

// Only four of the eight cells are on the screen. Del pulls "bcd" left and blanks the last visible
// cell; Enter reads those four back, and "5678" stays as the caller passed it.
TEST_F(EditFieldTest, AFieldRunningOffTheScreenIsEditedAsFarAsTheScreenGoes) {
    show("abcd", 24, 76);
    terminal.keys({keys::Home, keys::Del, keys::Enter});
    std::string field = "12345678";
    EditField(console, 8, field);
    EXPECT_EQ(field, "bcd 5678");
    EXPECT_EQ(screen().text(24, 76, 4), "bcd ");
}

// No key is scripted and the terminal must not idle even once: with a width of 0 there is no cell
// to edit.
TEST_F(EditFieldTest, AnEmptyFieldReturnsWithoutWaiting) {
    std::string field;
    EditField(console, 0, field);
    EXPECT_EQ(field, "");
    EXPECT_EQ(terminal.idles(), 0);
}

}  // namespace
}  // namespace kelp
