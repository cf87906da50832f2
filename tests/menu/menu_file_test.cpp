// menu.lst and pick.bat byte for byte, and what a hand-edited menu.lst does.
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_calls.h"
#include "tests/menu/menu_fixture.h"

namespace kelp {
namespace {

const std::string DefaultMenuFile =
    DosLines({" 0  0  5  0  7  15 ", "*** KELP-MENU ***", " 0  0 DOS Functions", "Kelpcopy.exe",
              " 1  0 Find a File", "Kelpfind.exe"});

std::string LoopWith(std::initializer_list<std::string> middle) {
    std::string text = DosLines({"echo off", ":loop1", "kelpmenu"});
    text += DosLines(middle);
    return text + DosLines({"C:", "cd\\MENU", "goto loop1", ":loop2", "cls"});
}

TEST_F(MenuTest, FirstRunWritesTheDefaultMenuAndAnEmptyLoopAndShowsNothing) {
    StartIn("MENU");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(), DefaultMenuFile);
    EXPECT_EQ(LoopBatch(), LoopWith({"cd\\", ""}));
    EXPECT_EQ(terminal.idles(), 0);
    EXPECT_EQ(TextAt(screen, 3, 1, 80), std::string(80, ' '));
}

TEST_F(MenuTest, ChosenItemAndEscWriteTheLoopBatchOfTheirCommand) {
    struct Case {
        std::string command;
        std::string key;
        std::string loop;
    };
    const Case cases[] = {
        {"D:\\UTIL\\DISK\\BACKUP.BAT /", "\r",
         LoopWith({"D:", "cd\\UTIL\\DISK", "command /c D:\\UTIL\\DISK\\BACKUP.BAT ", "pause"})},
        {"Kelpcopy.exe", "\r", LoopWith({"cd\\", "Kelpcopy.exe"})},
        {"Kelpcopy.exe", "\x1b", LoopWith({"cd\\MENU", "goto loop2"})},
    };
    StartIn("MENU");
    for (const Case& c : cases) {
        menu.commands[0][0] = c.command;
        SaveMenu();
        terminal.key(c.key);
        EXPECT_TRUE(RunMenu()) << c.command;
        EXPECT_EQ(LoopBatch(), c.loop) << c.command;
    }
}

TEST_F(MenuTest, MenuAtTheRootComesBackToTheRoot) {
    SaveMenu();
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(LoopBatch(), DosLines({"echo off", ":loop1", "kelpmenu", "cd\\", "goto loop2",
                                     "C:", "cd\\", "goto loop1", ":loop2", "cls"}));
}

TEST_F(MenuTest, MenuFileIsReadByPositionAndWrittenBackInOrder) {
    // Letters 12 take positions 13-16; records come in any order, titles keep their blanks,
    // the default item 1 stays when the file has no record for it, and items of pages past
    // the last page are kept, hidden, when the file is written again.
    WriteHostFile(root / "menu.lst",
                  DosLines({" 3  1  2  1  12  14 ", "My menu", " 2  1 Third, page 1  ", "c.exe /x",
                            " 0  0 Editor", "vi", " 0  2 Games", "g", " 0  1 Mail", "m",
                            " 1  1 News", "n", " 0  3 Hidden", "h"}));
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(), DosLines({" 3  1  2  1  12  14 ", "My menu", " 0  0 Editor", "vi",
                                    " 1  0 Find a File", "Kelpfind.exe", " 0  1 Mail", "m",
                                    " 1  1 News", "n", " 2  1 Third, page 1  ", "c.exe /x",
                                    " 0  2 Games", "g", " 0  3 Hidden", "h"}));
    EXPECT_FALSE(std::filesystem::exists(root / "menu.bak")) << "the whole file was read";
}

