// The selection loop on a 40-file list: moving, scrolling, paging, marking, Tab, type-ahead,
// and the mouse.
#include "tests/filemanager/filemanager_fixture.h"

namespace kelp {
namespace {

class SelectionTest : public FileManagerTest {
protected:
    void SetUp() override {
        FileManagerTest::SetUp();
        MakeFiles(".", 40);
    }
    // The file name shown on a line of the list window ("F07").
    static std::string Shown(const Screen& s, int line) { return Cut(TextAt(s, 2 + line, 40, 8)); }
    // Expects the window to start with file `top` and the highlight on `line`.
    void ExpectWindow(int top, int line) {
        Look([top, line](const Screen& s) {
            const std::string first = (top < 10 ? "F0" : "F") + std::to_string(top);
            EXPECT_EQ(Shown(s, 0), first);
            EXPECT_EQ(HighlightedLine(s, 40), line);
        });
    }
    void ExpectArrows(std::vector<int> lines) {
        Look([lines](const Screen& s) {
            std::vector<int> shown;
            for (int line = 0; line <= 22; ++line)
                if (TextAt(s, 2 + line, 38, 1) == "\x1A") shown.push_back(line);
            EXPECT_EQ(shown, lines);
        });
    }
};

TEST_F(SelectionTest, EndPagesAndScrollsStayWithinTheList) {
    OpenRoot();
    ExpectWindow(0, 0);
    terminal.key(keys::End);
    ExpectWindow(0, 22);
    terminal.key(keys::PgDn);
    ExpectWindow(17, 22);  // 40 - 1 - 22: fewer than 47 entries remain
    terminal.key(keys::PgDn);
    ExpectWindow(17, 22);
    terminal.key(keys::Down);
    ExpectWindow(17, 22);
    terminal.key(keys::Home);
    ExpectWindow(17, 0);
    terminal.key(keys::Up);
    ExpectWindow(16, 0);
    terminal.key(keys::PgUp);
    ExpectWindow(0, 0);
    terminal.key(keys::PgUp).key(keys::Up);
    ExpectWindow(0, 0);
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, DownOnTheLastLineScrollsByOneLine) {
    OpenRoot();
    terminal.key(keys::End).key(keys::Down);
    Look([](const Screen& s) {
        EXPECT_EQ(Shown(s, 0), "F01");
        EXPECT_EQ(Shown(s, 21), "F22");
        EXPECT_EQ(AttributeAt(s, 23, 40), Normal);
        EXPECT_EQ(Shown(s, 22), "F23");
        EXPECT_EQ(HighlightedLine(s, 40), 22);
        EXPECT_EQ(Cut(TextAt(s, 24, 40, 39)).substr(0, 11), "F23     TXT");
    });
    // From topIndex 10, PgUp goes back to the top.
    for (int i = 0; i < 9; ++i) terminal.key(keys::Down);
    ExpectWindow(10, 22);
    terminal.key(keys::PgUp);
    ExpectWindow(0, 22);
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, PlusMarksOnlyUnderCopyMoveAndErase) {
    OpenRoot();
    terminal.key(keys::Plus);
    ExpectArrows({});
    ExpectWindow(0, 0);
    for (int function : {3, 4, 5}) {
        SCOPED_TRACE(function);
        UseFunction(function, function == 3 ? 0 : function - 1);
        terminal.key(keys::Home).key(keys::Plus);
        ExpectArrows({0});
        ExpectWindow(0, 1);
        terminal.key(keys::Up).key(keys::Plus);  // a second "+" takes the mark away
        ExpectArrows({});
        ExpectWindow(0, 1);
    }
    UseFunction(6, 5);
    terminal.key(keys::Home).key(keys::Plus);
    ExpectWindow(0, 0);
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, MarksSurviveScrollingAndTheirArrowsComeBackWhenHighlighted) {
    OpenRoot();
    UseFunction(3);
    terminal.key(keys::Plus).key(keys::Plus);  // F00 and F01 marked, on line 2
    terminal.key(keys::Tab);
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Function"); });
    terminal.key(keys::Plus);  // from the function box: the list takes the keys, F02 marked
    ExpectWindow(0, 3);
    ExpectArrows({0, 1, 2});
    terminal.key(keys::End).key(keys::PgDn).key(keys::PgUp);
    ExpectArrows({});  // drawing the list draws no arrows
    terminal.key(keys::Home);
    ExpectArrows({0});  // the highlighted line's arrow
    terminal.key(keys::Down).key(keys::Down).key(keys::Down);
    ExpectArrows({0, 1, 2});
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, TheFunctionBoxStopsAtPrintFileInTheFileList) {
    OpenRoot();
    terminal.key(keys::Tab).key(keys::End);
    Look([](const Screen& s) {
        EXPECT_EQ(HighlightedFunction(s), 8);
        EXPECT_EQ(Cut(Title19(s)), "Select Function");
        EXPECT_EQ(HighlightedLine(s, 40), 0) << "the list keeps its highlight";
    });
    terminal.key(keys::Down);
    Look([](const Screen& s) { EXPECT_EQ(HighlightedFunction(s), 8); });
    terminal.key(keys::Home);
    Look([](const Screen& s) { EXPECT_EQ(HighlightedFunction(s), 0); });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, KeysTypedAheadAreDroppedButEachKeyAloneActs) {
    OpenRoot();
    terminal.typeAhead({keys::Down, keys::Down, keys::Down});
    ExpectWindow(0, 1);
    terminal.keys({keys::Down, keys::Down, keys::Down});
    ExpectWindow(0, 4);
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, AListThatShrankKeepsTheWindowAndCursorWithinIt) {
    OpenRoot();
    terminal.key(keys::End).key(keys::PgDn);
    ExpectWindow(17, 22);
    Look([this](const Screen&) {
        for (int i = 5; i < 40; ++i)
            fs::remove(root / ((i < 10 ? "F0" : "F") + std::to_string(i) + ".TXT"));
    });
    terminal.key(keys::Tab).key(keys::Enter);  // Name Sort: the list is read again
    Look([](const Screen& s) {
        EXPECT_EQ(Shown(s, 0), "F00");
        EXPECT_EQ(Shown(s, 4), "F04");
        EXPECT_EQ(HighlightedLine(s, 40), 4);
        EXPECT_EQ(Cut(TextAt(s, 22, 3, 35)), " 5 File(s)");
    });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, ARereadListThatShrankByAFewKeepsItsPlace) {
    // 40 files from topIndex 10 with the cursor on line 20; 5 erased: both stay.
    OpenRoot();
    terminal.key(keys::End);
    for (int i = 0; i < 10; ++i) terminal.key(keys::Down);
    for (int i = 0; i < 2; ++i) terminal.key(keys::Up);
    ExpectWindow(10, 20);
    Look([this](const Screen&) {
        for (int i = 0; i < 5; ++i) fs::remove(root / ("F0" + std::to_string(i) + ".TXT"));
    });
    terminal.key(keys::Tab).key(keys::Enter);
    ExpectWindow(15, 20);
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

TEST_F(SelectionTest, TabAndTheFunctionBoxDoNothingWhileADestinationIsChosen) {
    OpenRoot();
    UseFunction(3);
    terminal.key(keys::Enter);  // the highlighted file, to be copied
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Destination Drive"); });
    terminal.key(keys::Tab);
    terminal.click(0, 6, 14);  // Name Sort
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(Title19(s)), "Select Destination Drive");
        EXPECT_EQ(HighlightedFunction(s), 3);
    });
    terminal.key(keys::Esc);
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select File(s)"); });
    RunCopy();
    EXPECT_TRUE(terminal.finished());
}

