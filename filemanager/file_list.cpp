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
        case SortKind::None: break;
    }
}

int KelpCopy::ReadListing(std::vector<std::string>& table, std::size_t width, ListKind kind,
                          int skipCount) {
    const std::string blank(width, ' ');
    for (std::size_t i = 1; i < table.size() && table[i] != blank; ++i) table[i] = blank;
    ListDirectory(machine_.dos, static_cast<int>(kind), table);
    std::size_t found = 0;
    while (found + 1 < table.size() && !table[found + 1].empty() && table[found + 1][0] != '\0')
        ++found;
    // Files move down over the pattern in element 0; directories keep it and lose the
    // skipped entries (. and .. of a subdirectory).
    const bool files = kind == ListKind::Files;
    const std::size_t skipped = files ? 0 : static_cast<std::size_t>(skipCount);
    if (found == 0) {
        // Nothing listed (a subdirectory lists at least . and ..): a directory that is gone
        // or cannot be read is an error, not an empty list.
        const std::string pattern = table[0].substr(0, table[0].find('\0'));
        FindState search;
        DirEntry entry;
        const int code =
            machine_.dos.FindFirst(pattern, static_cast<std::uint8_t>(kind), search, entry, true);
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
    const auto& table = fileStep_.table;
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::string();
    const std::string& record = table[static_cast<std::size_t>(index)];
    return record.substr(0, record.find(' '));
}

void KelpCopy::ReadFileList() {
    FileStep& f = fileStep_;
    f.table[0] = currentPath_ + copytext::AllFiles + '\0';
    f.maxIndex = ReadListing(f.table, layout::RecordLength, ListKind::Files, 1);
    selection_.files.Reread(f.maxIndex + 1);
    if (f.maxIndex == -1) f.table[0] = copytext::NoFiles;
}

void KelpCopy::SelectFiles() {
    Selection& s = selection_;
    FileStep& f = fileStep_;
    s.listColumn = layout::FileColumn;
    s.listKind = ListKind::Files;
    s.panel = Panel::List;
    s.files.ClearMarks();
    s.functions.SetCount(layout::LastFileFunction + 1);
    s.titles[1] = copytext::SelectFiles;
    bool read = true;
    if (destination_.choosing) {
        destination_.choosing = false;
        read = s.CurrentFunction() != Function::Copy;
    }
    if (read) ReadFileList();
    StatusText(layout::FreeSpaceRow, layout::StatusColumn, f.freeSpaceText + copytext::BytesFree);
    const std::string& path = currentPath_;
    StatusText(
        layout::PathRow, layout::StatusColumn,
        copytext::PathIs + path.substr(path.size() - std::min(path.size(), layout::ShownPath)));
    StatusText(layout::CountRow, layout::CountColumn,
               Console::NumberString(f.maxIndex + 1) + " " + copytext::FileCount);
    SortFiles();
    DrawFileList();
    SelectionLoop();
}

void KelpCopy::SortFiles() {
    FileStep& f = fileStep_;
    // One file, or none, is never sorted (max index 0 or -1); nor are two (max index 1).
    if (f.maxIndex <= 1) return;
    const Function function = selection_.CurrentFunction();
    if (function <= Function::DateSort) f.sortKind = static_cast<SortKind>(function);
    if (f.sortKind != SortKind::Date) {
        SortFileTable(f.table, f.maxIndex + 1, f.sortKind, FileStamp());
        return;
    }
    // The records give the time only to the minute and the year in two digits: the
    // directory's entries give the whole date and time.
    std::unordered_map<std::string, std::uint64_t> stamps;
    FindState search;
    DirEntry entry;
    const std::string pattern = currentPath_ + copytext::AllFiles;
    for (int code = machine_.dos.FindFirst(pattern, 0, search, entry, true); code == 0;
         code = machine_.dos.FindNext(search, entry))
        stamps.emplace(entry.name, Stamp(entry));
    SortFileTable(f.table, f.maxIndex + 1, SortKind::Date, [&stamps](const std::string& name) {
        const auto found = stamps.find(name);
        return found == stamps.end() ? 0 : found->second;
    });
}

void KelpCopy::DrawFileList() {
    const ListWindow& files = selection_.files;
    ClearListWindow();
    for (int i = files.LastShownLine(); i >= 0; --i)
        PokeText(layout::ListRowBase + i, layout::FileColumn,
                 FormatFileLine(fileStep_.table[static_cast<std::size_t>(files.Top() + i)]),
                 layout::White, layout::Black);
}

}  // namespace kelp