TEST_F(MenuTest, HandEditedValuesAreBroughtIntoRangeAndStrayRecordsSkipped) {
    WriteHostFile(root / "menu.lst",
                  DosLines({"99  -499  12 99 -1", "T", "12  0 Far item", "x", " 0 12 Far page", "y",
                            "-1  0 Negative", "z", " 0  9 Kept", "k"}));
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(),
              DosLines({" 9  0  9  7  15  0 ", "T", " 0  0 DOS Functions", "Kelpcopy.exe",
                        " 1  0 Find a File", "Kelpfind.exe", " 0  9 Kept", "k"}));
}

// A file that cannot be read to its end: the error, then the menu with what was read;
// the first save keeps the old file as menu.bak. A line 1 without any number gives the
// default first line, so that the menu is seen in its default colours.
TEST_F(MenuTest, DamagedMenuFileShowsItsErrorAndTheMenuGoesOnWithWhatWasRead) {
    struct Case {
        std::string file;
        int error;
        std::string firstTitle;
    };
    const Case cases[] = {
        {"", 62, "DOS Functions"},
        {DosLines({" 0  0  5  0  7  15 "}), 62, "DOS Functions"},
        {DosLines({" 0  0  5  0  7  15 ", "T", " 0  0 Lonely title"}), 62, "Lonely title"},
        {DosLines({" 0  0  5  0  7  15 ", "T", " 0  0 Kept", "k", " 1  0"}), 5, "Kept"},
        {DosLines({"", "T", " 0  0 Kept", "k"}), 5, "Kept"},
        {DosLines({"junk, -x", "T", " 0  0 Kept", "k"}), 5, "Kept"},
    };
    for (const Case& c : cases) {
        WriteHostFile(root / "menu.lst", c.file);
        std::filesystem::remove(root / "menu.bak");
        terminal.look([&](const Screen& s) {
            const std::string message = "Error # " + std::to_string(c.error) + " ";
            EXPECT_EQ(TextAt(s, 21, 7, static_cast<int>(message.size())), message);
            EXPECT_EQ(AttributeAt(s, 21, 7), 0x8F) << "the message blinks in the highlights";
        });
        terminal.key(" ").look([&](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 7, 12), std::string(12, ' '));
            EXPECT_EQ(TextAt(s, 9, 31, static_cast<int>(c.firstTitle.size())), c.firstTitle);
            EXPECT_EQ(TextAt(s, 23, 7, 8), "F1 - Mod") << "the frame is drawn";
            EXPECT_EQ(AttributeAt(s, 23, 9), 0x07);
            EXPECT_EQ(AttributeAt(s, 23, 7), 0x0F);
        });
        // The file was closed: the end of the run can replace it.
        terminal.key("\x1b");
        EXPECT_TRUE(RunMenu()) << c.file;
        EXPECT_EQ(MenuFile().substr(0, 19), " 0  0  5  0  7  15 ") << c.file;
        EXPECT_NE(MenuFile(), c.file);
        EXPECT_EQ(Contents(root / "menu.bak"), c.file);
    }
}

// Letters in the background's colour would hide every item for good: they are read as
// White, or Black on a White background.
TEST_F(MenuTest, LettersInTheBackgroundColourAreReadAsAColourThatShows) {
    const std::pair<std::string, std::string> cases[] = {
        {" 0  0  5  3  3  15 ", " 0  0  5  3  7  15 "},
        {" 0  0  5  7  7  15 ", " 0  0  5  7  0  15 "},
        {" 0  0  5  0  0  0 ", " 0  0  5  0  7  15 "},
        {" 0  0  5  1  9  15 ", " 0  0  5  1  9  15 "},
    };
    for (const auto& [line, read] : cases) {
        WriteHostFile(root / "menu.lst", DosLines({line, "T"}));
        terminal.key("\x1b");
        EXPECT_TRUE(RunMenu());
        EXPECT_EQ(MenuFile().substr(0, read.size()), read) << line;
    }
}

