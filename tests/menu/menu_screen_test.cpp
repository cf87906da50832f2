// The menu screen: layout, clock, keys and mouse.
#include "tests/menu/menu_fixture.h"

namespace kelp {
namespace {

// Drives the menu through a scripted terminal and checks what it draws, runs and writes back. A
// test changes the menu held in memory, stores it with SaveMenu, queues keys, mouse events and
// looks on the terminal, and then calls RunMenu, which plays that queue; the order of these steps
// matters. RunMenu is expected to give true where Esc or a command ended the menu, and false where
// the script did neither. Item titles stand on screen rows 9 to 18 from column 31, so row index
// and screen row differ by 9.
constexpr std::uint8_t Reversed = 0x70;  // black on white: the highlight in default colours

// The highlight is recognised by its attribute alone, so ExpectHighlight suits tests that keep the
// default letters and background. A test that changes those colours compares attributes itself.
class MenuScreenTest : public MenuTest {
protected:
    // The row index (0-9) whose title is shown reversed; -1 when none is.
    static int HighlightedRow(const Screen& s) {
        // Column 31 is the first cell of a title, and index 2 is read at screen row 11. The
        // topmost reversed row is the one returned.
        for (int i = 0; i < 10; ++i)
            if (AttributeAt(s, 9 + i, 31) == Reversed) return i;
        return -1;
    }
    void ExpectHighlight(int row) {
        // The look runs later, inside RunMenu, when this function has already returned, so row is
        // captured by value.
        terminal.look([row](const Screen& s) { EXPECT_EQ(HighlightedRow(s), row); });
    }
    // Fills the rows of one page from 0 downwards. The command "run " plus the title lets a test
    // tell from the batch which item ran. Rows past the list keep what they held: a single title
    // on page 0 leaves "Find a File" in row 1. SaveMenu must come after this call for the change
    // to reach the menu.
    void SetTitles(int page, std::initializer_list<std::string> titles) {
        int i = 0;
        for (const auto& t : titles) {
            menu.titles[i][page] = t;
            menu.commands[i][page] = "run " + t;
            ++i;
        }
    }
};

TEST_F(MenuScreenTest, ShowsFramePageTitleAndLegend) {
    SaveMenu();
    // No input is queued, so the run ends with false and leaves the first picture in screen to be
    // checked.
    EXPECT_FALSE(RunMenu());
    // The picture starts at row 2, column 4, and is 74 cells wide and 23 high. That puts the clock
    // and title on row 3, the page label on row 7 and the legend on row 23, the coordinates used
    // by the other tests.
    EXPECT_EQ(PictureAt(screen, 2, 4, 74, 23), R"(
╔════════════════════════════════════════════════════════════════════════╗
║  9:05:33 am               *** KELP-MENU ***                12-22-2026  ║
║                                                                        ║
║                                                                        ║
║                        ╔══════════════════════╗                        ║
║                        ║       Menu 0         ║                        ║
║                        ╠══════════════════════╣                        ║
║                        ║ DOS Functions        ║                        ║
║                        ║ Find a File          ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ║                      ║                        ║
║                        ╚══════════════════════╝                        ║
║                                                                        ║
║                                                                        ║
║                                                                        ║
║  F1 - Mod  Alt F2 - Del  F3 - Add  F4 - DOS  F5 - Set  PgUp/Dn - Next  ║
╚════════════════════════════════════════════════════════════════════════╝)");
    EXPECT_EQ(AttributeAt(screen, 7, 37), 0x0F);
    // Column 17 is the A of "Alt F2" and column 12 the M of "Mod": the colour changes inside a
    // legend entry, not between entries.
    EXPECT_EQ(AttributeAt(screen, 23, 17), 0x0F) << "key names in the highlights colour";
    EXPECT_EQ(AttributeAt(screen, 23, 12), 0x07);
    EXPECT_EQ(HighlightedRow(screen), 0);
    EXPECT_FALSE(screen.cursorVisible());
}

TEST_F(MenuScreenTest, TitleIsCentredWithHalvesToEven) {
    // The start column is 40 minus half the length, with a half rounded to the even number: 17
    // letters give 31.5 and so 32, 18 give 31, 19 give 30.5 and so 30, and one letter gives 39.5
    // and so 40.
    const std::pair<std::string, int> cases[] = {{std::string(17, 'A'), 32},
                                                 {std::string(18, 'B'), 31},
                                                 {std::string(19, 'C'), 30},
                                                 {"D", 40}};
    for (const auto& [title, column] : cases) {
        menu.menuTitle = title;
        SaveMenu();
        RunMenu();
        EXPECT_EQ(TextAt(screen, 3, column, static_cast<int>(title.size())), title);
        EXPECT_EQ(TextAt(screen, 3, column - 1, 1), " ");
    }
}

// A hand-edited title too long for the room between the clock and the date is shown cut
// to that room, and kept whole in the file.
TEST_F(MenuScreenTest, AnOverlongTitleIsShownCutBetweenClockAndDate) {
    // The room is columns 20 to 60: the longest clock fills 6 to 19, and three blanks stand before
    // the date's field at 64. A title of 41 just fits, as 40 - 20.5 = 19.5 rounds to 20; one of 42
    // loses a letter.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(41, 'A'), std::string(41, 'A')},
        {std::string(42, 'B'), std::string(41, 'B')},
        {std::string(60, 'C'), std::string(41, 'C')},
    };
    clock.set({2026, 12, 22, 12, 15, 9});  // the longest clock
    for (const auto& [title, shown] : cases) {
        menu.menuTitle = title;
        SaveMenu();
        // Capturing shown by reference holds because RunMenu plays this look within the same turn
        // of the loop.
        terminal.look([&shown](const Screen& s) {
            EXPECT_EQ(TextAt(s, 3, 6, 14), " 12:15:09 pm  ");
            EXPECT_EQ(TextAt(s, 3, 20, 41), shown);
            EXPECT_EQ(TextAt(s, 3, 61, 3), "   ");
            EXPECT_EQ(TextAt(s, 3, 64, 12), " 12-22-2026 ");
        });
        terminal.key("\x1b");
        EXPECT_TRUE(RunMenu());
        // The first line has 19 characters with these default colours, and CR LF makes 21, so the
        // title line starts at offset 21. Comparing the line end too proves that nothing was cut
        // from the stored title.
        EXPECT_EQ(MenuFile().substr(21, title.size() + 2), title + "\r\n");
    }
}

TEST_F(MenuScreenTest, ClockShowsTwelveHourTime) {
    // Hours 0 and 12 both read 12 and differ in am and pm, while 13 becomes 1 without a leading
    // zero. Each text has a blank in front and two behind, so it is 13 cells long, or 14 with a
    // two-digit hour.
    const std::pair<DateTime, std::string> cases[] = {
        {{2026, 1, 2, 0, 30, 0}, " 12:30:00 am  "},
        {{2026, 1, 2, 12, 15, 9}, " 12:15:09 pm  "},
        {{2026, 1, 2, 13, 5, 0}, " 1:05:00 pm  "},
        {{2026, 1, 2, 9, 5, 33}, " 9:05:33 am  "},
    };
    SaveMenu();
    for (const auto& [time, text] : cases) {
        clock.set(time);
        RunMenu();
        EXPECT_EQ(TextAt(screen, 3, 6, static_cast<int>(text.size())), text);
        EXPECT_EQ(AttributeAt(screen, 3, 7), 0x0F);
        EXPECT_EQ(TextAt(screen, 3, 64, 12), " 01-02-2026 ");
    }
}

TEST_F(MenuScreenTest, ArrowsHomeAndEndMoveTheHighlightWithWrapAround) {
    SetTitles(0, {"Backup", "Editor", "Games"});
    SaveMenu();
    // The items fill rows 0 to 2, so Up from row 0 must wrap to row 2, the last item, and not to
    // the empty row 9.
    terminal.key(keys::Up);
    ExpectHighlight(2);
    terminal.key(keys::Down);
    ExpectHighlight(0);
    terminal.key(keys::Down);
    ExpectHighlight(1);
    terminal.key(keys::End);
    ExpectHighlight(2);
    terminal.key(keys::Home);
    ExpectHighlight(0);
    terminal.key(keys::End).key(keys::Down);
    ExpectHighlight(0);
    EXPECT_FALSE(RunMenu());
}

TEST_F(MenuScreenTest, EmptyPageKeepsTheHighlightOnRowZero) {
    // The fixture's own items are on page 0, so page 1 is empty. Start item 3 differs from the 0
    // expected in the file, which makes the return to row 0 visible there.
    menu.page = 1;
    menu.startItem = 3;
    SaveMenu();
    // Set-up remembers the highlighted row as the start item.
    terminal.keys({keys::Up, keys::Up, keys::End, keys::F5, keys::Esc, keys::Esc});
    // The first Esc leaves set-up and the second ends the menu, hence true.
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile().substr(0, 6), " 0  1 ");
}

