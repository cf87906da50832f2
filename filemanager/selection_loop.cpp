// The one selection loop of the main screen: the highlight in the function box or the
// list window, moving, scrolling and paging, Tab between the two, "+" marks, Enter and Esc
// end it; mouse presses move the highlight and releases choose.
#include <algorithm>

#include "filemanager/filemanager_input.h"
#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/right_trimmed.h"
#include "helpers/scroll_window.h"

namespace kelp {

namespace layout = copylayout;

namespace {

// Tests a range, so it relies on the order of the Function enumerators: one placed between Copy
// and Erase would mark files too.
bool MarksFiles(Function function) {
    return function >= Function::Copy && function <= Function::Erase;
}

bool Sorts(Function function) { return function <= Function::DateSort; }

// Half the length of the first entry, which is capped at MaxIndent before the halving; the
// division drops a remainder, so 7 characters give 3. An empty table gives 0.
int Indent(const std::vector<std::string>& directories) {
    if (directories.empty()) return 0;
    return std::min(static_cast<int>(directories[0].size()), layout::MaxIndent) / 2;
}

// The window of the list that `selection` shows, const or not.
template <class S>
auto& ShownList(S& selection) {
    switch (selection.listKind) {
        case ListKind::Files: return selection.files;
        case ListKind::Directories: return selection.directories;
        case ListKind::Drives: break;
    }
    return selection.drives;
}

}  // namespace

ListWindow& Selection::List() { return ShownList(*this); }

const ListWindow& Selection::List() const { return ShownList(*this); }

// Tries the function box, then the list, then the legend row; the first match wins. For a list hit
// the result holds the line within the window, not the index into the table, which is what
// ListWindow::Choose is given later.
ClickPlace ClickPlaceOf(const Selection& s, bool choosingDestination,
                        const std::vector<std::string>& directories, int column, int row) {
    const int function = row - layout::FunctionRowBase;
    // While a destination is being chosen the function box takes no clicks, and the position falls
    // through to the tests below.
    if (!choosingDestination && function >= 0 && function <= s.functions.LastIndex()) {
        const int length =
            static_cast<int>(copytext::FunctionNames[static_cast<std::size_t>(function)].size());
        if (column >= layout::FunctionColumn && column < layout::FunctionColumn + length)
            return {ClickPlace::Area::Function, function};
    }
    const int line = row - layout::ListRowBase;
    const int index = s.List().Top() + line;
    // The index test turns away the blank lines under a list shorter than its window.
    if (line >= 0 && line <= layout::LastLine && index <= s.List().LastIndex()) {
        int width = layout::FileItemWidth;
        int indent = 0;
        if (s.listKind == ListKind::Drives) width = layout::DriveItemWidth;
        if (s.listKind == ListKind::Directories) {
            const auto i = static_cast<std::size_t>(index);
            // Directory names are as wide as their trimmed text, so a click to the right of a name
            // misses it. An index past the table gets width 0 and matches no column.
            width =
                i < directories.size() ? static_cast<int>(RightTrimmed(directories[i]).size()) : 0;
            // Entry 0 is drawn further left, so its clickable range moves too: with listColumn 60,
            // width 8 and indent 4 it covers columns 56 to 63. The test is on the index, so a
            // scrolled list has no indented top line.
            if (index == 0) indent = Indent(directories);
        }
        if (column >= s.listColumn - indent && column < s.listColumn + width - indent)
            return {ClickPlace::Area::List, line};
    }
    if (row == layout::LegendRow && column >= layout::ChangeColumn && column <= layout::ChangeLast)
        return {ClickPlace::Area::Change, 0};
    if (row == layout::LegendRow && column >= layout::ExitColumn && column <= layout::ExitLast)
        return {ClickPlace::Area::Exit, 0};
    return {};
}

SelectAction ActionOfKey(const std::string& key) { return ActionOfKey(SelectKeys, key); }

// An empty result means the event is ignored and WaitSelection goes on waiting.
std::optional<SelectMeaning> ClickMeaning(const MouseHit& hit, const ClickPlace& place,
                                          bool filesShown, Function function, bool armed) {
    using A = SelectAction;
    // The other buttons act on release wherever the pointer is: right goes back, the remaining one
    // switches the panel.
    if (hit.button != MouseButton::Left) {
        if (hit.press) return std::nullopt;
        return SelectMeaning{hit.button == MouseButton::Right ? A::Back : A::SwitchPanel};
    }
    switch (place.area) {
        case ClickPlace::Area::Function:
            if (hit.press) return SelectMeaning{A::PointAtFunction, place.line};
            // A click on a sort function while the file list is shown sorts it at once.
            return SelectMeaning{filesShown && place.line <= static_cast<int>(Function::DateSort)
                                     ? A::SortNow
                                     : A::TakeFunction,
                                 place.line};
        case ClickPlace::Area::List:
            if (hit.press) return SelectMeaning{A::PointAtLine, place.line};
            // A release in the list chooses only after a press there has set armed. It does
            // nothing when files are shown and a sort function is current, since there is no file
            // to choose for a sort.
            if (armed && (!filesShown || !Sorts(function))) return SelectMeaning{A::ChooseArmed};
            return std::nullopt;
        case ClickPlace::Area::Change:
            if (hit.press) return std::nullopt;
            return SelectMeaning{A::SwitchPanel};
        case ClickPlace::Area::Exit:
            if (hit.press) return std::nullopt;
            return SelectMeaning{A::Back};
        case ClickPlace::Area::None: break;
    }
    return std::nullopt;
}

// ClickPlaceOf uses the same calculation, which keeps the drawn place of entry 0 and its clickable
// place together.
int KelpCopy::PathIndent() const { return Indent(directoryStep_.table); }

std::string KelpCopy::ItemText(int line) const {
    const Selection& s = selection_;
    if (s.panel == Panel::Functions)
        return copytext::FunctionNames[static_cast<std::size_t>(
            std::clamp(line, 0, layout::LastFunction))];
    const std::vector<std::string>& table = s.listKind == ListKind::Files ? fileStep_.table
                                            : s.listKind == ListKind::Directories
                                                ? directoryStep_.table
                                                : driveStep_.names;
    const int index = s.List().Top() + line;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::string();
    return table[static_cast<std::size_t>(index)];
}

// Draws one line of the active panel in the given colours; SelectionLoop uses it both to remove
// the old highlight and to draw the new one.
void KelpCopy::HighlightItem(const std::string& text, int line, int indent, int foreground,
                             int background) {
    const Selection& s = selection_;
    // Brings backgrounds 8 to 15 down to 0 to 7, so 15 becomes 7.
    if (background > 7) background -= 8;
    const bool list = s.panel == Panel::List;
    // The caller passes the indent for whatever line it draws; it is kept only for directory entry
    // 0.
    if (!(list && s.listKind == ListKind::Directories && s.List().Top() + line == 0)) indent = 0;
    const int row = (list ? layout::ListRowBase : layout::FunctionRowBase) + line;
    const int column = (list ? s.listColumn : layout::FunctionColumn) - indent;
    const std::string shown = list && s.listKind == ListKind::Files ? FormatFileLine(text) : text;
    PokeText(row, column, RightTrimmed(shown), foreground, background);
}

// The layout counts rows and columns from 1, ScrollWindow from 0, hence each - 1.
void KelpCopy::ScrollList(ScrollDirection direction) {
    ScrollWindow(machine_.screen, direction, 1, layout::ListTop - 1, layout::ListLeft - 1,
                 layout::ListBottom - 1, layout::ListRight - 1, layout::White, layout::Black);
}

void KelpCopy::RedrawList() {
    if (selection_.listKind == ListKind::Directories)
        DrawDirectoryList();
    else
        DrawFileList();
}

void KelpCopy::ToggleMark() {
    ListWindow& files = selection_.files;
    // When the window refuses the mark, the screen is left as it is.
    if (!files.ToggleMark()) return;
    PokeText(layout::ListRowBase + files.HighlightLine(), layout::MarkColumn,
             std::string(1, files.IsMarked(files.HighlightIndex()) ? layout::MarkArrow : ' '),
             layout::White, layout::Black);
}

void KelpCopy::DropClicks() {
    for (int button = 0; button < 3; ++button) {
        machine_.mouse.pressInfo(button);
        machine_.mouse.releaseInfo(button);
    }
}

// Reads the selection as it stands now, so the same click can mean something else after the list,
// the function or armed has changed.
std::optional<SelectMeaning> KelpCopy::ClickMeaningOf(const MouseHit& hit) const {
    const Selection& s = selection_;
    const ClickPlace place =
        ClickPlaceOf(s, destination_.choosing, directoryStep_.table, hit.column, hit.row);
    return ClickMeaning(hit, place, s.listKind == ListKind::Files, s.CurrentFunction(), s.armed);
}

// Waits for one input that Apply can act on and returns its meaning. Clicks without a meaning, and
// clicks that merely take a function, keep it waiting.
SelectMeaning KelpCopy::WaitSelection() {
    Selection& s = selection_;
    SelectMeaning meaning;
    for (;;) {
        const InputEvent input = WaitInput(console_, mousePresent_);
        if (const MouseHit* hit = std::get_if<MouseHit>(&input)) {
            const auto clicked = ClickMeaningOf(*hit);
            if (!clicked) continue;
            if (clicked->action == SelectAction::TakeFunction) {
                // The box takes the function; the screen shows it at the next input.
                s.panel = Panel::Functions;
                s.functions.Choose(clicked->line);
                continue;
            }
            meaning = *clicked;
        } else {
            // Any key ends the wait, even one without an action; Apply then changes nothing and
            // the loop draws the highlight again.
            meaning = {ActionOfKey(KeyOf(input))};
        }
        break;
    }
    // Keys that came in together with this one were typed ahead of what the screen
    // showed: dropped. One typed after it is read at the next wait and acts.
    machine_.keyboard.clear();
    // The pointer is taken off before the caller starts to change the screen.
    if (mousePresent_) machine_.mouse.hideCursor();
    return meaning;
}

// Returns true when the selection loop has to end. The first switch deals with clicks and marks
// and may replace the action; the second carries out what remains on the active window.
bool KelpCopy::Apply(const SelectMeaning& meaning) {
    Selection& s = selection_;
    const bool files = s.listKind == ListKind::Files;
    SelectAction action = meaning.action;
    switch (action) {
        // Both move the highlight to the function, but SortNow also ends the loop, with ending
        // still Chosen.
        case SelectAction::PointAtFunction:
        case SelectAction::SortNow:
            s.panel = Panel::Functions;
            s.functions.Choose(meaning.line);
            return action == SelectAction::SortNow;
        case SelectAction::PointAtLine:
            s.panel = Panel::List;
            s.armed = true;
            s.List().Choose(meaning.line);
            return false;
        case SelectAction::ChooseArmed:
            // Disarmed here, so another release needs a new press in the list before it can
            // choose.
            s.armed = false;
            action = SelectAction::Choose;
            break;
        case SelectAction::Mark:
            // Marks exist only for the functions from Copy to Erase with the file list shown;
            // otherwise the key is ignored.
            if (!MarksFiles(s.CurrentFunction()) || !files) return false;
            s.panel = Panel::List;
            s.files.Settle();
            ToggleMark();
            // After marking, the action goes on as Down, so pressing the key repeatedly marks one
            // file after another.
            action = SelectAction::Down;
            break;
        default: break;
    }
    // Picked only now because the first switch may have changed the panel.
    ListWindow& window = s.panel == Panel::List ? s.List() : s.functions;
    Redraw redraw = Redraw::Nothing;
    switch (action) {
        case SelectAction::Up: redraw = window.Up(); break;
        case SelectAction::Down: redraw = window.Down(); break;
        case SelectAction::End: redraw = window.End(); break;
        case SelectAction::Home: redraw = window.Home(); break;
        case SelectAction::PageDown: redraw = window.PageDown(); break;
        case SelectAction::PageUp: redraw = window.PageUp(); break;
        case SelectAction::SwitchPanel:
            // During the choice of a destination the highlight cannot leave its panel.
            if (!destination_.choosing) {
                s.panel = s.panel == Panel::List ? Panel::Functions : Panel::List;
                (s.panel == Panel::List ? s.List() : s.functions).Settle();
            }
            return false;
        // A choice returns true as well; ending is what tells the two apart afterwards.
        case SelectAction::Back: s.ending = Ending::Back; return true;
        case SelectAction::Choose:
            if (MarksFiles(s.CurrentFunction()) && files) {
                // Enter on a file with none marked takes the highlighted one; no arrow.
                if (s.files.MarkCount() == 0) s.files.ToggleMark();
                // Keeps the directory the files come from, as currentPath_ is at the moment of the
                // choice.
                destination_.sourcePath = currentPath_;
            }
            return true;
        default: return false;
    }
    // A scroll moves the rows already on screen; the text of the uncovered line is drawn by the
    // next pass of SelectionLoop. Only Redraw::Window draws the whole list again.
    if (redraw == Redraw::ScrolledUp || redraw == Redraw::ScrolledDown) {
        ScrollList(ScrollOf(redraw));
        // The uncovered directory line needs its tree mark, except entry 0. Scrolling up cannot
        // uncover entry 0, so the index matters only for scrolling down.
        if (s.listKind == ListKind::Directories &&
            (redraw == Redraw::ScrolledUp || window.HighlightIndex() > 0))
            DrawTreeMark(window.HighlightLine());
    } else if (redraw == Redraw::Window) {
        RedrawList();
    }
    return false;
}

// Each pass draws the title and highlight, waits for one input and applies it. On return, ending
// and the windows hold the result.
void KelpCopy::SelectionLoop() {
    Selection& s = selection_;
    // Keys typed and clicks made while the list was read and drawn, or while an operation
    // ran, are stale.
    console_.DrainKeys();
    DropClicks();
    // Chosen is the default; Apply changes it only for Back.
    s.ending = Ending::Chosen;
    (s.panel == Panel::List ? s.List() : s.functions).Settle();
    for (;;) {
        ShowTitle(s.titles[s.panel == Panel::List ? 1 : 0]);
        // Bound anew in each pass, since Apply may have switched the panel or moved to another
        // list line.
        const ListWindow& window = s.panel == Panel::List ? s.List() : s.functions;
        // A line just uncovered by scrolling has lost its arrow, so the arrow of a marked file is
        // drawn again.
        if (s.panel == Panel::List && s.listKind == ListKind::Files &&
            s.files.IsMarked(s.files.HighlightIndex()))
            PokeText(layout::ListRowBase + s.files.HighlightLine(), layout::MarkColumn,
                     std::string(1, layout::MarkArrow), layout::White, layout::Black);
        const int indent = PathIndent();
        // The previous line goes first: if it is also the highlighted one, the highlight drawn
        // second stays visible.
        HighlightItem(ItemText(window.PreviousLine()), window.PreviousLine(), indent, layout::White,
                      layout::Black);
        HighlightItem(ItemText(window.HighlightLine()), window.HighlightLine(), indent,
                      layout::Black, layout::White);
        if (Apply(WaitSelection())) return;
    }
}

}  // namespace kelp
