// The directory list: the subdirectories of currentPath under its path line, with tree
// marks; Enter descends or chooses, Esc goes up one level.
#include <algorithm>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/sort_strings.h"

namespace kelp {

namespace layout = copylayout;

namespace {

// Paths here end in a backslash, so three characters is a drive's root, the one path with nothing
// above it.
constexpr std::size_t RootLength = 3;  // "C:\"

std::string RightTrimmed(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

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

// At a root there is no level above, so the back flag is raised instead.
void KelpCopy::GoUpOneLevel() {
    if (!kelp::GoUpOneLevel(state_.currentPath, state_.leftDirectory)) state_.backFlag = true;
}

int KelpCopy::ListSubdirectories() {
    FileManagerState& s = state_;
    s.listKind = ListKind::Directories;
    // A subdirectory lists . and .. first; a root has neither, and skipping two there would lose
    // real entries.
    s.skipCount = s.currentPath.size() == RootLength ? 0 : 2;
    s.directoryTable[0] = s.currentPath + copytext::AllFiles + '\0';
    s.directoryCount = ReadListing(s.directoryTable, layout::DirectoryWidth);
    return s.directoryCount;
}

void KelpCopy::SelectDirectory() {
    FileManagerState& s = state_;
    s.listColumn = layout::DriveColumn;
    s.functionMaximum = layout::LastFunction;
    ClearStatusRows(layout::PathRow, layout::CountRow + 1);
    if (!s.backFlag) ShowFreeSpace(s.driveNumber);
    for (;;) {
        s.activePanel = 1;
        if (ListSubdirectories() == 0) return;
        // The names begin at element 1; element 0 is kept for the path line.
        SortStrings(static_cast<int>(layout::DirectoryWidth), s.directoryCount, s.directoryTable,
                    1);
        s.listCursor = 0;
        s.topIndex = 0;
        if (!s.leftDirectory.empty()) {
            const int count = s.directoryCount;
            for (int i = 1; i <= count; ++i) {
                if (RightTrimmed(s.directoryTable[static_cast<std::size_t>(i)]) != s.leftDirectory)
                    continue;
                if (i <= layout::LastLine) {
                    s.listCursor = i;
                } else {
                    s.topIndex = i < count - 11 ? i - 11 : count - layout::LastLine;
                    s.listCursor = i - s.topIndex;
                }
                break;
            }
        }
        DrawDirectoryList();
        SelectionLoop();
        if (s.backFlag) {
            if (s.currentPath.size() == RootLength) return;
            GoUpOneLevel();
            continue;
        }
        const int chosen = s.listCursor + s.topIndex;
        if (chosen == 0) return;
        s.currentPath += RightTrimmed(s.directoryTable[static_cast<std::size_t>(chosen)]) + "\\";
        if (s.functionNumber > fn::Display) return;
    }
}

void KelpCopy::DrawTreeMark(int line) {
    const int index = state_.topIndex + line;
    // Tested by table index, not screen line: a scrolled window closes the tree only at the true
    // last entry.
    const char mark = index == state_.directoryCount ? layout::TreeLast : layout::TreeBranch;
    PutText(layout::ListRowBase + line, layout::TreeColumn, std::string(1, mark), layout::White,
            layout::Black);
}

void KelpCopy::DrawDirectoryList() {
    FileManagerState& s = state_;
    // Overwrites the search pattern, which ListSubdirectories writes afresh before each read.
    s.directoryTable[0] = PathLine(s.currentPath);
    ClearListWindow();
    for (int i = std::min(layout::LastLine, s.directoryCount - s.topIndex); i >= 1; --i) {
        DrawTreeMark(i);
        PutText(layout::ListRowBase + i, layout::DriveColumn,
                s.directoryTable[static_cast<std::size_t>(s.topIndex + i)], layout::White,
                layout::Black);
    }
    if (s.topIndex > 0) DrawTreeMark(0);
    PutText(layout::ListRowBase, layout::DriveColumn - (s.topIndex == 0 ? PathIndent() : 0),
            s.directoryTable[static_cast<std::size_t>(s.topIndex)], layout::White, layout::Black);
}

}  // namespace kelp