TEST_F(MenuScreenTest, PageKeysWrapAndPutTheHighlightOnTheFirstItem) {
    menu.lastPage = 2;
    SetTitles(1, {"One", "Two"});
    SetTitles(2, {"Last"});
    SaveMenu();
    const auto expectPage = [this](const std::string& label, const std::string& first) {
        // Label and first are copied into the look: they refer to temporaries of the expectPage
        // call, which are gone by the time RunMenu plays it.
        terminal.look([=](const Screen& s) {
            EXPECT_EQ(TextAt(s, 7, 37, 7), label);
            EXPECT_EQ(TextAt(s, 9, 31, static_cast<int>(first.size())), first);
            EXPECT_EQ(HighlightedRow(s), 0);
        });
    };
    // PgDn goes back a page and PgUp goes forward. With pages 0 to 2, PgDn wraps from 0 to 2, then
    // PgUp wraps to 0 and moves on to 1. Down comes first so that the highlight has left row 0
    // before the page changes.
    terminal.key(keys::Down).key(keys::PgDn);
    expectPage("Menu 2 ", "Last");
    terminal.key(keys::PgUp);
    expectPage("Menu 0 ", "DOS Functions");
    terminal.key(keys::PgUp);
    expectPage("Menu 1 ", "One");
    EXPECT_FALSE(RunMenu());
}

