// Set-up: pages, colours and title, and coming back to the menu.
#include "tests/menu/menu_fixture.h"

namespace kelp {
namespace {

// Opens set-up with F5, changes its five rows and checks both the redrawn screen and the stored
// menu. The rows stand on screen rows 17 to 21 from column 26: pages, background, letters,
// highlights and title. The arrows, End or a mouse press choose a row and F1 changes it. One Esc
// goes back to the menu and a second ends it with true, after which the tests read the file. Looks
// are queued between the keys, so each sees the screen as it is at that point of the run.
class MenuSetupTest : public MenuTest {
protected:
    // One cell more than the text is read and must be blank, so the tail of a longer earlier text
    // is noticed: " 1 Page(s) in Menu" follows " 10 Page(s) in Menu", which is one cell longer.
    // The arguments are copied because the look is played after this function returns.
    void ExpectRow(int row, const std::string& text) {
        terminal.look([=](const Screen& s) {
            EXPECT_EQ(TextAt(s, 17 + row, 26, static_cast<int>(text.size()) + 1), text + " ");
        });
    }
};

TEST_F(MenuSetupTest, ShowsTheFiveRowsUnderItsHeadings) {
    SaveMenu();
    terminal.key(keys::F5).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 3, 29, 19), " KELP MENU Ver.2.0 ");
        EXPECT_EQ(TextAt(s, 15, 9, 36), "Page, Color, and Title Selection....");
        // TextAt gives code page 437 bytes: 0xCC and 0xB9 are the tees that join this double line
        // to the sides of the box, and 0xCD is the line itself.
        EXPECT_EQ(TextAt(s, 13, 4, 74), "\xCC" + std::string(72, '\xCD') + "\xB9");
        // The parts add up to the 71 cells read, 12 + 17 + 11 + 19 + 12. They put Modify at
        // columns 12 to 17, Select at 40 to 45 and Exit at 71 to 74, where the mouse tests click.
        EXPECT_EQ(TextAt(s, 23, 6, 71), std::string(" F1 - Modify") + std::string(17, ' ') +
                                            "\x18\x19 - Select" + std::string(19, ' ') +
                                            "ESC - Exit  ");
        EXPECT_EQ(AttributeAt(s, 23, 65), 0x0F);
        // The file stores the number of the last page, and this row shows the count: last page 5
        // reads as 6 pages.
        EXPECT_EQ(TextAt(s, 17, 26, 18), " 6 Page(s) in Menu");
        EXPECT_EQ(AttributeAt(s, 17, 26), 0x70);
        EXPECT_EQ(TextAt(s, 18, 26, 16), "Black Background");
        EXPECT_EQ(TextAt(s, 19, 26, 13), "White Letters");
        EXPECT_EQ(TextAt(s, 20, 26, 23), "Bright White Highlights");
        EXPECT_EQ(TextAt(s, 21, 26, 35), "Menu Title is.... *** KELP-MENU ***");
        EXPECT_EQ(AttributeAt(s, 3, 7), 0x07) << "the clock in the letters colour";
        // Columns 4 and 77 are the two sides of the main box, which is 74 cells wide.
        for (int row = 3; row <= 24; ++row)
            for (int column : {4, 77})
                EXPECT_NE(TextAt(s, row, column, 1), " ") << "the main box stays, row " << row;
    });
    EXPECT_FALSE(RunMenu());
}