// Highlights in the background's colour would hide the title, the clock, the date, the
// page label and the legend's keys: they are read as Bright White, or Black on White.
TEST_F(MenuTest, HighlightsInTheBackgroundColourAreReadAsAColourThatShows) {
    const std::pair<std::string, std::uint8_t> cases[] = {
        {" 0  0  0  0  7  0 ", 0x0F},
        {" 0  0  0  7  0  7 ", 0x70},
        {" 0  0  0  1  7  9 ", 0x19},  // bright blue on blue shows: kept
    };
    for (const auto& [line, highlights] : cases) {
        SCOPED_TRACE(line);
        WriteHostFile(root / "menu.lst", DosLines({line, "Title", " 0  0 Item", "cmd"}));
        terminal.look([highlights](const Screen& s) {
            const std::pair<const char*, std::pair<int, int>> places[] = {
                {"title", {3, 38}},      {"clock", {3, 7}},       {"date", {3, 65}},
                {"page label", {7, 37}}, {"legend key", {23, 7}},
            };
            for (const auto& [what, at] : places)
                EXPECT_EQ(AttributeAt(s, at.first, at.second), highlights) << what;
        });
        terminal.key("\x1b");
        EXPECT_TRUE(RunMenu());
    }
}

TEST_F(MenuTest, AnErrorIsShownVisiblyWhenTheHighlightsAreTheBackgroundColour) {
    WriteHostFile(root / "menu.lst", DosLines({" 0  0  5  3  3  3 ", "T", " 0  0 No command"}));
    terminal.look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 21, 7, 11), "Error # 62 ");
        EXPECT_EQ(AttributeAt(s, 21, 7), 0xBF);
    });
    EXPECT_FALSE(RunMenu());
}

// CR, LF and Ctrl-Z would end a line of menu.lst or pick.bat early (or the whole file),
// making the rest a line, a command, of its own: no text carries them into a line.
TEST(MenuFiles, NoTextBreaksALineOfMenuLstOrPickBat) {
    const std::string breaks[] = {"\r", "\n", "\r\n", "\x1a"};
    for (const std::string& b : breaks) {
        MenuDefinition menu;
        menu.SetDefaults();
        menu.menuTitle = "Title" + b + "more";
        menu.titles[2][0] = "Item" + b + " 3  0 Forged";
        menu.commands[2][0] = "edit" + b + "del *.*";
        EXPECT_EQ(MenuFileText(menu).substr(0, 32), DosLines({" 0  0  5  0  7  15 ", "Titlemore"}));
        EXPECT_NE(MenuFileText(menu).find(DosLines({" 2  0 Item 3  0 Forged", "editdel *.*"})),
                  std::string::npos);
        CommandParts command = AnalyseCommand("C:\\A" + b + "B\\run.exe x" + b + "y");
        EXPECT_EQ(LoopBatchText(command, "C:", "HOME" + b + "touch INJECTED"),
                  DosLines({"echo off", ":loop1", "kelpmenu", "C:", "cd\\AB", "C:\\AB\\run.exe xy",
                            "C:", "cd\\HOMEtouch INJECTED", "goto loop1", ":loop2", "cls"}));
    }
}

// A directory whose parent cannot be listed, named to smuggle a command into pick.bat.
class UnlistableParent : public RealHostCalls {
public:
    explicit UnlistableParent(const std::string& parent) { ::stat(parent.c_str(), &parent_); }
    int listTypes(int dirFd, Listing& listing) override {
        if (IsParent(dirFd)) return errno = EACCES, -1;
        return RealHostCalls::listTypes(dirFd, listing);
    }

private:
    bool IsParent(int dirFd) const {
        struct stat st {};
        return ::fstat(dirFd, &st) == 0 && st.st_dev == parent_.st_dev &&
               st.st_ino == parent_.st_ino;
    }
    struct stat parent_ {};
};

TEST_F(MenuTest, AHomeDirectoryNameNeverBecomesALineOfPickBat) {
    StartIn("locked/x\ntouch INJECTED");
    SaveMenu();
    UnlistableParent host((root / "locked").string());
    terminal.key("\x1b");
    RunMenu(&host);
    std::string loop = LoopBatch();
    for (std::size_t end; (end = loop.find("\r\n")) != std::string::npos; loop.erase(0, end + 2)) {
        const std::string line = loop.substr(0, end);
        EXPECT_EQ(line.find_first_of("\r\n\x1a"), std::string::npos) << line;
        EXPECT_NE(line, "touch INJECTED");
    }
}

