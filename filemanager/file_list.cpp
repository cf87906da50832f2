// Reading a directory into a table, the file list with its status rows, and the sorts.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/list_directory.h"
#include "helpers/sort_strings.h"
#include "helpers/write_screen_text.h"

namespace kelp {

namespace layout = copylayout;

namespace {

// Position of the dot in a record's name field, or npos.
std::size_t NameDot(const std::string& record) {
    const std::size_t dot = record.find('.');
    return dot < std::min(record.size(), layout::NameWidth) ? dot : std::string::npos;
}

// The extension from the name field, blank-padded to `width`.
std::string Extension(const std::string& record, std::size_t width) {
    const std::size_t dot = NameDot(record);
    std::string extension;
    if (dot != std::string::npos)
        extension = record.substr(dot + 1, std::min(record.size(), layout::NameWidth) - dot - 1);
    extension.resize(width, ' ');
    return extension;
}

// The DOS date and time words of a directory entry as one ordered number.
std::uint64_t Stamp(const DirEntry& entry) {
    return static_cast<std::uint64_t>(entry.date) << 16 | entry.time;
}

}  // namespace

std::string FormatFileLine(const std::string& record) {
    const std::size_t dot = NameDot(record);
    if (dot == std::string::npos) return record;
    std::string line = record.substr(0, dot);
    line.resize(layout::BaseNameWidth, ' ');
    line += Extension(record, layout::ShownExtension);
    const std::size_t tail = std::min(record.size(), layout::RecordTail);
    return line + record.substr(record.size() - tail);
}

void SortFileTable(std::vector<std::string>& table, int count, SortKind kind,
                   const FileStamp& stamp) {
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), table.size());
    switch (kind) {
        case SortKind::Name:
            SortStrings(static_cast<int>(layout::RecordLength), static_cast<int>(n), table, 0);
            break;
        case SortKind::Extension: {
            for (std::size_t i = 0; i < n; ++i)
                table[i].insert(0, Extension(table[i], layout::ExtensionKey));
            SortStrings(static_cast<int>(layout::ExtensionKey + layout::RecordLength),
                        static_cast<int>(n), table, 0);
            for (std::size_t i = 0; i < n; ++i) table[i].erase(0, layout::ExtensionKey);
            break;
        }
        case SortKind::Date: {
            // Oldest first by the whole date and time; equal times keep their order.
            std::vector<std::pair<std::uint64_t, std::size_t>> order(n);
            for (std::size_t i = 0; i < n; ++i)
                order[i] = {stamp(table[i].substr(0, table[i].find(' '))), i};
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::string> sorted(n);
            for (std::size_t i = 0; i < n; ++i) sorted[i] = std::move(table[order[i].second]);
            std::move(sorted.begin(), sorted.end(), table.begin());
            break;
        }
        case SortKind::None:
            break;
    }
}

int KelpCopy::ReadListing(std::vector<std::string>& table, std::size_t width) {
    const std::string blank(width, ' ');
    for (std::size_t i = 1; i < table.size() && table[i] != blank; ++i) table[i] = blank;
    const ListKind kind = state_.listKind;
    ListDirectory(machine_.dos, static_cast<int>(kind), table);
    std::size_t found = 0;
    while (found + 1 < table.size() && !table[found + 1].empty() && table[found + 1][0] != '\0')
        ++found;
    // Files move down over the pattern in element 0; directories keep it and lose the
    // skipped entries (. and .. of a subdirectory).
    const bool files = kind == ListKind::Files;
    const std::size_t skipped = files ? 0 : static_cast<std::size_t>(state_.skipCount);
    if (found == 0) {
        // Nothing listed (a subdirectory lists at least . and ..): a directory that is gone
        // or cannot be read is an error, not an empty list.
        const std::string pattern = table[0].substr(0, table[0].find('\0'));
        FindState search;
        DirEntry entry;
        const int code = machine_.dos.FindFirst(pattern, static_cast<std::uint8_t>(kind), search,
                                                entry, true);
        if (code == doscode::PathNotFound || code == doscode::FileNotFound)
            Console::RaiseError(errnum::PathNotFound);
        if (code != 0 && code != doscode::NoMoreFiles)
            Console::RaiseError(errnum::PermissionDenied);
    }
    const std::size_t drop = files ? 1 : std::min(skipped, found);
    const std::size_t first = files ? 0 : 1;
    table.erase(table.begin() + static_cast<std::ptrdiff_t>(first),
                table.begin() + static_cast<std::ptrdiff_t>(first + drop));
    return files ? static_cast<int>(found) - 1 : static_cast<int>(found - drop);
}

