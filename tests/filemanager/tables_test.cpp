// The pure parts of the file manager: displayed file lines, going up a level, the sorts
// and the mouse's hit areas.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "filemanager/filemanager_input.h"
#include "filemanager/filemanager_program.h"

namespace kelp {
namespace {

// A listing record: name 0-11, size ending in 19, date 22-29, time 32-37, a character 0.
std::string Record(const std::string& name, const std::string& size = "10",
                   const std::string& date = "01-02-26", const std::string& time = "09:15a") {
    // Columns are fixed: 12 for the name, 8 for the size, two blanks, 8 for the date, two blanks,
    // 6 for the time and the closing character, 39 in all. The sort test checks for that 39.
    std::string record = name;
    // resize pads a short name with blanks and would cut one longer than 12. ABCDEFGH.TXT fills
    // the field exactly.
    record.resize(12, ' ');
    // The size is right-aligned, so "10" gets six blanks before it. It must not be longer than 8
    // characters: the subtraction is unsigned and would wrap to a huge count.
    record += std::string(8 - size.size(), ' ') + size + "  " + date + "  " + time;
    // Appended as a char, because a "\0" literal would be taken as an empty string and add
    // nothing.
    record += '\0';
    return record;
}

// The dot goes and the extension moves to column 8, whatever the length of the name: A.B becomes
// A, seven blanks, B. The columns from 12 on stay as they were. Text without a dot comes back
// unchanged, even when it is shorter than a record, like "No Files".
TEST(FormatFileLine, NameAndExtensionGetTheirColumns) {
    // The 27 characters after the name field. Its first 8 are the size, so substr(8) in the
    // 12345678 case keeps the date, the time and the final zero character.
    const std::string tail = Record("X").substr(12);
    const std::pair<std::string, std::string> cases[] = {
        {Record("README.TXT"), "README  TXT " + tail},
        {Record("A.B"), "A       B   " + tail},
        {Record("ABCDEFGH.TXT"), "ABCDEFGHTXT " + tail},
        {Record("ABCDEFGH.TXT", "12345678"), "ABCDEFGHTXT 12345678" + tail.substr(8)},
        {Record("README"), Record("README")},
        {Record("Makefile"), Record("Makefile")},
        {"No Files", "No Files"},
    };
    for (const auto& [record, line] : cases) {
        EXPECT_EQ(FormatFileLine(record), line) << record;
        // The final zero character counts in size(), so a result cut short at it would fail here.
        EXPECT_EQ(FormatFileLine(record).size(), record.size());
    }
}

// Both arguments are changed in place: the path loses its last directory but keeps the trailing
// backslash, and the second string receives the bare directory name. At a drive's root the path
// stays as it is and the result is false.
TEST(GoUpOneLevel, DropsTheLastDirectoryAndNamesIt) {
    struct Case {
        std::string path, up, left;
        bool moved;
    };
    const Case cases[] = {
        {"C:\\DOS\\UTIL\\", "C:\\DOS\\", "UTIL", true},
        {"C:\\DOS\\", "C:\\", "DOS", true},
        {"D:\\A\\B\\C\\", "D:\\A\\B\\", "C", true},
        {"C:\\", "C:\\", "", false},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        std::string left = "OLD";
        EXPECT_EQ(GoUpOneLevel(path, left), c.moved) << c.path;
        EXPECT_EQ(path, c.up);
        EXPECT_EQ(left, c.left);
    }
}

// Cuts each of the first count records at its first blank, which gives back the name without its
// padding.
std::vector<std::string> Names(const std::vector<std::string>& table, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(table[i].substr(0, table[i].find(' ')));
    return names;
}

TEST(SortFileTable, SortsByNameExtensionAndWholeDateAndTime) {
    // name, date stamp (larger is later), the listed order
    const std::map<std::string, std::uint64_t> stamps = {
        {"C.TXT", 5}, {"A.TXT", 5},  {"B.TXT", 5},  {"README", 3},  {"Z.BAT", 9},
        {"B.C", 1},   {"PM.DOC", 7}, {"AM.DOC", 6}, {"OLD.DOC", 0},
    };
    // at() throws for a name that is not in the map, so the sort has to ask with the bare name,
    // not the padded field. Every record here carries the same date and time text, so the date
    // order can come only from these stamps.
    const FileStamp stamp = [&stamps](const std::string& name) { return stamps.at(name); };
    struct Case {
        const char* what;
        std::vector<std::string> listed;
        SortKind kind;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {"name", {"C.TXT", "A.TXT", "B.TXT"}, SortKind::Name, {"A.TXT", "B.TXT", "C.TXT"}},
        {"extension: none first, then by extension, then by name",
         {"Z.BAT", "C.TXT", "README", "B.C", "A.TXT"},
         SortKind::Extension,
         {"README", "Z.BAT", "B.C", "A.TXT", "C.TXT"}},
        {"date: oldest first; equal times keep their listed order",
         {"C.TXT", "PM.DOC", "OLD.DOC", "A.TXT", "AM.DOC", "B.TXT"},
         SortKind::Date,
         {"OLD.DOC", "C.TXT", "A.TXT", "B.TXT", "AM.DOC", "PM.DOC"}},
        {"none", {"C.TXT", "A.TXT"}, SortKind::None, {"C.TXT", "A.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> table;
        for (const std::string& name : c.listed) table.push_back(Record(name));
        // A blank is lower than any letter, so a name sort that ran past the count would bring
        // this row to the front.
        table.push_back(std::string(39, ' '));  // beyond the count: untouched
        SortFileTable(table, static_cast<int>(c.listed.size()), c.kind, stamp);
        EXPECT_EQ(Names(table, c.listed.size()), c.sorted);
        EXPECT_EQ(table.back(), std::string(39, ' '));
        for (std::size_t i = 0; i < c.listed.size(); ++i) EXPECT_EQ(table[i].size(), 39u);
    }
}

// In byte order capitals come before the underscore, and the underscore before small letters.
// Equal names are decided by the next columns as text: the size 20 has one more leading blank than
// 100, and a blank is lower than "1", so 20 comes first.
TEST(SortFileTable, NameSortIsByteOrderOverTheWholeRecord) {
    std::vector<std::string> table = {Record("a.txt"), Record("B.TXT", "20"),
                                      Record("B.TXT", "100"), Record("_X")};
    SortFileTable(table, 4, SortKind::Name, FileStamp());
    EXPECT_EQ(table, (std::vector<std::string>{Record("B.TXT", "20"), Record("B.TXT", "100"),
                                               Record("_X"), Record("a.txt")}));
}

TEST(ClickPlaceOf, NamesTheItemUnderThePointer) {
    Selection files;
    files.listKind = ListKind::Files;
    files.listColumn = 40;
    files.functions.SetCount(9);
    files.files.Reset(40);
    files.files.Place(28);  // the window shows files 17 to 39
    ASSERT_EQ(files.files.Top(), 17);

    Selection drives;
    drives.listKind = ListKind::Drives;
    drives.listColumn = 55;
    drives.functions.SetCount(11);
    drives.drives.Reset(4);

    Selection directories;
    directories.listKind = ListKind::Directories;
    directories.listColumn = 55;
    directories.functions.SetCount(11);
    directories.directories.Reset(3);
    // The path has 8 characters, so it starts 4 columns left of column 55 and covers 51 to 58. The
    // other entries are padded with blanks that do not count as a target: LETTERS ends at column
    // 61.
    const std::vector<std::string> directoryTable = {"C:\\DOCS\\", "LETTERS     ", "A           "};

    using A = ClickPlace::Area;
    struct Case {
        const char* what;
        const Selection& state;
        int column, row;
        A area;
        int line;
        bool destination = false;
    };
    // List line n is on screen row n + 2 and function n on row n + 6. That puts function 9 on row
    // 15, which is outside the file list's box of 9 functions but inside the box of 11 shown with
    // drives and directories.
    const Case cases[] = {
        {"a function name", drives, 13, 6, A::Function, 0},
        {"the last letter of Remove Directory", drives, 28, 16, A::Function, 10},
        {"past Name Sort", drives, 22, 6, A::None, 0},
        {"left of the names", drives, 12, 7, A::None, 0},
        {"Make Directory beyond the file list's box", files, 13, 15, A::None, 0},
        {"Print File in the file list", files, 13, 14, A::Function, 8},
        {"the function box while a destination is chosen", drives, 13, 6, A::None, 0, true},
        {"a drive", drives, 55, 3, A::List, 1},
        {"the drive's last column", drives, 62, 5, A::List, 3},
        {"past a drive", drives, 63, 3, A::None, 0},
        {"below the last drive", drives, 56, 6, A::None, 0},
        {"a file line", files, 40, 2, A::List, 0},
        {"the last file", files, 78, 24, A::List, 22},
        {"left of the file column", files, 39, 2, A::None, 0},
        {"the path line, shifted left by half its length", directories, 51, 2, A::List, 0},
        {"the path line's last character", directories, 58, 2, A::List, 0},
        {"past the path line", directories, 59, 2, A::None, 0},
        {"a directory's name", directories, 61, 3, A::List, 1},
        {"past the directory's name", directories, 62, 3, A::None, 0},
        {"a one-letter directory", directories, 55, 4, A::List, 2},
        {"Change", drives, 14, 24, A::Change, 0},
        {"Change's last letter", drives, 19, 24, A::Change, 0},
        {"between the words", drives, 25, 24, A::None, 0},
        {"Exit", drives, 33, 24, A::Exit, 0},
        {"past Exit", drives, 34, 24, A::None, 0},
    };
    for (const Case& c : cases) {
        const ClickPlace hit =
            ClickPlaceOf(c.state, c.destination, directoryTable, c.column, c.row);
        EXPECT_EQ(hit.area, c.area) << c.what;
        // The line is compared only when the area is right, so a wrong area is reported once and
        // not twice.
        if (hit.area == c.area) {
            EXPECT_EQ(hit.line, c.line) << c.what;
        }
    }
}

// Right and middle buttons act on release, wherever the pointer is. A left press only points at a
// function or line; the release acts. On a list line the release also needs the armed flag, and
// over files it means nothing while a sort is the current function.
TEST(ClickMeaning, PressesPointAndReleasesChoose) {
    using A = SelectAction;
    using P = ClickPlace::Area;
    constexpr auto L = MouseButton::Left;
    constexpr std::nullopt_t None = std::nullopt;  // the click means nothing: the wait goes on
    struct Case {
        const char* what;
        MouseButton button;
        bool press;
        ClickPlace place;
        bool files;
        Function function;
        bool armed;
        std::optional<A> action;
        int line;
    };
    const Case cases[] = {
        {"right release anywhere",
         MouseButton::Right,
         false,
         {},
         false,
         Function::Copy,
         false,
         A::Back,
         0},
        {"right press", MouseButton::Right, true, {}, false, Function::Copy, false, None, 0},
        {"middle release",
         MouseButton::Middle,
         false,
         {},
         false,
         Function::Copy,
         false,
         A::SwitchPanel,
         0},
        {"press on a function",
         L,
         true,
         {P::Function, 4},
         true,
         Function::Copy,
         false,
         A::PointAtFunction,
         4},
        {"release on a sort over files",
         L,
         false,
         {P::Function, 2},
         true,
         Function::Copy,
         false,
         A::SortNow,
         2},
        {"release on a sort over drives",
         L,
         false,
         {P::Function, 2},
         false,
         Function::Copy,
         false,
         A::TakeFunction,
         2},
        {"release on Copy over files",
         L,
         false,
         {P::Function, 3},
         true,
         Function::NameSort,
         false,
         A::TakeFunction,
         3},
        {"press on a line", L, true, {P::List, 5}, false, Function::Copy, false, A::PointAtLine, 5},
        {"armed release on a drive",
         L,
         false,
         {P::List, 5},
         false,
         Function::NameSort,
         true,
         A::ChooseArmed,
         0},
        {"release without a press", L, false, {P::List, 5}, false, Function::Copy, false, None, 0},
        {"armed release on a file under a sort",
         L,
         false,
         {P::List, 5},
         true,
         Function::DateSort,
         true,
         None,
         0},
        {"armed release on a file under Copy",
         L,
         false,
         {P::List, 5},
         true,
         Function::Copy,
         true,
         A::ChooseArmed,
         0},
        {"press on Change", L, true, {P::Change, 0}, false, Function::Copy, false, None, 0},
        {"release on Change",
         L,
         false,
         {P::Change, 0},
         false,
         Function::Copy,
         false,
         A::SwitchPanel,
         0},
        {"release on Exit", L, false, {P::Exit, 0}, false, Function::Copy, false, A::Back, 0},
        {"release beside everything", L, false, {}, false, Function::Copy, true, None, 0},
    };
    for (const Case& c : cases) {
        // The position is the same 1, 1 for every case, since the place is handed over ready-made
        // in c.place.
        const MouseHit hit{c.button, c.press, 1, 1};
        const auto meaning = ClickMeaning(hit, c.place, c.files, c.function, c.armed);
        // Must be an ASSERT: the lines below read *c.action, which is valid only if both optionals
        // hold a value. A mismatch ends the test, and the later cases are not run.
        ASSERT_EQ(meaning.has_value(), c.action.has_value()) << c.what;
        if (meaning) {
            EXPECT_EQ(meaning->action, *c.action) << c.what;
            EXPECT_EQ(meaning->line, c.line) << c.what;
        }
    }
}

}  // namespace
}  // namespace kelp
