// The directory list: the subdirectories of currentPath under its path line, with tree
// marks; Enter descends or chooses, Esc goes up one level.
#include <algorithm>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/right_trimmed.h"
#include "helpers/sort_strings.h"

namespace kelp {

namespace layout = copylayout;

namespace {

constexpr std::size_t RootLength = 3;  // "C:\"

// The path line: the whole path, or its last characters where it would leave the window.
std::string PathLine(const std::string& path) {
    return path.size() > layout::ShownPathLine ? path.substr(path.size() - layout::ShownPathLine)
                                               : path;
}

}  // namespace

bool GoUpOneLevel(std::string& path, std::string& leftDirectory) {
    if (path.size() <= RootLength) {
        leftDirectory.clear();
        return false;
    }
    path.pop_back();
    const std::size_t cut = path.find_last_of('\\') + 1;
    leftDirectory = path.substr(cut);
    path.erase(cut);
    return true;
}

void KelpCopy::GoUpOneLevel() {
    if (!kelp::GoUpOneLevel(currentPath_, directoryStep_.leftDirectory))
        selection_.ending = Ending::Back;
}

int KelpCopy::ListSubdirectories() {
    DirectoryStep& d = directoryStep_;
    selection_.listKind = ListKind::Directories;
    d.table[0] = currentPath_ + copytext::AllFiles + '\0';
    d.count = ReadListing(d.table, layout::DirectoryWidth, ListKind::Directories,
                          currentPath_.size() == RootLength ? 0 : 2);
    return d.count;
}

void KelpCopy::SelectDirectory() {
    Selection& s = selection_;
    DirectoryStep& d = directoryStep_;
    s.listColumn = layout::DriveColumn;
    s.functions.SetCount(layout::LastFunction + 1);
    ClearStatusRows(layout::PathRow, layout::CountRow + 1);
    if (!s.Back()) ShowFreeSpace(driveStep_.driveNumber);
    for (;;) {
        s.panel = Panel::List;
        if (ListSubdirectories() == 0) return;
        SortStrings(static_cast<int>(layout::DirectoryWidth), d.count, d.table, 1);
        // Back from a subdirectory: the highlight on the one left.
        s.directories.Reset(d.count + 1);
        if (!d.leftDirectory.empty()) {
            for (int i = 1; i <= d.count; ++i) {
                if (RightTrimmed(d.table[static_cast<std::size_t>(i)]) != d.leftDirectory) continue;
                s.directories.Place(i);
                break;
            }
        }
        DrawDirectoryList();
        SelectionLoop();
        if (s.Back()) {
            if (currentPath_.size() == RootLength) return;
            GoUpOneLevel();
            continue;
        }
        const int chosen = s.directories.HighlightIndex();
        if (chosen == 0) return;
        currentPath_ += RightTrimmed(d.table[static_cast<std::size_t>(chosen)]) + "\\";
        if (s.CurrentFunction() > Function::Display) return;
    }
}

void KelpCopy::DrawTreeMark(int line) {
    const int index = selection_.directories.Top() + line;
    const char mark = index == directoryStep_.count ? layout::TreeLast : layout::TreeBranch;
    PokeText(layout::ListRowBase + line, layout::TreeColumn, std::string(1, mark), layout::White,
             layout::Black);
}

void KelpCopy::DrawDirectoryList() {
    DirectoryStep& d = directoryStep_;
    const int top = selection_.directories.Top();
    d.table[0] = PathLine(currentPath_);
    ClearListWindow();
    for (int i = std::min(layout::LastLine, d.count - top); i >= 1; --i) {
        DrawTreeMark(i);
        PokeText(layout::ListRowBase + i, layout::DriveColumn,
                 d.table[static_cast<std::size_t>(top + i)], layout::White, layout::Black);
    }
    if (top > 0) DrawTreeMark(0);
    PokeText(layout::ListRowBase, layout::DriveColumn - (top == 0 ? PathIndent() : 0),
             d.table[static_cast<std::size_t>(top)], layout::White, layout::Black);
}

}  // namespace kelp
