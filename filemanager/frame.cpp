// The main screen's frame, the exit screen, and the screen writing the steps share.
#include <algorithm>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/draw_box.h"
#include "helpers/scroll_window.h"
#include "helpers/write_screen_text.h"

namespace kelp {

namespace layout = copylayout;

void KelpCopy::PutText(int row, int column, const std::string& text, int foreground,
                       int background) {
    machine_.screen.setCursor(row - 1, column - 1);
    WriteScreenText(machine_.screen, text, foreground, background);
}

void KelpCopy::PrintAt(int row, int column, const std::string& text) {
    console_.SetCursor(row, column);
    console_.PrintText(text);
}

// Yellow on Black from the column, then blanks up to the status rows' last column.
void KelpCopy::StatusText(int row, int column, const std::string& text) {
    const auto room = static_cast<std::size_t>(layout::StatusEnd + 1 - column);
    console_.SetColours(layout::Yellow, layout::Black);
    PrintAt(row, column, text + std::string(room - std::min(room, text.size()), ' '));
    console_.SetColours(layout::White, layout::Black);
}

void KelpCopy::ShowTitle(const std::string& title) {
    StatusText(layout::StatusRow, layout::StatusColumn, title);
}

void KelpCopy::ClearListWindow() {
    ScrollWindow(machine_.screen, 6, 0, layout::ListTop - 1, layout::ListLeft - 1,
                 layout::ListBottom - 1, layout::ListRight - 1, layout::White, layout::Black);
}

void KelpCopy::ClearStatusRows(int first, int last) {
    ScrollWindow(machine_.screen, 6, 0, first - 1, layout::StatusClearLeft - 1, last - 1,
                 layout::StatusClearRight - 1, layout::White, layout::Black);
}

void KelpCopy::DrawFrame() {
    console_.SetColours(layout::White, layout::Black);
    console_.ClearScreen();
    console_.SetCursor(layout::FrameRow, layout::FrameColumn, 0);
    DrawBox(console_, layout::FrameRow, layout::FrameColumn, layout::FrameWidth,
            layout::FrameHeight);
    DrawBox(console_, layout::BoxRow, layout::BoxColumn, layout::BoxWidth, layout::BoxHeight);
    console_.SetColours(layout::Yellow, layout::Black);
    PrintAt(layout::MakerRow, layout::MakerColumn, copytext::MakerLine);
    PrintAt(layout::TitleRow, layout::TitleColumn, copytext::Title);
    PrintAt(layout::LegendRow, layout::LegendColumn, copytext::Legend);
    console_.SetColours(layout::White, layout::Black);
    PrintAt(layout::LegendRow, layout::ChangeColumn, copytext::LegendChange);
    PrintAt(layout::LegendRow, layout::ExitColumn, copytext::LegendExit);
    for (int n = layout::LastFunction; n >= 0; --n)
        PrintAt(layout::FunctionRowBase + n, layout::FunctionColumn,
                copytext::FunctionNames[static_cast<std::size_t>(n)]);
    console_.SetColours(layout::Black, layout::White);
    PrintAt(layout::FunctionRowBase + state_.functionNumber, layout::FunctionColumn,
            copytext::FunctionNames[static_cast<std::size_t>(state_.functionNumber)]);
    console_.SetColours(layout::White, layout::Black);
}

void KelpCopy::ExitScreen() {
    ScrollWindow(machine_.screen, 6, 0, layout::ListTop - 1, layout::ClearLeft - 1,
                 layout::ListBottom - 1, layout::ClearRight - 1, layout::White, layout::Black);
    console_.SetColours(layout::Yellow, layout::Black);
    PrintAt(layout::MakerRow, layout::ExitMakerColumn, copytext::MakerLine);
    PrintAt(layout::TitleRow, layout::ExitTitleColumn, copytext::Title);
    console_.SetColours(layout::White, layout::Black);
    for (std::size_t line = 0; line < copytext::Notice.size(); ++line) {
        if (copytext::Notice[line].empty()) continue;
        PrintAt(layout::NoticeRow + static_cast<int>(line),
                line < 3 ? layout::NoticeColumn : layout::AddressColumn, copytext::Notice[line]);
    }
    // A key ends the wait, and so does a click that the selection loop takes as one.
    for (;;) {
        if (!console_.ReadKey().empty()) break;
        if (state_.mousePresent && !MouseCheck().empty()) break;
        machine_.idle();
    }
    console_.ClearScreen();
}

}  // namespace kelp
