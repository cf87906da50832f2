// menu.lst and pick.bat byte for byte, and what a hand-edited menu.lst does.
#include "tests/menu/menu_fixture.h"

namespace kelp {
namespace {

const std::string DefaultMenuFile = DosLines({" 0  0  5  0  7  15 ", "*** KELP-MENU ***",
                                              " 0  0 DOS Functions", "Kelpcopy.exe",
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
    EXPECT_EQ(LoopBatch(), DosLines({"echo off", ":loop1", "kelpmenu", "cd\\", "goto loop2", "C:",
                                     "cd\\", "goto loop1", ":loop2", "cls"}));
}

TEST_F(MenuTest, MenuFileIsReadByPositionAndWrittenBackInOrder) {
    // Letters 12 take positions 13-16; records come in any order, titles keep their blanks,
    // the default item 1 stays when the file has no record for it, and items of pages past
    // the last page are dropped when the file is written again.
    WriteHostFile(root / "menu.lst",
                  DosLines({" 3  1  2  1  12  14 ", "My menu", " 2  1 Third, page 1  ",
                            "c.exe /x", " 0  0 Editor", "vi", " 0  2 Games", "g", " 0  1 Mail",
                            "m", " 1  1 News", "n", " 0  3 Hidden", "h"}));
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(), DosLines({" 3  1  2  1  12  14 ", "My menu", " 0  0 Editor", "vi",
                                    " 1  0 Find a File", "Kelpfind.exe", " 0  1 Mail", "m",
                                    " 1  1 News", "n", " 2  1 Third, page 1  ", "c.exe /x",
                                    " 0  2 Games", "g"}));
}

TEST_F(MenuTest, HandEditedValuesAreBroughtIntoRangeAndStrayRecordsSkipped) {
    WriteHostFile(root / "menu.lst",
                  DosLines({"99  -499  12 99 -1", "T", "12  0 Far item", "x", " 0 12 Far page",
                            "y", "-1  0 Negative", "z", " 0  9 Kept", "k"}));
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(), DosLines({" 9  0  9  7  15  0 ", "T", " 0  0 DOS Functions",
                                    "Kelpcopy.exe", " 1  0 Find a File", "Kelpfind.exe",
                                    " 0  9 Kept", "k"}));
}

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
    };
    for (const Case& c : cases) {
        WriteHostFile(root / "menu.lst", c.file);
        terminal.look([&](const Screen& s) {
            const std::string message = "Error # " + std::to_string(c.error) + " ";
            EXPECT_EQ(TextAt(s, 21, 7, static_cast<int>(message.size())), message);
            EXPECT_TRUE(AttributeAt(s, 21, 7) & 0x80) << "the message blinks";
        });
        terminal.key(" ").look([&](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 7, 12), std::string(12, ' '));
            EXPECT_EQ(TextAt(s, 9, 31, static_cast<int>(c.firstTitle.size())), c.firstTitle);
            EXPECT_EQ(TextAt(s, 23, 7, 8), "F1 - Mod") << "the frame is drawn";
        });
        // The file was closed: the end of the run can replace it.
        terminal.key("\x1b");
        EXPECT_TRUE(RunMenu()) << c.file;
        EXPECT_NE(MenuFile(), c.file);
    }
}

TEST(AnalyseCommand, SplitsACommandIntoWhatTheLoopBatchNeeds) {
    struct Case {
        std::string line;
        CommandParts parts;
    };
    const Case cases[] = {
        {"D:\\UTIL\\DISK\\BACKUP.BAT /",
         {"D:\\UTIL\\DISK\\BACKUP.BAT ", "pause", "D:\\UTIL\\DISK\\BACKUP.BAT", "command /c ", "D:",
          "UTIL\\DISK"}},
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
