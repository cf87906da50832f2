// The main screen's frame, the exit screen, and the screen writing the steps share.
#include <algorithm>

#include "console/print_at.h"
#include "filemanager/filemanager_input.h"
#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/draw_box.h"
#include "helpers/scroll_window.h"
#include "helpers/write_screen_text.h"

namespace kelp {

namespace layout = copylayout;

namespace {

enum class ExitAction { Stay, Leave };

// Blanks a rectangle (1-based corners) in White on Black.
void ClearArea(Screen& screen, int top, int left, int bottom, int right) {
    // The corners drop by one because ScrollWindow counts from 0: rows 2-24 and columns 36-78 of
    // the list window become 1-23 and 35-77. A line count of 0 blanks the whole rectangle instead
    // of moving it.
    ScrollWindow(screen, ScrollDirection::Up, 0, top - 1, left - 1, bottom - 1, right - 1,
                 layout::White, layout::Black);
}

// A click leaves the exit screen where it would end the selection loop's wait.
ExitAction ExitActionOf(const std::optional<SelectMeaning>& clicked) {
    // No meaning and TakeFunction both stay. The other meanings leave, even those that merely move
    // the highlight on the main screen, such as PointAtLine.
    return clicked && clicked->action != SelectAction::TakeFunction ? ExitAction::Leave
                                                                    : ExitAction::Stay;
}

}  // namespace

void KelpCopy::PokeText(int row, int column, const std::string& text, int foreground,
                        int background) {
    // Rows and columns are 1-based in the callers and 0-based on the screen, so row 19, column 4
    // becomes 18, 3.
    machine_.screen.setCursor(row - 1, column - 1);
    WriteScreenText(machine_.screen, text, foreground, background);
}

// Yellow on Black from the column, then blanks up to the status rows' last column.
void KelpCopy::StatusText(int row, int column, const std::string& text) {
    // Column 4 leaves room for 34 characters. The min keeps the unsigned subtraction from
    // wrapping: a text longer than the room gets no blanks and is written in full, not cut.
    const auto room = static_cast<std::size_t>(layout::StatusEnd + 1 - column);
    console_.SetColours(layout::Yellow, layout::Black);
    PrintAt(console_, row, column, text + std::string(room - std::min(room, text.size()), ' '));
    console_.SetColours(layout::White, layout::Black);
}

void KelpCopy::ShowTitle(const std::string& title) {
    StatusText(layout::StatusRow, layout::StatusColumn, title);
}

void KelpCopy::ClearListWindow() {
    ClearArea(machine_.screen, layout::ListTop, layout::ListLeft, layout::ListBottom,
              layout::ListRight);
}

void KelpCopy::ClearStatusRows(int first, int last) {
    ClearArea(machine_.screen, first, layout::StatusClearLeft, last, layout::StatusClearRight);
}

void KelpCopy::DrawFrame() {
    console_.SetColours(layout::White, layout::Black);
    console_.ClearScreen();
    console_.SetCursor(layout::FrameRow, layout::FrameColumn, 0);
    DrawBox(console_, layout::FrameRow, layout::FrameColumn, layout::FrameWidth,
            layout::FrameHeight);
    DrawBox(console_, layout::BoxRow, layout::BoxColumn, layout::BoxWidth, layout::BoxHeight);
    console_.SetColours(layout::Yellow, layout::Black);
    PrintAt(console_, layout::MakerRow, layout::MakerColumn, copytext::MakerLine);
    PrintAt(console_, layout::TitleRow, layout::TitleColumn, copytext::Title);
    PrintAt(console_, layout::LegendRow, layout::LegendColumn, copytext::Legend);
    console_.SetColours(layout::White, layout::Black);
    // The two words are written again in White over the Yellow legend, so their columns must
    // follow its text: "Change" starts 6 characters after column 8, at 14, and "Exit" 22 after it,
    // at 30.
    PrintAt(console_, layout::LegendRow, layout::ChangeColumn, copytext::LegendChange);
    PrintAt(console_, layout::LegendRow, layout::ExitColumn, copytext::LegendExit);
    for (int n = layout::LastFunction; n >= 0; --n)
        PrintAt(console_, layout::FunctionRowBase + n, layout::FunctionColumn,
                copytext::FunctionNames[static_cast<std::size_t>(n)]);
    console_.SetColours(layout::Black, layout::White);
    // The highlight index serves both as the row offset and as the index into the names, so it
    // must stay within 0 to 10. Function 3 is drawn again on row 9, over its plain text.
    const int function = selection_.functions.HighlightIndex();
    PrintAt(console_, layout::FunctionRowBase + function, layout::FunctionColumn,
            copytext::FunctionNames[static_cast<std::size_t>(function)]);
    console_.SetColours(layout::White, layout::Black);
}

void KelpCopy::ExitScreen() {
    ClearArea(machine_.screen, layout::ListTop, layout::ClearLeft, layout::ListBottom,
              layout::ClearRight);
    console_.SetColours(layout::Yellow, layout::Black);
    PrintAt(console_, layout::MakerRow, layout::ExitMakerColumn, copytext::MakerLine);
    PrintAt(console_, layout::TitleRow, layout::ExitTitleColumn, copytext::Title);
    console_.SetColours(layout::White, layout::Black);
    for (std::size_t line = 0; line < copytext::Notice.size(); ++line) {
        if (copytext::Notice[line].empty()) continue;
        PrintAt(console_, layout::NoticeRow + static_cast<int>(line),
                line < 3 ? layout::NoticeColumn : layout::AddressColumn, copytext::Notice[line]);
    }
    // A key ends the wait, and so does a click that would end the selection loop's wait.
    for (;;) {
        const InputEvent input = WaitInput(console_, mousePresent_);
        const MouseHit* hit = std::get_if<MouseHit>(&input);
        // An input that holds no MouseHit is a key and leaves at once. A click is judged against
        // the selection as the main screen left it, although that screen is no longer shown.
        if (hit == nullptr || ExitActionOf(ClickMeaningOf(*hit)) == ExitAction::Leave) break;
    }
    console_.ClearScreen();
}

}  // namespace kelp