std::string KelpCopy::FileName(int index) const {
    const auto& table = state_.fileTable;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::string();
    const std::string& record = table[static_cast<std::size_t>(index)];
    return record.substr(0, record.find(' '));
}

void KelpCopy::ReadFileList() {
    FileManagerState& s = state_;
    s.fileTable[0] = s.currentPath + copytext::AllFiles + '\0';
    s.fileMaxIndex = ReadListing(s.fileTable, layout::RecordLength);
    const int max = s.fileMaxIndex;
    if (max - s.topIndex < s.listCursor) s.listCursor = max - s.topIndex;
    if (max > layout::LastLine - 1 && max - s.topIndex < layout::PageLines)
        s.topIndex = max - layout::LastLine;
    // A list that shrank below the window: the window shows its end, the cursor its last.
    if (s.topIndex > std::max(0, max - layout::LastLine)) {
        s.topIndex = std::max(0, max - layout::LastLine);
        s.listCursor = max - s.topIndex;
    }
    s.listCursor = std::clamp(s.listCursor, 0, std::max(0, max - s.topIndex));
    if (max == -1) {
        s.fileTable[0] = copytext::NoFiles;
        s.listCursor = 0;
        s.topIndex = 0;
    }
    s.markTable.assign(static_cast<std::size_t>(std::max(max, 0)) + 1, 0);
    s.markCount = 0;
}

void KelpCopy::SelectFiles() {
    FileManagerState& s = state_;
    s.listColumn = layout::FileColumn;
    s.listKind = ListKind::Files;
    s.activePanel = 1;
    s.markCount = 0;
    s.listCursor = s.fileCursor;
    s.skipCount = 1;
    s.functionMaximum = layout::LastFileFunction;
    s.listTitles[1] = copytext::SelectFiles;
    bool read = true;
    if (s.destinationMode) {
        s.destinationMode = false;
        read = s.functionNumber != fn::Copy;
    }
    if (read) ReadFileList();
    StatusText(layout::FreeSpaceRow, layout::StatusColumn, s.freeSpaceText + copytext::BytesFree);
    const std::string& path = s.currentPath;
    StatusText(layout::PathRow, layout::StatusColumn,
               copytext::PathIs + path.substr(path.size() - std::min(path.size(), layout::ShownPath)));
    StatusText(layout::CountRow, layout::CountColumn,
               Console::NumberString(s.fileMaxIndex + 1) + " " + copytext::FileCount);
    SortFiles();
    DrawFileList();
    SelectionLoop();
}

void KelpCopy::SortFiles() {
    FileManagerState& s = state_;
    if (s.fileMaxIndex <= 1) return;
    if (s.functionNumber <= fn::DateSort) s.sortKind = static_cast<SortKind>(s.functionNumber);
    if (s.sortKind != SortKind::Date) {
        SortFileTable(s.fileTable, s.fileMaxIndex + 1, s.sortKind, FileStamp());
        return;
    }
    // The records give the time only to the minute and the year in two digits: the
    // directory's entries give the whole date and time.
    std::unordered_map<std::string, std::uint64_t> stamps;
    FindState search;
    DirEntry entry;
    const std::string pattern = s.currentPath + copytext::AllFiles;
    for (int code = machine_.dos.FindFirst(pattern, 0, search, entry, true); code == 0;
         code = machine_.dos.FindNext(search, entry))
        stamps.emplace(entry.name, Stamp(entry));
    SortFileTable(s.fileTable, s.fileMaxIndex + 1, SortKind::Date,
                  [&stamps](const std::string& name) {
                      const auto found = stamps.find(name);
                      return found == stamps.end() ? 0 : found->second;
                  });
}

void KelpCopy::DrawFileList() {
    const FileManagerState& s = state_;
    ClearListWindow();
    for (int i = std::min(layout::LastLine, ListMaxIndex() - s.topIndex); i >= 0; --i)
        PutText(layout::ListRowBase + i, layout::FileColumn,
                FormatFileLine(s.fileTable[static_cast<std::size_t>(s.topIndex + i)]),
                layout::White, layout::Black);
}

}  // namespace kelp