TEST_F(MenuScreenTest, AStartPagePastTheLastShowsTheFirstPage) {
    menu.lastPage = 1;
    SetTitles(1, {"One"});
    SetTitles(4, {"Hidden four"});
    SaveMenu();
    // The six numbers are start item, page, last page, background, letters and highlights. The new
    // line asks for page 4 while the last page is 1; substr(19) keeps the rest of the file from
    // the first line end on.
    WriteHostFile(root / "menu.lst", " 0  4  1  0  7  15 " + MenuFile().substr(19));
    terminal.look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 0 ");
        EXPECT_EQ(TextAt(s, 9, 31, 13), "DOS Functions");
    });
    terminal.key(keys::PgUp).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 1 ");
    });
    // From page 1 the next page is 0 again, so paging never reaches the item stored on page 4.
    terminal.key(keys::PgUp).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 0 ");
    });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    // The page number is written back as the 0 that was shown, while the item past the last page
    // keeps its place.
    EXPECT_EQ(MenuFile().substr(0, 19), " 0  0  1  0  7  15 ");
    EXPECT_NE(MenuFile().find(" 0  4 Hidden four\r\nrun Hidden four\r\n"), std::string::npos);
}

TEST_F(MenuScreenTest, EmptyPageIsRemovedWhenTheNextPageHasItems) {
    menu.lastPage = 3;
    SetTitles(2, {"Two"});
    SetTitles(3, {"Three"});
    SetTitles(5, {"Five"});  // hidden
    SaveMenu();
    // Page 1 is empty and gives way to page 2; page 2 is then shown in its place. The
    // pages after it move down by one, the hidden one too, each kept once.
    terminal.key(keys::PgUp).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 1 ");
        EXPECT_EQ(TextAt(s, 9, 31, 5), "Two  ");
    });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    // The last page drops from 3 to 2, and the page shown stays 1.
    EXPECT_EQ(MenuFile().substr(0, 19), " 0  1  2  0  7  15 ");
    // An item line begins with its row and page, so " 0  4 Five" is row 0 of page 4, moved down
    // from page 5.
    EXPECT_NE(MenuFile().find(" 0  1 Two\r\nrun Two\r\n 0  2 Three\r\nrun Three\r\n"
                              " 0  4 Five\r\nrun Five\r\n"),
              std::string::npos);
    // The old numbers must be gone, or an item would be stored twice: "Three" moved from 3 to 2
    // and "Five" from 5 to 4.
    EXPECT_EQ(MenuFile().find(" 0  3 "), std::string::npos);
    EXPECT_EQ(MenuFile().find(" 0  5 "), std::string::npos);
}

