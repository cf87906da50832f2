/*
 * Prints text and reads keys on a 25 by 80 screen, keeping a 1-based cursor and colours of its own
 * beside the screen's 0-based cursor. Printing and cursor setting first call follow(), which
 * adopts the screen's cursor if other code has moved it, and finish with place(), which writes the
 * position back. Colours are only stored when set, and show in what is printed, cleared or
 * scrolled in afterwards.
 */
#include "console/console.h"

#include <algorithm>

namespace kelp {

namespace {
constexpr int LastRow = 25;
constexpr int LastColumn = 80;
// Column 81 means that the row is full but the next one not yet begun, so filling a row does not
// scroll until more text or a line end comes.
constexpr int PendingColumn = LastColumn + 1;
constexpr int TextAreaRows = 24;  // rows 1-24 scroll; row 25 stays

bool inRange(const std::optional<int>& value, int low, int high) {
    return !value || (*value >= low && *value <= high);
}
}  // namespace

void Console::StartConsole() {
    foreground_ = 7;
    background_ = 0;
    screen().setBorder(0);
    ClearScreen();
}

void Console::SetCursor(std::optional<int> row, std::optional<int> column,
                        std::optional<int> visible) {
    // Everything is checked before anything changes, so a bad argument leaves the cursor as it
    // was. An absent value passes and keeps its present setting.
    if (!inRange(row, 1, LastRow) || !inRange(column, 1, LastColumn) || !inRange(visible, 0, 1))
        RaiseError(errnum::IllegalFunctionCall);
    follow();
    if (row) row_ = *row;
    if (column) column_ = *column;
    if (visible) screen().setCursorVisible(*visible == 1);
    place();
}

void Console::SetColours(std::optional<int> foreground, std::optional<int> background,
                         std::optional<int> border) {
    if (!inRange(foreground, 0, 31) || !inRange(background, 0, 15) || !inRange(border, 0, 15))
        RaiseError(errnum::IllegalFunctionCall);
    if (foreground) foreground_ = *foreground;
    if (background) background_ = *background;
    if (border) screen().setBorder(static_cast<std::uint8_t>(*border));
}

void Console::ClearScreen() {
    screen().scroll(6, 0, 0, 0, Screen::Rows - 1, Screen::Columns - 1, attribute());
    row_ = 1;
    column_ = 1;
    place();
}

void Console::PrintText(const std::string& text, bool lineEnd) {
    follow();
    const auto room = static_cast<std::size_t>(PendingColumn - column_);
    // Text that does not fit in the rest of the row starts on a new one: at column 71 there is
    // room for 10 characters, so 11 move down whole. At column 1 a new row would gain nothing, and
    // long text wraps in the loop.
    if (!text.empty() && text.size() > room && column_ != 1) endLine();
    const std::uint8_t colour = attribute();
    for (char c : text) {
        if (column_ == PendingColumn) endLine();
        screen().put(row_ - 1, column_ - 1, static_cast<std::uint8_t>(c), colour);
        ++column_;
    }
    if (lineEnd) endLine();
    place();
}

void Console::PrintNumber(long value, bool lineEnd) {
    PrintText(NumberString(value) + " ", lineEnd);
}

std::string Console::NumberString(long value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// A pending wrap is reported as where the next character will go, matching endLine(): row 10 gives
// 11, while rows 24 and 25 both give 24.
int Console::CursorRow() const {
    const Position at = current();
    if (at.column != PendingColumn) return at.row;
    return std::min(at.row + 1, TextAreaRows);
}

int Console::CursorColumn() const {
    const Position at = current();
    return at.column == PendingColumn ? 1 : at.column;
}

std::string Console::ReadKey() {
    machine_.poll();
    std::string key = machine_.keyboard.pop();
    if (breakCheck_ && key == keys::CtrlC) throw BreakPressed();
    return key;
}

std::string Console::WaitKey() {
    for (;;) {
        std::string key = ReadKey();
        if (!key.empty()) return key;
        machine_.idle();
    }
}

// With break checking on, a Ctrl-C among the keys throws from here and leaves the later ones
// queued.
void Console::DrainKeys() {
    while (!ReadKey().empty()) {}
}

void Console::Beep() { machine_.beep(); }

void Console::RaiseError(int number) {
    throw DosError(number >= 1 && number <= 255 ? number : errnum::IllegalFunctionCall);
}

std::uint8_t Console::attribute() const {
    const int blink = foreground_ >= 16 ? 0x80 : 0;
    // Foregrounds 16 to 31 are colours 0 to 15 with the blink bit, and backgrounds 8 to 15 fold
    // onto 0 to 7. Foreground 20 on background 1 gives 16 + 4 + 128 = 148.
    return static_cast<std::uint8_t>((background_ % 8) * 16 + foreground_ % 16 + blink);
}

// Column 1 of the next row; from row 24 or 25 the text area scrolls and row 24 is next.
void Console::endLine() {
    if (row_ >= TextAreaRows) {
        scrollTextArea();
        row_ = TextAreaRows;
    } else {
        ++row_;
    }
    column_ = 1;
}

void Console::scrollTextArea() {
    screen().scroll(6, 1, 0, 0, TextAreaRows - 1, Screen::Columns - 1, attribute());
}

// While a wrap is pending the hardware cursor waits on the row's last cell.
bool Console::inStep() const {
    const Screen& s = machine_.screen;
    return s.cursorRow() == row_ - 1 && s.cursorColumn() == std::min(column_, LastColumn) - 1;
}

Console::Position Console::current() const {
    // The pending column survives only while the screen's cursor is where place() left it;
    // otherwise the screen's position wins and the wrap is dropped.
    if (inStep()) return {row_, column_};
    return {machine_.screen.cursorRow() + 1, machine_.screen.cursorColumn() + 1};
}

void Console::follow() {
    const Position at = current();
    row_ = at.row;
    column_ = at.column;
}

void Console::place() { screen().setCursor(row_ - 1, std::min(column_, LastColumn) - 1); }

}  // namespace kelp
