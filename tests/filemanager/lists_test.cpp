// The directory list with its tree marks, the file list with its status rows and sorts.
#include <sys/statvfs.h>

#include <regex>

#include "tests/filemanager/filemanager_fixture.h"
#include "tests/support/host_time.h"

namespace kelp {
namespace {

using ListsTest = FileManagerTest;

// Reads back `count` lines of the file list: the name from columns 40 to 47, the extension from 48
// to 50. The dot is not on the screen and is added just for a non-empty extension, so README stays
// without one. A blank line gives an empty string, which keeps the result at `count` entries.
std::vector<std::string> ShownNames(const Screen& s, int count) {
    std::vector<std::string> names;
    for (int line = 0; line < count; ++line) {
        const std::string extension = Cut(TextAt(s, 2 + line, 48, 3));
        names.push_back(Cut(TextAt(s, 2 + line, 40, 8)) + (extension.empty() ? "" : ".") +
                        extension);
    }
    return names;
}

TEST_F(ListsTest, DirectoriesHangBelowTheShiftedPathWithTreeMarks) {
    // Made out of order, so that the order on the screen must come from the program.
    for (const char* name : {"BETA", "ALPHA", "GAMMA"}) MakeDirectory(name);
    MakeDirectory("ALPHA/INNER");
    ChooseC();
    Look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 2, 54, 4), "C:\\ ") << "indent 1: half of 3";
        EXPECT_EQ(TextAt(s, 3, 54, 13),
                  "\xC3"
                  "ALPHA       ");
        EXPECT_EQ(TextAt(s, 4, 54, 13),
                  "\xC3"
                  "BETA        ");
        EXPECT_EQ(TextAt(s, 5, 54, 13),
                  "\xC0"
                  "GAMMA       ");
        EXPECT_EQ(HighlightedLine(s, 55), 0);
        EXPECT_EQ(Cut(Title19(s)), "Select Directory");
        EXPECT_EQ(Cut(TextAt(s, 21, 3, 34)), "");
        // The free space of the host's disk is not known here, so only the form is checked: up to
        // three digits, then groups of three after commas.
        EXPECT_TRUE(std::regex_match(Cut(TextAt(s, 20, 4, 34)),
                                     std::regex("[1-9][0-9]{0,2}(,[0-9]{3})* Bytes Free")))
            << TextAt(s, 20, 4, 34);
    });
    terminal.key(keys::Down).key(keys::Enter);
    Look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 2, 51, 9), "C:\\ALPHA\\") << "indent 4: half of 9";
        EXPECT_EQ(TextAt(s, 3, 54, 6),
                  "\xC0"
                  "INNER");
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, GoingUpPutsTheCursorOnTheDirectoryLeft) {
    // The zero in D01 to D09 makes the order by name the same as the order by number, so D25 is
    // entry 25 below the path line.
    for (int i = 1; i <= 30; ++i) MakeDirectory((i < 10 ? "D0" : "D") + std::to_string(i));
    ChooseC();
    for (int i = 0; i < 25; ++i) terminal.key(keys::Down);
    terminal.key(keys::Enter);  // D25 has no subdirectories: its file list follows
    Look([](const Screen& s) { EXPECT_EQ(Cut(TextAt(s, 21, 4, 34)), "Path is..C:\\D25\\"); });
    terminal.key(keys::Esc);
    Look([](const Screen& s) {
        EXPECT_EQ(ListText(s, 0), "D08         ") << "topIndex 30 - 22 keeps the window full";
        EXPECT_EQ(HighlightedLine(s, 55), 17);
        EXPECT_EQ(ListText(s, 17), "D25         ");
        EXPECT_EQ(TextAt(s, 24, 54, 4),
                  "\xC0"
                  "D30");
        EXPECT_EQ(TextAt(s, 2, 54, 1), "\xC3");
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, ThousandsOfSubdirectoriesListScrollAndPage) {
    for (int i = 0; i < 600; ++i) MakeDirectory("S" + std::to_string(1000 + i));
    ChooseC();
    terminal.keys({keys::End, keys::PgDn});
    // S1000 is entry 1 after the path line. End goes to the bottom of the window and PgDn moves on
    // by a full window of 23 entries, so entry 23, S1022, is on top.
    Look([](const Screen& s) { EXPECT_EQ(ListText(s, 0), "S1022       "); });
    // Thirty more pages would pass the end: 23 + 30 * 23 is 713, but there are entries up to 600
    // only. The window must stop with S1599 on its last line.
    for (int i = 0; i < 30; ++i) terminal.key(keys::PgDn);
    Look([](const Screen& s) {
        EXPECT_EQ(ListText(s, 22), "S1599       ");
        EXPECT_EQ(TextAt(s, 24, 54, 1), "\xC0");
        EXPECT_EQ(HighlightedLine(s, 55), 22);
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, FreeSpaceIsTheWholeNumberWithCommas) {
    // A disk of some terabytes free: more than 32 bits can hold.
    struct LargeDisk : RealHostCalls {
        int fstatvfs(int fd, struct statvfs* st) override {
            const int answer = RealHostCalls::fstatvfs(fd, st);
            // Both block counts get the same value and both block sizes are 1, so the expected
            // number of bytes holds whichever pair of fields the program multiplies.
            st->f_bavail = st->f_bfree = 9876543210987ULL;
            st->f_frsize = st->f_bsize = 1;
            return answer;
        }
    } host;
    // With a subdirectory in the root its directory list is shown; without one the file list would
    // come at once and the first look would miss its screen.
    MakeDirectory("SUB");
    ChooseC();
    // The number and its words take 28 columns and six blanks fill the field of 34. The looks hold
    // this string by reference, so it must live until RunCopy has played them.
    const std::string row20 = "9,876,543,210,987 Bytes Free" + std::string(6, ' ');
    Look([&row20](const Screen& s) { EXPECT_EQ(TextAt(s, 20, 4, 34), row20); });
    terminal.key(keys::Enter);
    Look([&row20](const Screen& s) {
        EXPECT_EQ(TextAt(s, 20, 4, 34), row20);
        EXPECT_EQ(AttributeAt(s, 20, 4), Status);
    });
    RunCopy(&host);
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, AnEmptyDirectoryShowsNoFilesAndACountOfNought) {
    OpenRoot();
    Look([](const Screen& s) {
        EXPECT_EQ(FileLine(s, 0).substr(0, 9), "No Files ");
        EXPECT_EQ(AttributeAt(s, 2, 40), Reverse);
        EXPECT_EQ(Cut(FileLine(s, 1)), "");
        // Cut trims the end alone, so the blank in front of the number is part of what is checked.
        EXPECT_EQ(Cut(TextAt(s, 22, 3, 35)), " 0 File(s)");
        EXPECT_EQ(Cut(Title19(s)), "Select File(s)");
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, TheFileListShowsNameExtensionSizeDateAndTime) {
    MakeFile("README.TXT", std::string(1234, 'x'));
    MakeFile("NOTES", "abc");
    // The times are set as local time, so the expected text does not depend on the time zone of
    // the host. Half past midnight must show as 12:30a and 13:05 as 01:05p.
    ASSERT_TRUE(test::SetLocalTime(root / "README.TXT", 2026, 3, 4, 13, 5));
    ASSERT_TRUE(test::SetLocalTime(root / "NOTES", 1999, 12, 31, 0, 30));
    MakeDirectory("SUB");  // not a file: not listed
    OpenRoot();
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(FileLine(s, 0)), "NOTES              3  12-31-99  12:30a");
        EXPECT_EQ(Cut(FileLine(s, 1)), "README  TXT     1234  03-04-26  01:05p");
        EXPECT_EQ(Cut(FileLine(s, 2)), "");
        EXPECT_EQ(Cut(TextAt(s, 21, 4, 34)), "Path is..C:\\");
        EXPECT_EQ(Cut(TextAt(s, 22, 3, 35)), " 2 File(s)");
        EXPECT_EQ(AttributeAt(s, 22, 3), Status);
        EXPECT_EQ(AttributeAt(s, 3, 40), Normal);
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, ALongPathShowsItsLastCharacters) {
    const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD";
    MakeDirectory(deep);
    ChooseC();
    // Each round goes one level down: the cursor starts on the path line, Down reaches the one
    // subdirectory and Enter opens it.
    for (int i = 0; i < 4; ++i) terminal.key(keys::Down).key(keys::Enter);
    Look([](const Screen& s) {
        // The last 24 characters; the last one falls into the list window's column 36.
        EXPECT_EQ(TextAt(s, 21, 4, 32), "Path is..BBBBB\\CCCCCCCC\\DDDDDDDD");
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, ALongPathLineStaysInTheListWindowAndLeavesNothingBehind) {
    // DDDD gives the third level a subdirectory, so that its directory list and the long path line
    // are shown at all.
    MakeDirectory("AAAAAAAA.AAA/BBBBBBBB.BBB/CCCCCCCC.CCC/DDDD");
    ChooseC();
    for (int i = 0; i < 3; ++i) terminal.key(keys::Down).key(keys::Enter);
    Look([](const Screen& s) {
        // 42 characters: shifted left as far as the window's first column, no further.
        EXPECT_EQ(TextAt(s, 2, 35, 44), " C:\\AAAAAAAA.AAA\\BBBBBBBB.BBB\\CCCCCCCC.CCC\\ ");
    });
    terminal.key(keys::Enter);  // the path line: the file list
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(FileLine(s, 0)), "No Files");
        // File lines start at column 40, so drawing them does not cover the path's columns 36 to
        // 39; these have to be cleared separately.
        EXPECT_EQ(TextAt(s, 2, 29, 11), std::string(11, ' '));
        EXPECT_EQ(AttributeAt(s, 2, 35), Normal);
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, TheThreeSortsOrderTheList) {
    // Listed in the host's byte order: AM, EQ1, EQ2, NEW, OLD, PM, README, Z.BAT, b.c
    const struct {
        // The dates are chosen to catch a sort by the text on the screen: 99 would come after 26,
        // and 01:15p before 11:30a. EQ1 and EQ2 have the same time and must keep their order.
        const char* name;
        int year, month, day, hour, minute;
    } files[] = {
        {"NEW.TXT", 2026, 1, 2, 9, 0},  {"AM.TXT", 2026, 1, 1, 11, 30},
        {"PM.DOC", 2026, 1, 1, 13, 15}, {"OLD.TXT", 1999, 5, 1, 10, 0},
        {"EQ1.TXT", 2000, 1, 1, 0, 0},  {"EQ2.TXT", 2000, 1, 1, 0, 0},
        {"README", 2010, 1, 1, 0, 0},   {"Z.BAT", 2011, 1, 1, 0, 0},
        {"b.c", 2012, 1, 1, 0, 0},
    };
    for (const auto& f : files) {
        MakeFile(f.name);
        ASSERT_TRUE(test::SetLocalTime(root / f.name, f.year, f.month, f.day, f.hour, f.minute));
    }
    std::vector<std::vector<std::string>> orders;
    const auto note = [&orders](const Screen& s) { orders.push_back(ShownNames(s, 9)); };
    OpenRoot();
    Look(note);
    // The highlight in the function box stays where it was, so one Down leads from 0 to 1 and
    // another from 1 to 2; Home then goes back to 0. With the look before the loop this makes four
    // orders.
    for (int function : {1, 2, 0}) {
        terminal.key(keys::Tab);
        terminal.key(function == 0 ? keys::Home : keys::Down);
        terminal.key(keys::Enter);
        Look(note);
    }
    RunCopy();
    ASSERT_EQ(orders.size(), 4u);
    const std::vector<std::string> byName = {"AM.TXT", "EQ1.TXT", "EQ2.TXT", "NEW.TXT", "OLD.TXT",
                                             "PM.DOC", "README",  "Z.BAT",   "b.c"};
    EXPECT_EQ(orders[0], byName);
    EXPECT_EQ(orders[1], (std::vector<std::string>{"README", "Z.BAT", "PM.DOC", "AM.TXT", "EQ1.TXT",
                                                   "EQ2.TXT", "NEW.TXT", "OLD.TXT", "b.c"}))
        << "by extension: none first; 'c' after the capitals";
    EXPECT_EQ(orders[2], (std::vector<std::string>{"OLD.TXT", "EQ1.TXT", "EQ2.TXT", "README",
                                                   "Z.BAT", "b.c", "AM.TXT", "PM.DOC", "NEW.TXT"}))
        << "by date and time: 1999 before 2026, 11:30 a.m. before 1:15 p.m.";
    EXPECT_EQ(orders[3], byName);
}

TEST_F(ListsTest, TwoFilesAreNeverSorted) {
    MakeFile("b.txt");
    MakeFile("A.TXT");
    ASSERT_TRUE(test::SetLocalTime(root / "A.TXT", 2020, 1, 1, 0, 0));
    // The file that is second by name is the older one. A date sort would put b.txt first, so
    // A.TXT on top shows that the list was left as read.
    ASSERT_TRUE(test::SetLocalTime(root / "b.txt", 2010, 1, 1, 0, 0));
    OpenRoot();
    UseFunction(2);
    terminal.key(keys::Tab).key(keys::Enter);  // Date Sort chosen: the list is read again
    Look([](const Screen& s) {
        EXPECT_EQ(HighlightedFunction(s), 2);
        EXPECT_EQ(ShownNames(s, 2), (std::vector<std::string>{"A.TXT", "b.txt"}));
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ListsTest, ThousandsOfFilesListSortAndPage) {
    // Made from the highest number down, so a list in order of creation would fail.
    for (int i = 1999; i >= 0; --i) MakeFile("G" + std::to_string(10000 + i) + ".DAT");
    OpenRoot();
    // A hundred pages are more than enough for 2000 files. There is no path line here, so the last
    // entry is 1999 and the top one 1999 - 22 = 1977, shown as G11977.
    for (int i = 0; i < 100; ++i) terminal.key(keys::PgDn);
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(TextAt(s, 24, 40, 12)), "G11999  DAT");
        EXPECT_EQ(Cut(TextAt(s, 2, 40, 12)), "G11977  DAT");
        EXPECT_EQ(Cut(TextAt(s, 22, 3, 35)), " 2000 File(s)");
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

}  // namespace
}  // namespace kelp
