// dir: the familiar DOS listing of a directory, long or wide (/w), a screen at a time (/p).
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>

#include "shell/interrupt.h"
#include "shell/shell.h"
#include "shell/texts.h"
#include "shell/words.h"

namespace kelp {

namespace {

// Five names of 12 columns and four gaps of 4 make 76 columns, which fits a row of 80.
constexpr std::size_t WideColumns = 5;
constexpr std::string_view WideGap = "    ";
constexpr std::size_t ScreenRows = 25;

std::string PadRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string TwoDigits(unsigned value) {
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
           static_cast<char>('0' + value % 10);
}

// NAME and EXT of an 8.3 name; "." and ".." have no extension.
std::pair<std::string, std::string> NameAndExtension(const std::string& name) {
    // A dot in first place covers both "." and "..", which stay whole in the name column.
    const auto dot = name.find('.');
    if (dot == std::string::npos || dot == 0) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Always at least 12 columns wide (8, a blank and 3), which keeps the size and the wide columns
// aligned.
std::string ShortName(const DirEntry& entry) {
    const auto [name, extension] = NameAndExtension(entry.name);
    return PadRight(name, 8) + " " + PadRight(extension, 3);
}

// NAME EXT size (or <DIR>), date m-dd-yy, time h:mma/p.
std::string LongLine(const DirEntry& entry) {
    const std::string size = (entry.attribute & attr::Directory)
                                 ? PadRight(std::string(shelltext::DirMark), 9)
                                 : PadLeft(std::to_string(entry.size), 9);
    // The date packs the day in 5 bits, the month in 4 and the years since 1980 above them: 10853
    // is day 5, month 3, year 21, shown as " 3-05-01".
    const unsigned day = entry.date & 31u;
    const unsigned month = (entry.date >> 5) & 15u;
    const unsigned year = 1980u + (entry.date >> 9);
    // The time has the hour from bit 11 and the minute from bit 5; the seconds below are not
    // shown. Hour 0 shows as 12 with a, hour 12 as 12 with p, and hour 13 as 1 with p.
    const unsigned hour = entry.time >> 11;
    const unsigned minute = (entry.time >> 5) & 63u;
    const unsigned clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return ShortName(entry) + " " + size + " " + PadLeft(std::to_string(month), 2) + "-" +
           TwoDigits(day) + "-" + TwoDigits(year % 100) + "  " +
           PadLeft(std::to_string(clockHour), 2) + ":" + TwoDigits(minute) +
           (hour < 12 ? "a" : "p");
}

// The offset where the last part of a path starts: 5 for C:\A\B.TXT, 2 for C:X and 0 for X.
std::size_t PathPartEnd(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    if (separator != std::string::npos) return separator + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The directory part of a pattern as the header shows it: drive, colon, backslash and
// the directory from the root, with . and .. worked out.
std::string ListedDirectory(const Dos& dos, const std::string& pattern, int drive) {
    std::string path = pattern.substr(0, PathPartEnd(pattern));
    if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
    // A relative path continues from the current directory of the drive it names, which need not
    // be the current drive.
    if (path.empty() || (path.front() != '\\' && path.front() != '/'))
        path = dos.CurrentDirectory(drive + 1) + "\\" + path;
    std::vector<std::string> parts;
    std::string part;
    // The added backslash closes the last part. With A\B current on C, the pattern ..\*.* collects
    // A and B, drops B and shows C:\A; a .. at the root is ignored.
    for (char c : path + "\\") {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part == ".." && !parts.empty())
            parts.pop_back();
        else if (!part.empty() && part != "." && part != "..")
            parts.push_back(part);
        part.clear();
    }
    std::string shown = std::string(1, static_cast<char>('A' + drive)) + ":";
    for (const auto& name : parts) shown += "\\" + name;
    // The root has no parts and needs its backslash added, as C: alone would not show a directory.
    return parts.empty() ? shown + "\\" : shown;
}

// Rows a page of dir /p fills: the terminal's height less the row of the prompt.
std::size_t PageRows(int fd) {
    winsize size{};
    const std::size_t rows =
        ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 2 ? size.ws_row : ScreenRows;
    // A height of 2 or less, or output that is no terminal, falls back to 25 rows. The result is
    // thus at least 2, and Dir can divide by it.
    return rows - 1;
}

}  // namespace

void Shell::Dir(const std::string& rest) {
    bool wide = false;
    bool paged = false;
    std::string target;
    for (const auto& word : SplitBlanks(rest)) {
        std::size_t at = 0;
        // A slash always starts an option here, even inside a word: *.txt/w/p gives the target
        // *.txt and the options W and P. Only an option's first letter counts, unknown ones are
        // ignored, and so is a second target.
        while (at <= word.size()) {
            const auto slash = std::min(word.find('/', at), word.size());
            const std::string piece = word.substr(at, slash - at);
            if (at > 0 && !piece.empty()) {
                const char option =
                    static_cast<char>(std::toupper(static_cast<unsigned char>(piece.front())));
                wide = wide || option == 'W';
                paged = paged || option == 'P';
            } else if (at == 0 && !piece.empty() && target.empty()) {
                target = piece;
            }
            // When no slash is left this moves beyond the word's size, which ends the loop.
            at = slash + 1;
        }
    }

    std::string pattern = target;
    // A drive or a trailing backslash lists everything there, and so does the name of an existing
    // directory. Any other name without a dot after its path part takes any extension: README
    // becomes README.*, as does the C in A.B\C.
    if (pattern.empty() || pattern.back() == ':' || pattern.back() == '\\') {
        pattern += "*.*";
    } else if (!HasWildcard(pattern)) {
        std::uint8_t attribute = 0;
        if (dos_.GetAttributes(pattern, attribute) == 0 && (attribute & attr::Directory))
            pattern += "\\*.*";
        else if (pattern.find('.', PathPartEnd(pattern)) == std::string::npos)
            pattern += ".*";  // DOS lists NAME as NAME.*
    }
    const int drive = pattern.size() >= 2 && pattern[1] == ':'
                          ? std::toupper(static_cast<unsigned char>(pattern[0])) - 'A'
                          : dos_.CurrentDrive();

    std::vector<DirEntry> entries;
    FindState state;
    DirEntry entry;
    // The attribute asks for directories along with the ordinary files. All entries are collected
    // before anything is printed, so a pause between pages does not interrupt the search.
    for (int code = dos_.FindFirst(pattern, attr::Directory, state, entry); code == 0;
         code = dos_.FindNext(state, entry))
        entries.push_back(entry);

    std::vector<std::string> lines{
        std::string(shelltext::VolumeInDrive) + static_cast<char>('A' + drive) +
            std::string(shelltext::HasNoLabel),
        std::string(shelltext::DirectoryOf) + ListedDirectory(dos_, pattern, drive), ""};
    if (entries.empty()) {
        lines.emplace_back(shelltext::FileNotFound);
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!wide) {
                lines.push_back(LongLine(entries[i]));
            } else if (i % WideColumns == 0) {
                lines.push_back(ShortName(entries[i]));
            } else {
                lines.back() += std::string(WideGap) + ShortName(entries[i]);
            }
        }
        // FreeSpace counts drives from 1, unlike `drive`; when it has no answer, 0 is shown.
        const auto free = dos_.FreeSpace(drive + 1);
        lines.push_back("  " + std::to_string(entries.size()) + std::string(shelltext::FilesCount) +
                        std::to_string(free.value_or(0)) + std::string(shelltext::BytesFree));
    }

    const std::size_t pageRows = PageRows(setup_.output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (InterruptPending() || (paged && i > 0 && i % pageRows == 0 && !WaitForKey())) return;
        PrintLine(lines[i]);
    }
}

}  // namespace kelp