// A directory name may hold percent signs (C:\100%, C:\A%B%C): pick.bat names the
// directory with each doubled, which the interpreter reads back as the name itself.
TEST(MenuFiles, PercentSignsOfADirectoryStayTheNamesOwnInPickBat) {
    const CommandParts command = AnalyseCommand("C:\\50%\\RUN.EXE");
    EXPECT_EQ(LoopBatchText(command, "C:", "A%B%C"),
              DosLines({"echo off", ":loop1", "kelpmenu", "C:", "cd\\50%%", "C:\\50%\\RUN.EXE",
                        "C:", "cd\\A%%B%%C", "goto loop1", ":loop2", "cls"}));
}

TEST(AnalyseCommand, SplitsACommandIntoWhatTheLoopBatchNeeds) {
    struct Case {
        std::string line;
        CommandParts parts;
    };
    const Case cases[] = {
        {"D:\\UTIL\\DISK\\BACKUP.BAT /",
         {"D:\\UTIL\\DISK\\BACKUP.BAT ", "pause", "D:\\UTIL\\DISK\\BACKUP.BAT", "command /c ",
          "D:", "UTIL\\DISK"}},
        {"Kelpfind.exe", {"Kelpfind.exe", "", "Kelpfind.exe", "", "", ""}},
        {"C:\\EDIT.EXE", {"C:\\EDIT.EXE", "", "C:\\EDIT.EXE", "", "C:", ""}},
        {"SUB\\EDIT.EXE", {"SUB\\EDIT.EXE", "", "SUB\\EDIT.EXE", "", "", ""}},
        {"A\\B\\C.EXE", {"A\\B\\C.EXE", "", "A\\B\\C.EXE", "", "", "B"}},
        {"X\\\\Y.EXE", {"X\\\\Y.EXE", "", "X\\\\Y.EXE", "", "", ""}},
        {"BACKUP.BAT", {"BACKUP.BAT", "", "BACKUP.BAT", "command /c ", "", ""}},
        {"backup.bat", {"backup.bat", "", "backup.bat", "command /c ", "", ""}},
        {"SETBAT", {"SETBAT", "", "SETBAT", "command /c ", "", ""}},
        {"BACKUP.BTA", {"BACKUP.BTA", "", "BACKUP.BTA", "", "", ""}},
        {"BACKUP", {"BACKUP", "", "BACKUP", "", "", ""}},
        {"EDIT.EXE LETTER.TXT", {"EDIT.EXE LETTER.TXT", "", "EDIT.EXE", "", "", ""}},
        {"FORMAT A: /S", {"FORMAT A: /S", "", "FORMAT", "", "", ""}},
        {"FORMAT A: /S/", {"FORMAT A: /S", "pause", "FORMAT", "", "", ""}},
        {"D:PROG.EXE", {"D:PROG.EXE", "", "D:PROG.EXE", "", "D:", ""}},
        {" lead", {" lead", "", " lead", "", "", ""}},
        // Words too short for the batch test are no batch files.
        {"at", {"at", "", "at", "", "", ""}},
        {"t", {"t", "", "t", "", "", ""}},
        {"/", {"", "pause", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        const CommandParts got = AnalyseCommand(c.line);
        EXPECT_EQ(got.runLine, c.parts.runLine) << c.line;
        EXPECT_EQ(got.pauseLine, c.parts.pauseLine) << c.line;
        EXPECT_EQ(got.programWord, c.parts.programWord) << c.line;
        EXPECT_EQ(got.batchPrefix, c.parts.batchPrefix) << c.line;
        EXPECT_EQ(got.driveLine, c.parts.driveLine) << c.line;
        EXPECT_EQ(got.directory, c.parts.directory) << c.line;
    }
}

}  // namespace
}  // namespace kelp