using MouseTest = FileManagerTest;

TEST_F(MouseTest, PressesMoveTheHighlightAndReleasesChoose) {
    MakeDirectory("DOCS");
    MakeFile("DOCS/A.TXT");
    MakeFile("DOCS/B.TXT");
    terminal.press(0, 3, 58);
    Look([](const Screen& s) {
        EXPECT_EQ(HighlightedLine(s, 55), 1);
        EXPECT_EQ(Cut(Title19(s)), "Select Drive");
    });
    terminal.release(0, 3, 58);
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Directory"); });
    terminal.click(0, 3, 56);  // DOCS
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select File(s)"); });
    terminal.click(0, 3, 45);  // under Name Sort a click on a file only moves the highlight
    Look([](const Screen& s) {
        EXPECT_EQ(HighlightedLine(s, 40), 1);
        EXPECT_EQ(Cut(Title19(s)), "Select File(s)");
    });
    terminal.click(0, 24, 16);  // "Change": Tab
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Function"); });
    terminal.click(2, 12, 60);  // middle: Tab
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select File(s)"); });
    terminal.click(0, 8, 14);  // Date Sort: chosen at once, the list is shown again
    Look([](const Screen& s) {
        EXPECT_EQ(HighlightedFunction(s), 2);
        EXPECT_EQ(Cut(Title19(s)), "Select File(s)");
    });
    terminal.click(0, 9, 14);  // Copy File(s): only the highlight moves
    Look([](const Screen& s) {
        EXPECT_EQ(HighlightedFunction(s), 3);
        EXPECT_EQ(Cut(Title19(s)), "Select Function");
    });
    terminal.click(1, 12, 60);  // right: Esc, back to the directory list
    Look([](const Screen& s) {
        EXPECT_EQ(Cut(Title19(s)), "Select Directory");
        EXPECT_EQ(HighlightedLine(s, 55), 1);
    });
    terminal.click(0, 24, 31);  // "Exit": Esc
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Drive"); });
    terminal.click(0, 12, 70);  // nothing there
    Look([](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), "Select Drive"); });
    EXPECT_FALSE(RunCopy());
    EXPECT_TRUE(terminal.finished());
}

