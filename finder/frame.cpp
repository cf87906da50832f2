// kelpfind's frame: the border and rules, the title and notice, the status line and the
// error messages.
#include <string>

#include "console/print_at.h"
#include "finder/finder_program.h"
#include "finder/finder_texts.h"
#include "helpers/scroll_window.h"
#include "helpers/wait_input.h"

namespace kelp {

using namespace findlayout;

namespace {

// Error numbers that mean the drive itself cannot be read.
bool IsDriveFault(int number) {
    // Both ends count as drive faults, so the test relies on the numbers between the two constants
    // all meaning the same kind of failure.
    return number >= errnum::DeviceUnavailable && number <= errnum::DiskMediaError;
}

}  // namespace

// Later strokes overwrite earlier ones: the sides go first, the rules then put their end
// characters over the sides, and the divider's joins come last so that they replace the rule
// characters they land on.
void KelpFind::DrawFinderScreen() {
    console_.ClearScreen();
    const auto rule = [this](int row, char left, char fill, char right) {
        // The fill leaves out both end cells: columns 1 to 80 would take 78 fill characters
        // between left and right.
        PrintAt(console_, row, FirstColumn,
                left + std::string(LastColumn - FirstColumn - 1, fill) + right);
    };
    rule(FirstRow, DoubleTopLeft, DoubleHorizontal, DoubleTopRight);
    for (int row = FirstRow + 1; row < LastRow; ++row) {
        PrintAt(console_, row, FirstColumn, std::string(1, DoubleVertical));
        PrintAt(console_, row, LastColumn, std::string(1, DoubleVertical));
    }
    for (int row : RuleRows) rule(row, RuleLeft, SingleHorizontal, RuleRight);
    rule(LastRow, DoubleBottomLeft, DoubleHorizontal, DoubleBottomRight);
    PrintAt(console_, DividerTop, DividerColumn, std::string(1, DividerTopJoin));
    for (int row = DividerTop + 1; row < DividerBottom; ++row)
        PrintAt(console_, row, DividerColumn, std::string(1, SingleVertical));
    PrintAt(console_, DividerCross, DividerColumn, std::string(1, DividerCrossing));
    PrintAt(console_, DividerBottom, DividerColumn, std::string(1, DividerBottomJoin));
}

void KelpFind::DrawTitleAndNotice() {
    console_.SetColours(Yellow);
    console_.SetCursor({}, {}, 0);
    PrintAt(console_, TitleRow, TitleColumn, findtext::Title);
    PrintAt(console_, MakerRow, MakerColumn, findtext::MakerLine);
    PrintAt(console_, StatusRow, DriveLabelColumn, findtext::DriveLabel);
    for (std::size_t line = 0; line < findtext::Notice.size(); ++line)
        PrintAt(console_, NoticeRow + static_cast<int>(line),
                line < NoticeTextLines ? NoticeColumn : KeysColumn, findtext::Notice[line]);
}

// Nothing is blanked first, so a text shorter than the one before it would leave that one's tail
// on the screen. The foreground is White again on return, whatever was passed in.
void KelpFind::ShowStatus(const std::string& status, int foreground) {
    console_.SetColours(foreground);
    PrintAt(console_, StatusRow, TextColumn, status);
    console_.SetColours(White);
}

void KelpFind::ClearWorkArea() {
    // The layout constants count rows and columns from 1, as PrintAt does, while the window's
    // edges count from 0; hence each is lowered by one.
    ScrollWindow(machine_.screen, ScrollDirection::Up, 0, WorkTop - 1, WorkLeft - 1, WorkBottom - 1,
                 WorkRight - 1, White, Black);
}

std::string KelpFind::WaitAndDrain() {
    // The key is kept before the drain, so the first key is the answer and those typed behind it
    // cannot answer the next screen.
    std::string key = KeyOf(WaitInput(console_, false));
    console_.DrainKeys();
    return key;
}

void KelpFind::ErrorTrap(int number) {
    console_.SetColours(BlinkingYellow);
    if (IsDriveFault(number)) {
        PrintAt(console_, StatusRow, TextColumn, findtext::DriveNotReady);
    } else {
        PrintAt(console_, StatusRow, TextColumn, findtext::ErrorPrefix);
        // The number and the blanks carry on from where the cursor stands after the prefix, so
        // these calls must stay in this order.
        console_.PrintNumber(number);
        console_.PrintText(std::string(findtext::ErrorTailBlanks, ' '));
    }
    console_.SetColours(White);
    WaitAndDrain();
    PrintAt(console_, StatusRow, TextColumn, std::string(ErrorClearWidth, ' '));
}

}  // namespace kelp
