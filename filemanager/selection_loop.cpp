// The one selection loop of the main screen: the highlight in the function box or the
// list window, moving, scrolling and paging, Tab between the two, "+" marks, Enter and Esc
// end it; mouse presses move the highlight and releases choose.
#include <algorithm>
#include <array>
#include <utility>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/mouse_event.h"
#include "helpers/scroll_window.h"
#include "helpers/write_screen_text.h"

namespace kelp {

namespace layout = copylayout;

namespace {

enum class Action { Up, Plus, Down, End, PageDown, PageUp, Home, Escape, Tab, Enter, None };

const std::array<std::pair<const std::string*, Action>, 10> KeyActions = {{
    {&keys::Up, Action::Up},
    {&keys::Plus, Action::Plus},
    {&keys::Down, Action::Down},
    {&keys::End, Action::End},
    {&keys::PgDn, Action::PageDown},
    {&keys::PgUp, Action::PageUp},
    {&keys::Home, Action::Home},
    {&keys::Esc, Action::Escape},
    {&keys::Tab, Action::Tab},
    {&keys::Enter, Action::Enter},
}};

Action ActionOf(const std::string& key) {
    for (const auto& [k, action] : KeyActions)
        if (*k == key) return action;
    return Action::None;
}

bool MarksFiles(int function) { return function >= fn::Copy && function <= fn::Erase; }

std::size_t TrimmedLength(const std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? 0 : last + 1;
}

int ListMax(const FileManagerState& s) {
    switch (s.listKind) {
        case ListKind::Files:
            return std::max(s.fileMaxIndex, 0);  // the "No Files" line is line 0
        case ListKind::Directories:
            return s.directoryCount;
        case ListKind::Drives:
            return s.highestDrive;
    }
    return 0;
}

int Indent(const FileManagerState& s) {
    if (s.directoryTable.empty()) return 0;
    return std::min(static_cast<int>(s.directoryTable[0].size()), layout::MaxIndent) / 2;
}

}  // namespace

MouseHit MouseHitArea(const FileManagerState& s, int column, int row) {
    const int function = row - layout::FunctionRowBase;
    if (!s.destinationMode && function >= 0 && function <= s.functionMaximum) {
        const int length =
            static_cast<int>(copytext::FunctionNames[static_cast<std::size_t>(function)].size());
        if (column >= layout::FunctionColumn && column < layout::FunctionColumn + length)
            return {MouseHit::Area::Function, function};
    }
    const int line = row - layout::ListRowBase;
    const int index = s.topIndex + line;
    if (line >= 0 && line <= layout::LastLine && index <= ListMax(s)) {
        int width = layout::FileItemWidth;
        int indent = 0;
        if (s.listKind == ListKind::Drives) width = layout::DriveItemWidth;
        if (s.listKind == ListKind::Directories) {
            const auto i = static_cast<std::size_t>(index);
            width = i < s.directoryTable.size()
                        ? static_cast<int>(TrimmedLength(s.directoryTable[i]))
                        : 0;
            if (index == 0) indent = Indent(s);
        }
        if (column >= s.listColumn - indent && column < s.listColumn + width - indent)
            return {MouseHit::Area::List, line};
    }
    if (row == layout::LegendRow && column >= layout::ChangeColumn && column <= layout::ChangeLast)
        return {MouseHit::Area::Change, 0};
    if (row == layout::LegendRow && column >= layout::ExitColumn && column <= layout::ExitLast)
        return {MouseHit::Area::Exit, 0};
    return {};
}

int KelpCopy::ListMaxIndex() const { return ListMax(state_); }

int KelpCopy::PathIndent() const { return Indent(state_); }

std::string KelpCopy::ItemText(int line) const {
    const FileManagerState& s = state_;
    if (s.activePanel == 0)
        return copytext::FunctionNames[static_cast<std::size_t>(
            std::clamp(line, 0, layout::LastFunction))];
    const std::vector<std::string>& table = s.listKind == ListKind::Files ? s.fileTable
                                            : s.listKind == ListKind::Directories
                                                ? s.directoryTable
                                                : s.driveNames;
    const int index = s.topIndex + line;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::string();
    return table[static_cast<std::size_t>(index)];
}

void KelpCopy::HighlightItem(const std::string& text, int line, int indent, int foreground,
                             int background) {
    const FileManagerState& s = state_;
    if (background > 7) background -= 8;
    const bool list = s.activePanel == 1;
    if (!(list && s.listKind == ListKind::Directories && s.topIndex + line == 0)) indent = 0;
    const int row = (list ? layout::ListRowBase : layout::FunctionRowBase) + line;
    const int column = (list ? s.listColumn : layout::FunctionColumn) - indent;
    std::string shown = list && s.listKind == ListKind::Files ? FormatFileLine(text) : text;
    shown.erase(TrimmedLength(shown));
    PutText(row, column, shown, foreground, background);
}

void KelpCopy::ScrollList(int function) {
    ScrollWindow(machine_.screen, function, 1, layout::ListTop - 1, layout::ListLeft - 1,
                 layout::ListBottom - 1, layout::ListRight - 1, layout::White, layout::Black);
}

void KelpCopy::RedrawList() {
    if (state_.listKind == ListKind::Directories)
        DrawDirectoryList();
    else
        DrawFileList();
}

char* KelpCopy::HighlightedMark() {
    FileManagerState& s = state_;
    const int index = s.listCursor + s.topIndex;
    if (!HasFiles() || index < 0 || static_cast<std::size_t>(index) >= s.markTable.size())
        return nullptr;
    return &s.markTable[static_cast<std::size_t>(index)];
}

void KelpCopy::ToggleMark() {
    FileManagerState& s = state_;
    char* const highlighted = HighlightedMark();
    if (highlighted == nullptr) return;
    char& mark = *highlighted;
    mark = mark != 0 ? 0 : 1;
    s.markCount += mark != 0 ? 1 : -1;
    PutText(layout::ListRowBase + s.listCursor, layout::MarkColumn,
            std::string(1, mark != 0 ? layout::MarkArrow : ' '), layout::White, layout::Black);
}

std::string KelpCopy::MouseCheck() {
    FileManagerState& s = state_;
    int column = 0;
    int row = 0;
    int event = 0;
    MouseEvent(machine_.mouse, column, row, event);
    using namespace mouseevent;
    if (event == RightRelease) return keys::Esc;
    if (event == MiddleRelease) return keys::Tab;
    if (event != LeftPress && event != LeftRelease) return std::string();
    const bool press = event == LeftPress;
    const bool files = s.listKind == ListKind::Files;
    const MouseHit hit = MouseHitArea(s, column, row);
    switch (hit.area) {
        case MouseHit::Area::Function:
            s.oldLine = s.functionNumber;
            s.activePanel = 0;
            s.cursorLine = hit.line;
            s.functionNumber = hit.line;
            if (press) return keys::Handled;
            // A click on a sort function while the file list is shown sorts it at once.
            return files && s.functionNumber <= fn::DateSort ? keys::Enter : std::string();
        case MouseHit::Area::List:
            if (press) {
                s.oldLine = s.listCursor;
                s.activePanel = 1;
                s.armed = true;
                s.cursorLine = hit.line;
                return keys::Handled;
            }
            if (s.armed && (!files || s.functionNumber > fn::DateSort)) {
                s.armed = false;
                return keys::Enter;
            }
            return std::string();
        case MouseHit::Area::Change:
            return press ? std::string() : keys::Tab;
        case MouseHit::Area::Exit:
            return press ? std::string() : keys::Esc;
        case MouseHit::Area::None:
            break;
    }
    return std::string();
}

void KelpCopy::DropClicks() {
    for (int button = 0; button < 3; ++button) {
        machine_.mouse.pressInfo(button);
        machine_.mouse.releaseInfo(button);
    }
}

std::string KelpCopy::WaitSelectionKey() {
    std::string key;
    for (;;) {
        key = console_.ReadKey();
        if (key.empty() && state_.mousePresent) key = MouseCheck();
        if (!key.empty()) break;
        machine_.idle();
    }
    // Keys that came in together with this one were typed ahead of what the screen
    // showed: dropped. One typed after it is read at the next wait and acts.
    machine_.keyboard.clear();
    if (state_.mousePresent) machine_.mouse.hideCursor();
    return key;
}

void KelpCopy::SelectionLoop() {
    FileManagerState& s = state_;
    // Keys typed and clicks made while the list was read and drawn, or while an operation
    // ran, are stale.
    console_.DrainKeys();
    DropClicks();
    s.backFlag = false;
    s.cursorLine = s.activePanel == 1 ? s.listCursor : s.functionNumber;
    s.oldLine = s.cursorLine;
    int& cursor = s.cursorLine;
    for (;;) {
        ShowTitle(s.listTitles[static_cast<std::size_t>(s.activePanel)]);
        const bool list = s.activePanel == 1;
        const bool files = s.listKind == ListKind::Files;
        if (list) {
            s.listCursor = cursor;
            const auto index = static_cast<std::size_t>(s.topIndex + cursor);
            if (files && index < s.markTable.size() && s.markTable[index] != 0)
                PutText(layout::ListRowBase + cursor, layout::MarkColumn,
                        std::string(1, layout::MarkArrow), layout::White, layout::Black);
        } else {
            s.functionNumber = cursor;
        }
        const int indent = PathIndent();
        HighlightItem(ItemText(s.oldLine), s.oldLine, indent, layout::White, layout::Black);
        HighlightItem(ItemText(cursor), cursor, indent, layout::Black, layout::White);

        Action action = ActionOf(WaitSelectionKey());
        const bool active = s.activePanel == 1;
        const int max = ListMaxIndex();
        if (action == Action::Plus) {
            if (!MarksFiles(s.functionNumber) || !files) continue;
            s.activePanel = 1;
            cursor = s.listCursor;
            s.oldLine = cursor;
            ToggleMark();
            action = Action::Down;
        }
        switch (action) {
            case Action::Up:
                if (cursor > 0) {
                    s.oldLine = cursor--;
                } else if (s.topIndex > 0 && active) {
                    s.oldLine = cursor + 1;
                    ScrollList(7);
                    --s.topIndex;
                    if (s.listKind == ListKind::Directories && cursor + s.topIndex > 0)
                        DrawTreeMark(cursor);
                }
                break;
            case Action::Down:
                if (s.activePanel == 0) {
                    if (cursor < s.functionMaximum) s.oldLine = cursor++;
                } else if (cursor < max - s.topIndex && cursor < layout::LastLine) {
                    s.oldLine = cursor++;
                } else if (s.topIndex < max - layout::LastLine) {
                    s.oldLine = cursor - 1;
                    ScrollList(6);
                    ++s.topIndex;
                    if (s.listKind == ListKind::Directories) DrawTreeMark(cursor);
                }
                break;
            case Action::End:
                s.oldLine = cursor;
                if (!active)
                    cursor = s.functionMaximum;
                else
                    cursor = std::min(layout::LastLine, max - s.topIndex);
                break;
            case Action::PageDown:
                if (active && max - s.topIndex > layout::LastLine) {
                    s.topIndex = max - s.topIndex > 2 * layout::LastLine + 2
                                     ? s.topIndex + layout::PageLines
                                     : max - layout::LastLine;
                    RedrawList();
                }
                break;
            case Action::PageUp:
                if (active && s.topIndex > 0) {
                    s.topIndex = std::max(0, s.topIndex - layout::PageLines);
                    RedrawList();
                }
                break;
            case Action::Home:
                s.oldLine = cursor;
                cursor = 0;
                break;
            case Action::Tab:
                if (!s.destinationMode) {
                    s.activePanel = 1 - s.activePanel;
                    cursor = s.activePanel == 1 ? s.listCursor : s.functionNumber;
                    s.oldLine = cursor;
                }
                break;
            case Action::Escape:
                s.backFlag = true;
                [[fallthrough]];
            case Action::Enter:
                if (MarksFiles(s.functionNumber) && files && !s.backFlag) {
                    char* const highlighted = HighlightedMark();
                    if (s.markCount == 0 && highlighted != nullptr) {
                        *highlighted = 1;
                        s.markCount = 1;
                    }
                    s.sourcePath = s.currentPath;
                }
                return;
            case Action::Plus:
            case Action::None:
                break;
        }
    }
}

}  // namespace kelp