TEST_F(MenuScreenTest, HiddenPagesNeverFillAnEmptyLastPage) {
    // Pages past the last one (left by set-up) are not moved in: the menu keeps its pages,
    // and the hidden ones stay in the file.
    menu.lastPage = 1;
    menu.page = 1;
    SaveMenu();
    // The added lines put an item in row 0 of page 2, one past the last page, so empty page 1 has
    // a filled neighbour that must not be pulled in.
    WriteHostFile(home() / "menu.lst", MenuFile() + DosLines({" 0  2 Hidden", "h"}));
    terminal.look([](const Screen& s) { EXPECT_EQ(TextAt(s, 9, 31, 6), "      "); });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile(),
              DosLines({" 0  1  1  0  7  15 ", "*** KELP-MENU ***", " 0  0 DOS Functions",
                        "Kelpcopy.exe", " 1  0 Find a File", "Kelpfind.exe", " 0  2 Hidden", "h"}));
}

TEST_F(MenuScreenTest, LetterKeyRunsTheFirstItemWithThatLetter) {
    struct Case {
        std::string key;
        std::string command;  // empty: nothing runs
    };
    // Case does not matter, and the upper of two matches wins: "e" and "E" both run "Editor" and
    // not "editor two". A blank must not match the empty rows.
    const Case cases[] = {{"e", "run Editor"}, {"E", "run Editor"}, {"g", "run Games"},
                          {"x", ""},           {" ", ""},           {"~", ""}};
    SetTitles(0, {"Backup", "Editor", "Games", "editor two"});
    SaveMenu();
    for (const Case& c : cases) {
        // The batch written for an earlier case would otherwise still be there and make
        // HasLoopBatch true for a key that runs nothing.
        std::filesystem::remove(home() / "pick.bat");
        terminal.key(c.key);
        EXPECT_EQ(RunMenu(), !c.command.empty()) << c.key;
        if (!c.command.empty())
            EXPECT_NE(LoopBatch().find("\r\n" + c.command + "\r\n"), std::string::npos) << c.key;
        else
            EXPECT_FALSE(HasLoopBatch()) << c.key;
    }
}

TEST_F(MenuScreenTest, EnterRunsTheHighlightedItemAndRemembersIt) {
    SetTitles(0, {"Backup", "Editor", "Games"});
    SaveMenu();
    terminal.key(keys::Down).key(keys::Down).key("\r");
    EXPECT_TRUE(RunMenu());
    EXPECT_NE(LoopBatch().find("\r\nrun Games\r\n"), std::string::npos);
    EXPECT_EQ(MenuFile().substr(0, 3), " 2 ");
    // The next run starts on it.
    EXPECT_FALSE(RunMenu());
    // No key was queued for this second run, so the highlight on row 2 can come only from the
    // stored start item.
    EXPECT_EQ(HighlightedRow(screen), 2);
}

// A command of blanks, or of a "/" alone, is no command: F4 goes back to the menu, an
// item beeps; neither runs anything nor pauses.
TEST_F(MenuScreenTest, ACommandOfOnlyASlashOrBlanksRunsNothing) {
    struct Case {
        std::vector<std::string> keys;
        int beeps;
    };
    const Case cases[] = {
        {{keys::F4, "/", "\r"}, 0},
        {{keys::F4, " ", " ", "/", "\r"}, 0},
        {{keys::F4, " ", " ", "\r"}, 0},
        {{keys::Down, "\r"}, 1},  // the item "Slash" with the command " /"
    };
    menu.titles[1][0] = "Slash";
    menu.commands[1][0] = " /";
    SaveMenu();
    for (const Case& c : cases) {
        // The terminal's count goes on over the runs, so each case compares the difference.
        const int beeps = terminal.beeps();
        terminal.keys(c.keys).look([](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 6, 71), std::string(71, ' '));
            EXPECT_EQ(TextAt(s, 9, 31, 13), "DOS Functions");
        });
        EXPECT_FALSE(RunMenu());
        EXPECT_EQ(terminal.beeps() - beeps, c.beeps);
        EXPECT_FALSE(HasLoopBatch());
    }
}

TEST_F(MenuScreenTest, EnterOnAnEmptyRowBeepsAndRunsNothing) {
    menu.startItem = 4;  // the restored highlight sits on an empty row
    SaveMenu();
    terminal.key(keys::F1).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 21, 6, 71), std::string(71, ' ')) << "F1 edits no empty row";
    });
    terminal.key("\r");
    EXPECT_FALSE(RunMenu());
    // One beep in the whole run belongs to Enter, so F1 on the empty row was silent.
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_FALSE(HasLoopBatch());
    EXPECT_EQ(TextAt(screen, 21, 6, 71), std::string(71, ' '));
}

