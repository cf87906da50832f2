// The main screen at start, the exit screen, the flow between the steps and the error trap.
#include "tests/filemanager/filemanager_fixture.h"

namespace kelp {
namespace {

using FrameTest = FileManagerTest;

// The script is empty, so the run stops at its first wait and returns false. What screen() holds
// afterwards is the first drive list, untouched by any key.
TEST_F(FrameTest, StartsWithTheFrameNameSortAndTheDriveList) {
    EXPECT_FALSE(RunCopy());
    const Screen& s = screen();
    EXPECT_EQ(TextAt(s, 1, 2, 3), "\xC9\xCD\xCD");
    EXPECT_EQ(TextAt(s, 1, 79, 1), "\xBB");
    EXPECT_EQ(TextAt(s, 25, 2, 1), "\xC8");
    EXPECT_EQ(TextAt(s, 25, 79, 1), "\xBC");
    EXPECT_EQ(TextAt(s, 13, 2, 1), "\xBA");
    EXPECT_EQ(TextAt(s, 13, 79, 1), "\xBA");
    // The function box spans columns 11 to 30: a corner, 18 bars and a corner. The 21st character
    // read is the blank beside it. Rows 5 and 17 enclose the eleven function rows 6 to 16.
    EXPECT_EQ(TextAt(s, 5, 11, 21), "\xC9" + std::string(18, '\xCD') + "\xBB" + " ");
    EXPECT_EQ(TextAt(s, 17, 11, 20), "\xC8" + std::string(18, '\xCD') + "\xBC");
    EXPECT_EQ(TextAt(s, 16, 30, 1), "\xBA");
    EXPECT_EQ(TextAt(s, 2, 12, 17), "*** KELP-COPY ***");
    EXPECT_EQ(AttributeAt(s, 2, 12), Status);
    EXPECT_EQ(AttributeAt(s, 3, 11), Status);
    EXPECT_EQ(TextAt(s, 24, 8, 26), "TAB - Change    ESC - Exit");
    EXPECT_EQ(AttributeAt(s, 24, 8), Status);
    // In the legend the key names are yellow and their meanings white: column 14 is the C of
    // Change, column 30 the E of Exit, and column 26 the last letter of ESC.
    EXPECT_EQ(AttributeAt(s, 24, 14), Normal);
    EXPECT_EQ(AttributeAt(s, 24, 30), Normal);
    EXPECT_EQ(AttributeAt(s, 24, 26), Status);
    // The order here gives the function numbers that UseFunction takes in the other tests: 2 is
    // Date Sort, 6 Rename File, 9 Make Directory, 10 Remove Directory.
    const char* names[] = {"Name Sort",    "Extension Sort", "Date Sort",       "Copy File(s)",
                           "Move File(s)", "Erase File(s)",  "Rename File",     "Display File",
                           "Print File",   "Make Directory", "Remove Directory"};
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(Cut(TextAt(s, 6 + n, 13, 16)), names[n]);
    EXPECT_EQ(HighlightedFunction(s), 0);
    // The title is compared over its full 34 columns, 12 of text and 22 blanks, so that remains of
    // another title would show.
    EXPECT_EQ(Title19(s), "Select Drive" + std::string(22, ' '));
    EXPECT_EQ(AttributeAt(s, 19, 4), Status);
    EXPECT_EQ(ListText(s, 0, 55, 8), "Drive A:");
    EXPECT_EQ(ListText(s, 1, 55, 8), "Drive C:");
    EXPECT_EQ(ListText(s, 2, 55, 8), std::string(8, ' '));
    EXPECT_EQ(HighlightedLine(s, 55), 0);
    EXPECT_EQ(s.border(), 1) << "the border turns blue with the first drive list";
    EXPECT_FALSE(s.cursorVisible());
}

TEST_F(FrameTest, TheDriveListOffersTheMappedDrivesUpToTwentyOne) {
    struct Case {
        const char* what;
        std::string letters;
        int floppies;
        std::vector<std::string> shown;
    };
    // B: depends on the floppy count, not on the mapping: with one floppy it is left out even when
    // mapped. Letters between C: and the highest mapped drive are offered too, so C and G also
    // give D, E and F. With all letters mapped, A: and the twenty letters C: to V: make up the 21
    // entries, and W: to Z: are cut.
    const Case cases[] = {
        {"one floppy: no B:", "C", 1, {"Drive A:", "Drive C:"}},
        {"two floppies", "C", 2, {"Drive A:", "Drive B:", "Drive C:"}},
        {"a drive beyond E:",
         "CG",
         1,
         {"Drive A:", "Drive C:", "Drive D:", "Drive E:", "Drive F:", "Drive G:"}},
        {"every letter: 21 entries",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         1,
         {"Drive A:", "Drive C:", "Drive D:", "Drive E:", "Drive F:", "Drive G:", "Drive H:",
          "Drive I:", "Drive J:", "Drive K:", "Drive L:", "Drive M:", "Drive N:", "Drive O:",
          "Drive P:", "Drive Q:", "Drive R:", "Drive S:", "Drive T:", "Drive U:", "Drive V:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DosConfig config = Config();
        config.floppies = c.floppies;
        config.drives.clear();
        // The drives share one directory, since the test looks at the letters and never opens a
        // drive.
        for (char letter : c.letters) config.drives.push_back({letter, root.string()});
        RunProgram(config, [](Machine& m) { KelpCopy(m).Run(); });
        std::vector<std::string> shown;
        // Collecting ends at the first blank line or after the window's 23 lines, so a gap in the
        // list would shorten the result and fail the comparison.
        for (int line = 0; line <= 22 && Cut(ListText(screen(), line, 55, 8)) != ""; ++line)
            shown.push_back(ListText(screen(), line, 55, 8));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(FrameTest, EscInTheFirstDriveListShowsTheExitScreenAndAKeyEndsTheRun) {
    terminal.key(keys::Esc);
    // A look is queued like a key and runs when RunCopy plays the script, at the point where the
    // program waits after the Esc. Its checks therefore see the exit screen and not the cleared
    // one that follows.
    Look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 2, 32, 17), "*** KELP-COPY ***");
        EXPECT_EQ(AttributeAt(s, 3, 31), Status);
        EXPECT_NE(Cut(TextAt(s, 8, 18, 61)), "");
        EXPECT_NE(Cut(TextAt(s, 11, 31, 48)), "");
        EXPECT_EQ(Cut(TextAt(s, 10, 3, 76)), "") << "the third notice line is empty";
        EXPECT_EQ(Cut(TextAt(s, 2, 55, 8)), "") << "the list window is cleared";
        EXPECT_EQ(TextAt(s, 1, 2, 1), "\xC9") << "the outer box stays";
        for (int row = 8; row <= 14; ++row)
            EXPECT_EQ(TextAt(s, row, 78, 2), " \xBA") << "a blank before the frame, row " << row;
    });
    terminal.key("x");
    EXPECT_TRUE(RunCopy());
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Cut(TextAt(screen(), row, 1, 80)), "");
}

TEST_F(FrameTest, ClicksEndTheExitScreenAsTheyWouldGiveAKey) {
    struct Case {
        const char* name;
        int button, row, column;
    };
    // Button 1 is the right button in the driver's numbering. Row 24, column 31 lies on the word
    // Exit, which the main screen's legend has in columns 30 to 33.
    for (const Case& c : {Case{"right click", 1, 12, 40}, Case{"Exit on the legend", 0, 24, 31}}) {
        SCOPED_TRACE(c.name);
        terminal.key(keys::Esc).click(c.button, c.row, c.column);
        EXPECT_TRUE(RunCopy());
    }
}

// Ctrl-C leaves the program from wherever it waits: no exit screen, a cleared screen,
// and a rename begun changes nothing.
TEST_F(FrameTest, CtrlCLeavesAtOnceFromEveryWait) {
    // This file is what the rename case below acts on; the checks after the loop need it to be
    // still there under its old name.
    MakeFile("A.TXT");
    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    // The functions in the table queue keys and run nothing themselves; the loop adds Ctrl-C and
    // starts the program. A new program begins at function 0, which is where UseFunction counts
    // its steps from, so the cases do not depend on one another.
    const Case cases[] = {
        {"the drive list", [] {}},
        {"the file list", [this] { ChooseC(); }},
        {"the rename field",
         [this] {
             // The function is set while the drive list is still up, so that Rename File is
             // already in force when the file list comes and Enter opens the name field.
             UseFunction(6);
             ChooseC();  // C:\ has no subdirectories: its file list comes at once
             terminal.key(keys::Enter).type("B");
         }},
        {"the make-directory field",
         [this] {
             UseFunction(9);
             ChooseC();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        terminal.key(keys::CtrlC);
        EXPECT_TRUE(RunCopy());
        // The run must end itself and must also have used up the script: the keys that lead to the
        // wait were taken, and not just the program ended early.
        EXPECT_TRUE(terminal.finished());
        for (int row = 1; row <= 25; ++row) EXPECT_EQ(Cut(TextAt(screen(), row, 1, 80)), "");
    }
    EXPECT_TRUE(fs::exists(root / "A.TXT"));
    // The new name was typed but not confirmed with Enter, so no file B may exist.
    EXPECT_FALSE(fs::exists(root / "B"));
}

TEST_F(FrameTest, EscGoesBackOneStepAtATime) {
    MakeDirectory("DOCS");
    MakeFile("DOCS/A.TXT");
    ChooseC();
    terminal.key(keys::Down).key(keys::Enter).key(keys::Enter);  // DOCS, its path line
    Look([](const Screen& s) { EXPECT_EQ(Title19(s).substr(0, 14), "Select File(s)"); });
    // Three Escs lead out: from the file list to the directory list of C:\, from there to the
    // drive list, and from there to the exit screen, which the x then ends.
    terminal.key(keys::Esc);
    Look([](const Screen& s) {
        EXPECT_EQ(Title19(s).substr(0, 16), "Select Directory");
        EXPECT_EQ(ListText(s, 1), "DOCS        ");
        EXPECT_EQ(HighlightedLine(s, 55), 1) << "on the directory just left";
    });
    terminal.key(keys::Esc);
    Look([](const Screen& s) {
        EXPECT_EQ(Title19(s).substr(0, 12), "Select Drive");
        EXPECT_EQ(HighlightedLine(s, 55), 1) << "the drive last chosen";
        EXPECT_EQ(ListText(s, 1, 55, 8), "Drive C:");
    });
    terminal.key(keys::Esc).key("x");
    EXPECT_TRUE(RunCopy());
}

TEST_F(FrameTest, MakeAndRemoveDirectoryNeverShowTheFileList) {
    // The file is there to be seen: if choosing DOCS led to its file list, A.TXT would stand in
    // the first line and the looks below would fail.
    MakeFile("DOCS/A.TXT");
    MakeDirectory("DOCS/SUB");
    for (int function : {9, 10}) {
        SCOPED_TRACE(function);
        ChooseC();
        UseFunction(function);
        terminal.key(keys::Down).key(keys::Enter);  // DOCS is chosen at once
        // Home is pressed between the looks so that the screen is checked at several waits, not
        // just at the first one after DOCS is chosen. How the run ends is left open, as the script
        // stops in the middle of a step.
        for (int i = 0; i < 3; ++i) {
            Look([](const Screen& s) {
                EXPECT_NE(Cut(Title19(s)), "Select File(s)");
                EXPECT_EQ(Cut(FileLine(s, 0)).find("A.TXT"), std::string::npos);
                EXPECT_EQ(Cut(FileLine(s, 0)).find("TXT"), std::string::npos);
            });
            terminal.key(keys::Home);
        }
        RunCopy();
    }
}

TEST_F(FrameTest, RemoveDirectoryAtARootWithoutSubdirectoriesGoesBackToTheDrives) {
    MakeFile("A.TXT");
    // Down moves to C: before the function is changed. The trip to the function box and back must
    // keep that highlight, or Enter would open A: and show an error instead.
    terminal.key(keys::Down);
    UseFunction(10);
    terminal.key(keys::Enter);
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Drive"); });
    RunCopy();
    EXPECT_TRUE(fs::exists(root / "A.TXT"));
}

TEST(ErrorMessages, EachErrorNumberHasItsMessage) {
    // Numbers 24 to 27 share one message, and so do 70 to 73. 28 and 74 lie just past those ranges
    // and 57 just before 58, so a range that is one too wide is noticed.
    const std::pair<int, const char*> cases[] = {
        {24, "Printer Not Ready"},   {25, "Printer Not Ready"}, {26, "Printer Not Ready"},
        {27, "Printer Not Ready"},   {53, "File Not Found"},    {58, "File Already Exists"},
        {61, "Disk Full"},           {64, "Bad File Name"},     {70, "Drive Not Ready"},
        {71, "Drive Not Ready"},     {72, "Drive Not Ready"},   {73, "Drive Not Ready"},
        {75, "Directory Not Empty"}, {76, "Path Not Found"},    {5, "Undefined Error"},
        {74, "Undefined Error"},     {57, "Undefined Error"},   {28, "Undefined Error"},
    };
    for (const auto& [number, message] : cases) EXPECT_EQ(ErrorMessage(number), message) << number;
}

using ErrorTrapTest = FileManagerTest;

TEST_F(ErrorTrapTest, ADriveWithoutADiskBlinksDriveNotReadyAndAKeyGoesBackToTheDrives) {
    terminal.key(keys::Enter);  // A: has no disk
    Look([](const Screen& s) {
        EXPECT_EQ(Title19(s), "Drive Not Ready" + std::string(19, ' '));
        EXPECT_EQ(AttributeAt(s, 19, 4), Blinking);
    });
    terminal.click(0, 3, 56);  // a click does not end the wait, nor act afterwards
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Drive Not Ready"); });
    terminal.key(" ");
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(Title19(s)), "Select Drive");
        EXPECT_EQ(AttributeAt(s, 19, 4), Status);
        EXPECT_EQ(HighlightedLine(s, 55), 0) << "the same drive highlighted";
    });
    // False means the program still waits, here at the drive list; finished() adds that no part of
    // the script was left over.
    EXPECT_FALSE(RunCopy());
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ErrorTrapTest, KeysTypedAheadOfTheDriveListAreDroppedWhenItComes) {
    terminal.key(keys::Enter);
    // The three keys are waiting together when the message comes. The blank ends the message; Down
    // and Enter must then be thrown away, or they would move to C: and open it before the look.
    terminal.typeAhead({" ", keys::Down, keys::Enter});  // the message's key, and two stale
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(Title19(s)), "Select Drive");
        EXPECT_EQ(HighlightedLine(s, 55), 0);
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(ErrorTrapTest, ADirectoryRemovedFromOutsideIsPathNotFound) {
    MakeDirectory("GONE");
    ChooseC();
    terminal.key(keys::Down);
    // The directory goes away between highlighting and Enter, while the list on the screen still
    // names it. Removing it any earlier, before the list is read, would leave nothing to choose.
    Look([this](const Screen&) { fs::remove(root / "GONE"); });
    terminal.key(keys::Enter);
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Path Not Found"); });
    terminal.key(" ");
    Look([](const Screen& s) {
        // After the error the drive list comes back on C:, the drive last chosen, and not on the
        // first line.
        EXPECT_EQ(Cut(Title19(s)), "Select Drive");
        EXPECT_EQ(HighlightedLine(s, 55), 1);
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

}  // namespace
}  // namespace kelp