// The mouse in set-up: a press on a row's text highlights it (beside the text it stays),
// the legend words Modify and Select stand for F1 and Down, a release on a row runs
// nothing, and the right button leaves set-up.
TEST_F(MenuSetupTest, ClicksChooseRowsAndTheLegendWordsAct) {
    SaveMenu();
    const auto expectHighlight = [this](int row) {
        terminal.look([row](const Screen& s) {
            // All five rows are compared, so a second highlight left behind fails as well as a
            // missing one.
            for (int r = 0; r < 5; ++r)
                EXPECT_EQ(AttributeAt(s, 17 + r, 26) == 0x70, r == row) << "row " << r;
        });
    };
    terminal.key(keys::F5).press(0, 19, 30);
    expectHighlight(2);
    terminal.release(0, 19, 30).press(0, 18, 60);  // right of "Black Background"
    expectHighlight(2);
    terminal.click(0, 23, 41);  // Select
    expectHighlight(3);
    // Modify acts on row 3, where Select has just moved the highlight. The highlights colour goes
    // from 15 round to 0, which is black.
    terminal.click(0, 23, 13);  // Modify
    ExpectRow(3, "Black Highlights");
    terminal.click(2, 17, 30).click(0, 23, 30);  // the middle button, and no word
    expectHighlight(3);
    terminal.click(1, 10, 10).look(
        [](const Screen& s) { EXPECT_EQ(TextAt(s, 23, 7, 8), "F1 - Mod"); });
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunMenu());
    // The line is 18 characters here, not 19, because the highlights number has become the single
    // digit 0.
    EXPECT_EQ(MenuFile().substr(0, 18), " 0  0  5  0  7  0 ");
}

TEST_F(MenuSetupTest, TenPressesOnThePagesRowGoRoundToSixAgain) {
    SaveMenu();
    terminal.key(keys::F5);
    // The count runs from 1 to 10, so the fifth press goes from 10 to 1, and the tenth is back at
    // 6.
    for (const char* count : {" 7", " 8", " 9", " 10", " 1", " 2", " 3", " 4", " 5", " 6"}) {
        terminal.key(keys::F1);
        ExpectRow(0, std::string(count) + " Page(s) in Menu");
    }
    EXPECT_FALSE(RunMenu());
}

TEST_F(MenuSetupTest, ColoursWrapAround) {
    // Background has the colours 0 to 7 and letters 0 to 15, so one press takes each from its top
    // to 0. Highlights at 9 just go on to 10. Black letters on black are accepted and stored.
    menu.background = 7;
    menu.letters = 15;
    menu.highlights = 9;
    SaveMenu();
    terminal.key(keys::F5).key(keys::Down).key(keys::F1);
    ExpectRow(1, "Black Background");
    terminal.key(keys::Down).key(keys::F1);
    ExpectRow(2, "Black Letters");
    terminal.key(keys::Down).key(keys::F1);
    ExpectRow(3, "Light Green Highlights");
    terminal.key("\x1b").key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile().substr(0, 19), " 0  0  5  0  0  10 ");
}

TEST_F(MenuSetupTest, FewerPagesBringTheShownPageBackAndKeepTheHiddenOnes) {
    menu.lastPage = 9;
    menu.page = 5;
    menu.titles[0][5] = "Five";
    menu.commands[0][5] = "five";
    SaveMenu();
    // Ten pages wrap to one, so page 5 now lies past the last page and the menu must come back on
    // page 0.
    terminal.key(keys::F5).key(keys::F1);
    ExpectRow(0, " 1 Page(s) in Menu");
    terminal.key("\x1b").look([](const Screen& s) { EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 0 "); });
    terminal.key(keys::F5).key(keys::F1).key("\x1b").look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 0 ") << "the page stays as the count goes up";
    });
    // The count stands at 2 here: eight presses take it to 10 and the ninth round to 1.
    terminal.key(keys::F5).keys(std::vector<std::string>(9, keys::F1));  // back to one page
    terminal.key("\x1b").key("\x1b");
    EXPECT_TRUE(RunMenu());
    // The item on page 5 is still stored although the last page is now 0.
    EXPECT_EQ(MenuFile(), DosLines({" 0  0  0  0  7  15 ", "*** KELP-MENU ***",
                                    " 0  0 DOS Functions", "Kelpcopy.exe", " 1  0 Find a File",
                                    "Kelpfind.exe", " 0  5 Five", "five"}));
}