TEST_F(MenuScreenTest, LeftPressMovesTheHighlightAndReleaseRunsIt) {
    SetTitles(0, {"Backup", "Editor", "Games"});
    SaveMenu();
    // Screen row 11 is index 2, and column 33 lies inside "Games", which covers columns 31 to 35.
    terminal.press(0, 11, 33);
    ExpectHighlight(2);
    terminal.press(0, 10, 40);  // right of "Editor": redrawn, not moved
    ExpectHighlight(2);
    terminal.release(0, 11, 31);
    EXPECT_TRUE(RunMenu());
    EXPECT_NE(LoopBatch().find("\r\nrun Games\r\n"), std::string::npos);
}

// A fast click comes as a release alone: it runs the item clicked, not the one highlighted.
TEST_F(MenuScreenTest, AReleaseWithoutItsPressRunsTheItemClicked) {
    SetTitles(0, {"Backup", "Editor", "Games"});
    SaveMenu();
    // The highlight starts on "Backup" in row 0, so "Games" can run only through the position of
    // the release.
    terminal.release(0, 11, 31);
    EXPECT_TRUE(RunMenu());
    EXPECT_NE(LoopBatch().find("\r\nrun Games\r\n"), std::string::npos);
}

// The PC had one screen: a command the menu ends to run starts on a cleared terminal.
TEST_F(MenuScreenTest, RunningACommandClearsTheTerminalsOwnScreen) {
    SetTitles(0, {"Backup"});
    SaveMenu();
    terminal.key("\r");
    EXPECT_TRUE(RunMenu());
    EXPECT_TRUE(terminal.clearsOnLeave());
}

// Leaving the loop keeps the terminal's screen for the loop's own cls.
TEST_F(MenuScreenTest, EscLeavesTheTerminalsScreenAsItWas) {
    SaveMenu();
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunMenu());
    EXPECT_FALSE(terminal.clearsOnLeave());
}

TEST_F(MenuScreenTest, LegendWordsActAsTheirKeysAndRightClickIsEsc) {
    SetTitles(0, {"Backup", "Editor"});
    SaveMenu();
    // Column 72 lies in "Next" (71 to 74), which pages forward like PgUp, from page 0 to 1. The
    // next click, at 57, lies in "Set" (56 to 58).
    terminal.click(0, 23, 72).look(
        [](const Screen& s) { EXPECT_EQ(TextAt(s, 7, 37, 7), "Menu 1 "); });
    terminal.click(0, 23, 57).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 15, 9, 36), "Page, Color, and Title Selection....");
    });
    terminal.click(0, 23, 72);  // Exit of the set-up legend
    terminal.look([](const Screen& s) { EXPECT_EQ(TextAt(s, 23, 7, 8), "F1 - Mod"); });
    // Column 37 lies in "Add" (36 to 38). The two prompts take a title and then a command, and the
    // item lands in row 0 of the empty page 1, hence " 0  1 New" in the file.
    terminal.click(0, 23, 37).look(
        [](const Screen& s) { EXPECT_EQ(TextAt(s, 23, 8, 28), "BAT files need BAT extension"); });
    terminal.type("New\r").type("cmd\r");
    terminal.click(1, 5, 5);
    EXPECT_TRUE(RunMenu());
    EXPECT_NE(LoopBatch().find("goto loop2"), std::string::npos);
    EXPECT_NE(MenuFile().find(" 0  1 New\r\ncmd\r\n"), std::string::npos);
}

TEST_F(MenuScreenTest, HighlightBehindBrightLettersUsesTheDarkColour) {
    // An attribute is background times 16 plus letters. The highlight swaps the two, but bright 14
    // is first lowered by 8 to 6, giving 6 * 16 + 1; an ordinary row stays 1 * 16 + 14.
    menu.letters = 14;
    menu.background = 1;
    SaveMenu();
    RunMenu();
    EXPECT_EQ(AttributeAt(screen, 9, 31), 6 * 16 + 1);
    EXPECT_EQ(AttributeAt(screen, 10, 31), 1 * 16 + 14);
}

}  // namespace
}  // namespace kelp