// A click whose press and release came in one read, or a release alone (its press not
// seen), acts before the program waits again, whichever button or word was clicked.
TEST_F(MouseTest, EveryClickActsAtOnceHoweverItsReportsArrive) {
    MakeDirectory("DOCS");
    struct Case {
        const char* name;
        bool releaseAlone;
        int button, row, column;
        const char* title;  // after the click
    };
    const Case cases[] = {
        {"middle: Tab", false, 2, 12, 60, "Select Function"},
        {"\"Change\": Tab", false, 0, 24, 16, "Select Drive"},
        {"left on drive C:", false, 0, 3, 58, "Select Directory"},
        {"right: Esc", false, 1, 12, 60, "Select Drive"},
        {"a release alone on drive C:", true, 0, 3, 58, "Select Directory"},
        {"a right release alone: Esc", true, 1, 5, 5, "Select Drive"},
        {"left on drive C: again", false, 0, 3, 58, "Select Directory"},
        {"\"Exit\": Esc", false, 0, 24, 31, "Select Drive"},
    };
    for (const Case& c : cases) {
        if (c.releaseAlone)
            terminal.release(c.button, c.row, c.column);
        else
            terminal.quickClick(c.button, c.row, c.column);
        Look([c](const Screen& s) { EXPECT_EQ(Cut(Title19(s)), c.title) << c.name; });
    }
    EXPECT_FALSE(RunCopy());
    EXPECT_TRUE(terminal.finished());
}

TEST_F(MouseTest, WithoutAMouseNothingIsPolled) {
    ScriptedTerminal noMouse(false);
    dos = std::make_unique<Dos>(Config());
    machine = std::make_unique<Machine>(noMouse, clock, *dos);
    noMouse.click(0, 3, 58).key(keys::Esc).key("x");
    KelpCopy(*machine).Run();
    EXPECT_EQ(machine->mouse.cursorLevel(), -1);
}

}  // namespace
}  // namespace kelp