TEST_F(MenuSetupTest, TitleFieldKeepsTheTitleOnEnterAndEmptiesItOnEsc) {
    SaveMenu();
    // Both labels take 18 cells with their blank, so the title stays at column 44 when the field
    // opens.
    terminal.key(keys::F5).key(keys::End).key(keys::F1).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 21, 26, 35), "Enter New Title.. *** KELP-MENU ***");
    });
    terminal.key("\r");
    ExpectRow(4, "Menu Title is.... *** KELP-MENU ***");
    // Esc empties the title and also closes the field, as the label shows, so F1 must open it
    // again before "Tools" is typed.
    terminal.key(keys::F1).key("\x1b");
    ExpectRow(4, "Menu Title is....");
    terminal.key(keys::F1).type("Tools\r");
    terminal.key("\x1b").look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 3, 38, 5), "Tools");
        // Five letters start at 40 - 2.5 = 37.5, rounded to 38. The blanks around them show that
        // set-up's own heading, which began at column 29, is gone.
        EXPECT_EQ(TextAt(s, 3, 29, 19), std::string(9, ' ') + "Tools" + std::string(5, ' '));
    });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile().substr(21, 7), "Tools\r\n");
}

TEST_F(MenuSetupTest, LeavingRedrawsInTheNewColoursWithTheHighlightedItemBack) {
    SaveMenu();
    // The first Down moves the menu to row 1. In set-up, the second Down goes to the background
    // row, and F1 turns black 0 into 1.
    terminal.key(keys::Down)
        .key(keys::F5)
        .key(keys::Down)
        .key(keys::F1)
        .key(keys::F4)
        .key(keys::F3);
    terminal.look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 21, 6, 5), "     ") << "F4 does nothing in set-up";
        EXPECT_EQ(TextAt(s, 23, 7, 11), "F1 - Modify") << "nor does F3";
    });
    terminal.key("\x1b").look([](const Screen& s) {
        EXPECT_EQ(AttributeAt(s, 9, 31), 1 * 16 + 7);
        EXPECT_EQ(AttributeAt(s, 10, 31), 7 * 16 + 1) << "the item highlighted before set-up";
        // Row 1, column 1 lies outside the frame, so the new background must cover the whole
        // screen and not just the box.
        EXPECT_EQ(AttributeAt(s, 1, 1), 1 * 16 + 7);
        EXPECT_EQ(TextAt(s, 17, 31, 10), "          ");
    });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile().substr(0, 19), " 1  0  5  1  7  15 ");
}

TEST_F(MenuSetupTest, ChangesOfARunAreWhatTheNextRunShows) {
    SaveMenu();
    // Edit an item, add one, set two pages and a title, then end with the new item.
    terminal.key(keys::F1).key("\x1b").type("Files\r").key("\r");
    terminal.key(keys::F3).type("Notes\r").type("vi notes.txt\r");
    // Six presses on the pages row give 7, 8, 9, 10, 1 and 2, so the last page in the file becomes
    // 1.
    terminal.key(keys::F5)
        .keys(std::vector<std::string>(6, keys::F1))
        .key(keys::End)
        .key(keys::F1)
        .key("\x1b")
        .key(keys::F1)
        .type("Work\r");
    terminal.key("\x1b");
    // End goes to "Notes", which F3 put in the first free row, 2. Enter runs it and makes it the
    // start item.
    terminal.key(keys::End).key("\r");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(),
              DosLines({" 2  0  1  0  7  15 ", "Work", " 0  0 Files", "Kelpcopy.exe",
                        " 1  0 Find a File", "Kelpfind.exe", " 2  0 Notes", "vi notes.txt"}));
    EXPECT_NE(LoopBatch().find("\r\nvi notes.txt\r\n"), std::string::npos);

    // With nothing queued, the second run shows what it read from the file the first one left.
    EXPECT_FALSE(RunMenu());
    EXPECT_EQ(TextAt(screen, 3, 38, 4), "Work");
    EXPECT_EQ(TextAt(screen, 9, 31, 5), "Files");
    EXPECT_EQ(TextAt(screen, 11, 31, 5), "Notes");
    EXPECT_EQ(AttributeAt(screen, 11, 31), 0x70);
}

}  // namespace
}  // namespace kelp
