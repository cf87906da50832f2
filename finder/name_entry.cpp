// kelpfind's input loop: the drive list, moved by Up and Down, and the name field, edited
// in place on the screen; Enter searches for the name on the chosen drive.
#include <algorithm>
#include <cstdint>

#include "console/print_at.h"
#include "finder/finder_program.h"
#include "finder/finder_texts.h"
#include "helpers/read_screen_text.h"
#include "helpers/right_trimmed.h"
#include "helpers/scroll_window.h"
#include "helpers/wait_input.h"

namespace kelp {

using namespace findlayout;

void KelpFind::DrawDriveList() {
    for (int line = 0; line <= driveWindow_.LastShownLine(); ++line) DrawDrive(line, false);
}

// The line counts from the top of the visible window, so the same line shows another drive once
// the list has scrolled. The chosen drive has its two colours swapped.
void KelpFind::DrawDrive(int line, bool chosen) {
    console_.SetCursor(ListRow + line, ListColumn, 0);
    console_.SetColours(chosen ? Black : White, chosen ? White : Black);
    console_.PrintText(drives_.Text(driveWindow_.Top() + line));
    console_.SetColours(White, Black);
}

void KelpFind::DrawHighlight() {
    // The old line is drawn plain before the new one is highlighted; when both are the same line,
    // the highlight must come last to survive.
    DrawDrive(driveWindow_.PreviousLine(), false);
    DrawDrive(driveWindow_.HighlightLine(), true);
}

// The outer loop starts afresh after each search, with the status line restored and the cursor on
// the first cell; the inner loop handles one key a pass. textLength_ is carried over from cycle to
// cycle, and only Leave ends the method.
void KelpFind::InputLoop() {
    for (;;) {  // one input cycle
        driveWindow_.Settle();
        cursorOffset_ = 0;
        ShowStatus(findtext::EscToExit, Yellow);
        bool drawHighlight = true;
        for (;;) {
            if (drawHighlight) DrawHighlight();
            drawHighlight = true;
            // Drawing the highlight and reading or writing the field may move the cursor, so it is
            // placed anew before each wait.
            console_.SetCursor(FieldRow, FieldColumn + cursorOffset_, 1);
            // Every key counts here, however fast they come: typing and pasting keep all.
            const std::string key = KeyOf(WaitInput(console_, false));
            console_.SetCursor({}, {}, 0);
            const EntryAction action = EntryActionOf(key);
            if (action == EntryAction::Leave) {
                console_.ClearScreen();
                return;
            }
            if (action == EntryAction::Up || action == EntryAction::Down) {
                const Redraw redraw =
                    action == EntryAction::Up ? driveWindow_.Up() : driveWindow_.Down();
                if (redraw == Redraw::ScrolledUp || redraw == Redraw::ScrolledDown)
                    ScrollDriveList(ScrollOf(redraw));
            } else {
                EditName(action, key);
            }
            // Typing moves only the cursor, and the length catches up here: with length 3, typing
            // at offset 3 gives 4 and 4, while typing at offset 1 overwrites and leaves the length
            // at 3.
            textLength_ = std::max(textLength_, cursorOffset_);
            // Past the last cell the cursor wraps to the first, so EditName is never entered with
            // an offset outside the field.
            if (cursorOffset_ == FieldWidth) {
                cursorOffset_ = 0;
                textLength_ = FieldWidth;
            }
            if (action != EntryAction::Search) continue;
            const std::string name = CheckName();
            if (!name.empty()) {
                // Keys typed after the Enter must not answer the search's screens.
                console_.DrainKeys();
                // The list's drive numbers are one higher than those the search takes: 1 becomes
                // 0.
                SearchAndShow(drives_.Number(driveWindow_.HighlightIndex()) - 1, name);
                break;
            }
            // A refused name keeps the field and the cursor as they are for correction, and the
            // highlight has not moved, so it is not redrawn.
            console_.Beep();
            drawHighlight = false;
        }
    }
}

void KelpFind::ScrollDriveList(ScrollDirection direction) {
    // The bottom edge is the last list row, ListRow + ListRows - 1, lowered by one more because
    // the window counts from 0.
    ScrollWindow(machine_.screen, direction, 1, ListRow - 1, ListColumn - 1, ListRow + ListRows - 2,
                 ListLastColumn - 1, White, Black);
}

// The screen cells are the only store of the name: it is read from them, changed and written back
// whole, so each case must leave the string exactly FieldWidth long.
void KelpFind::EditName(EntryAction action, const std::string& key) {
    std::string field = FieldText();
    switch (action) {
        case EntryAction::Left: cursorOffset_ = std::max(0, cursorOffset_ - 1); break;
        case EntryAction::Right:
            if (cursorOffset_ < textLength_) ++cursorOffset_;
            break;
        case EntryAction::Home: cursorOffset_ = 0; break;
        case EntryAction::End:
            // In a full field the place after the text lies outside it, so End stops on the last
            // cell.
            cursorOffset_ = textLength_ == FieldWidth ? FieldWidth - 1 : textLength_;
            break;
        case EntryAction::Backspace:
        case EntryAction::Delete:
            // Backspace on the first cell does nothing; elsewhere it is Del left of the cursor.
            if (action == EntryAction::Backspace) {
                if (cursorOffset_ == 0) break;
                --cursorOffset_;
            }
            field.erase(static_cast<std::size_t>(cursorOffset_), 1);
            field += ' ';
            // Del right behind the text takes nothing away: at offset 3 with length 3 this gives
            // 2, and InputLoop raises it to 3 again.
            textLength_ = std::max(0, textLength_ - 1);
            break;
        case EntryAction::Insert:
            // A full field takes no insertion, since the blank would push its last character out.
            if (textLength_ < FieldWidth) {
                field.insert(static_cast<std::size_t>(cursorOffset_), 1, ' ');
                field.pop_back();
                ++textLength_;
            }
            break;
        case EntryAction::Type:
            if (cursorOffset_ < FieldWidth)
                field[static_cast<std::size_t>(cursorOffset_++)] = key[0];
            break;
        default: break;
    }
    WriteField(field);
}

std::string KelpFind::FieldText() {
    console_.SetCursor(FieldRow, FieldColumn);
    std::string field(FieldWidth, ' ');
    ReadScreenText(machine_.screen, field);
    return field;
}

void KelpFind::WriteField(const std::string& field) {
    // Characters only: the cells keep their colours.
    for (int i = 0; i < FieldWidth; ++i)
        machine_.screen.at(FieldRow - 1, FieldColumn - 1 + i).character =
            static_cast<std::uint8_t>(field[static_cast<std::size_t>(i)]);
}

// Accepts up to 8 characters before the first dot and 3 after it: README.TXT has its dot at 6 and
// 10 - 6 - 1 = 3 behind it, but INDEX.HTML has 4 and is refused. A blank field also gives an empty
// string, so the caller treats it like a refusal.
std::string KelpFind::CheckName() {
    const std::string name = RightTrimmed(FieldText());
    const std::size_t dot = name.find('.');
    const bool refused = dot == std::string::npos
                             ? name.size() > 8
                             : dot == 0 || dot > 8 || name.size() - dot - 1 > 3;
    return refused ? std::string() : name;
}

}  // namespace kelp
