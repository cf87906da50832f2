// Adding, modifying and deleting items, and the one-off command of F4.
#include "tests/menu/menu_fixture.h"

namespace kelp {
namespace {

// Tests the menu's editing keys by setting up the menu, saving it, queueing keys and screen checks
// on the terminal and then running it. SetItems overwrites just the first items of page 0, so
// default entries after them stay and turn up in some expected records. PageZeroAfterEsc skips two
// header lines, then reads pairs of lines for as long as the page number is 0. A title line has
// six characters in front of the title, and only the line ends are cut off, so trailing blanks in
// a command still count in the comparison.
class MenuEditingTest : public MenuTest {
protected:
    void SetItems(int count) {
        for (int i = 0; i < count; ++i) {
            menu.titles[i][0] = "Item " + std::to_string(i);
            menu.commands[i][0] = "cmd" + std::to_string(i);
        }
    }
    // Ends the run with Esc and gives the records of page 0 as written.
    std::string PageZeroAfterEsc() {
        terminal.key("\x1b");
        EXPECT_TRUE(RunMenu());
        const std::string file = MenuFile();
        const std::size_t start = file.find("\r\n", file.find("\r\n") + 2) + 2;
        std::string records;
        for (std::size_t at = start; at < file.size() && file.compare(at + 3, 2, " 0") == 0;) {
            const std::size_t title = file.find("\r\n", at) + 2;
            const std::size_t next = file.find("\r\n", title) + 2;
            records += file.substr(at + 6, title - at - 8) + "=" +
                       file.substr(title, next - title - 2) + ";";
            at = next;
        }
        return records;
    }
};

TEST_F(MenuEditingTest, ModifyShowsTheItemAndKeepsWhatEnterLeaves) {
    SetItems(2);
    SaveMenu();
    terminal.key(keys::F1).look([](const Screen& s) {
        // The title field starts at column 11 and is 20 wide; after " - " the command field takes
        // 42, so "cmd0" is followed by 38 blanks.
        EXPECT_EQ(TextAt(s, 21, 6, 70), "New..Item 0               - cmd0" + std::string(38, ' '));
        EXPECT_EQ(TextAt(s, 23, 6, 71),
                  "  BAT files need BAT extension            Terminate with / for PAUSE   ");
        EXPECT_TRUE(s.cursorVisible());
        // The cursor column counts from 0 and TextAt's from 1, so the field starts at 10 here and
        // the cursor stands just after the six characters of "Item 0".
        EXPECT_EQ(s.cursorColumn(), 10 + 6);
    });
    terminal.type("X\r");  // overwrites after "Item 0": "Item 0X"
    // The first Enter closed the title and this one accepts the command unchanged; only then do
    // the key help and the blank edit line come back.
    terminal.key("\r").look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 23, 7, 8), "F1 - Mod");
        EXPECT_EQ(TextAt(s, 21, 6, 71), std::string(71, ' '));
        EXPECT_EQ(TextAt(s, 9, 31, 20), "Item 0X             ");
        EXPECT_EQ(AttributeAt(s, 9, 31), 0x70);
    });
    EXPECT_EQ(PageZeroAfterEsc(), "Item 0X=cmd0;Item 1=cmd1;");
}

TEST_F(MenuEditingTest, EmptyTitleOrCommandBeepsAndAsksAgain) {
    SetItems(1);
    SaveMenu();
    terminal.key(keys::F3);
    // Esc on the empty title beeps like Enter and does not leave the edit line.
    terminal.key("\r").key("\x1b").type("T\r");  // empty title twice, then one
    terminal.key("\r").type("c /\r");            // empty command, then one with a pause
    EXPECT_EQ(PageZeroAfterEsc(), "Item 0=cmd0;Find a File=Kelpfind.exe;T=c /;");
    // Two beeps come from the title and one from the command.
    EXPECT_EQ(terminal.beeps(), 3);
}

TEST_F(MenuEditingTest, AddGoesAfterTheLastItemAndDoesNothingOnAFullPage) {
    SetItems(5);
    SaveMenu();
    // The highlight is on the third item, row 11, when F3 is pressed, yet the new one goes to row
    // 14, after the fifth.
    terminal.key(keys::Down).key(keys::Down).key(keys::F3).type("New\r").type("new\r");
    terminal.look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 14, 31, 3), "New");
        EXPECT_EQ(AttributeAt(s, 14, 31), 0x70);
        EXPECT_EQ(AttributeAt(s, 11, 31), 0x07) << "the old highlight is taken off";
    });
    EXPECT_EQ(PageZeroAfterEsc(),
              "Item 0=cmd0;Item 1=cmd1;Item 2=cmd2;Item 3=cmd3;Item 4=cmd4;New=new;");

    menu.SetDefaults();
    SetItems(10);
    SaveMenu();
    // Ten items fill the page, so F3 opens no edit line and row 21 stays blank.
    terminal.key(keys::F3).look([](const Screen& s) { EXPECT_EQ(TextAt(s, 21, 6, 5), "     "); });
    EXPECT_FALSE(RunMenu());
}

TEST_F(MenuEditingTest, DeleteMovesTheItemsBelowUpAndTheHighlightAfterTheLast) {
    SetItems(4);
    SaveMenu();
    // Item 1 goes, Item 2 takes its row 10, and row 12, where Item 3 was, is blanked.
    terminal.key(keys::Down).key(keys::AltF2).look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 10, 31, 6), "Item 2");
        EXPECT_EQ(AttributeAt(s, 10, 31), 0x70);
        EXPECT_EQ(TextAt(s, 12, 31, 6), "      ");
    });
    // End goes to Item 3 on row 11. Deleting it leaves no item there, so the highlight moves up to
    // row 10.
    terminal.key(keys::End).key(keys::AltF2).look([](const Screen& s) {
        EXPECT_EQ(AttributeAt(s, 10, 31), 0x70);
    });
    EXPECT_EQ(PageZeroAfterEsc(), "Item 0=cmd0;Item 2=cmd2;");
}

TEST_F(MenuEditingTest, DeletingTheOnlyItemOfAPageRemovesThePageWhenTheNextHasItems) {
    menu.lastPage = 2;
    menu.page = 1;
    menu.titles[0][1] = "Only";
    menu.commands[0][1] = "o";
    SaveMenu();
    terminal.key(keys::AltF2).look([](const Screen& s) { EXPECT_EQ(TextAt(s, 9, 31, 4), "    "); });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    // The second number is the current page and the third the last page, which is still 2 here.
    EXPECT_EQ(MenuFile().substr(0, 19), " 0  1  2  0  7  15 ")
        << "page 2 is empty: no page removed";

    menu.lastPage = 2;
    menu.page = 1;
    menu.titles[0][2] = "Next";
    menu.commands[0][2] = "n";
    SaveMenu();
    // Page 2 moves down into page 1: its item shows at once, and the last page written below falls
    // from 2 to 1.
    terminal.key(keys::AltF2).look([](const Screen& s) { EXPECT_EQ(TextAt(s, 9, 31, 4), "Next"); });
    terminal.key("\x1b");
    EXPECT_TRUE(RunMenu());
    EXPECT_EQ(MenuFile().substr(0, 19), " 0  1  1  0  7  15 ");
}

// Texts longer than their fields (a hand-edited menu.lst) are shown cut; Enter without a
// change keeps each whole, trailing blanks included; only an edited field is cut.
TEST_F(MenuEditingTest, OverlongHandEditedTextsAreShownCutAndKeptWholeUnlessEdited) {
    const std::string title = std::string(25, 'T');
    const std::string command = std::string(50, 'c') + "  ";
    struct Case {
        std::vector<std::string> keys;
        std::string records;
    };
    // The second case overwrites the first character, so the title is cut to its 20-character
    // field: X and 19 T. In the third the typed d lands on the last cell of the full 42-character
    // field, leaving 41 c before it.
    const Case cases[] = {
        {{"\r", "\r"}, title + "=" + command + ";"},
        {{keys::Home, "X", "\r", "\r"}, "X" + std::string(19, 'T') + "=" + command + ";"},
        {{"\r", "d", "\r"}, title + "=" + std::string(41, 'c') + "d;"},
    };
    for (const Case& c : cases) {
        // Both texts are set again for each case, since the run before may have written a cut one.
        menu.titles[0][0] = title;
        menu.commands[0][0] = command;
        SaveMenu();
        // The 21st character read is a blank, which shows that the title stops at 20.
        terminal.look(
            [](const Screen& s) { EXPECT_EQ(TextAt(s, 9, 31, 21), std::string(20, 'T') + " "); });
        terminal.key(keys::F1).look([](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 11, 65), std::string(20, 'T') + " - " + std::string(42, 'c'));
        });
        terminal.keys(c.keys);
        EXPECT_EQ(PageZeroAfterEsc(), c.records + "Find a File=Kelpfind.exe;");
    }
}

TEST_F(MenuEditingTest, DosCommandPromptRunsTheTypedLineFromTheHomeDriveRoot) {
    StartIn("MENU");
    SaveMenu();
    terminal.key(keys::F4).look(
        [](const Screen& s) { EXPECT_EQ(TextAt(s, 21, 6, 9), "C:\\MENU> "); });
    // Esc drops the prompt but not the menu, so F4 can open it again.
    terminal.key("\x1b").look(
        [](const Screen& s) { EXPECT_EQ(TextAt(s, 21, 6, 71), std::string(71, ' ')); });
    // The final slash is not part of the command: the batch file gets "dir /w" with a pause line
    // after it.
    terminal.key(keys::F4).type("dir /w/\r");
    EXPECT_TRUE(RunMenu());
    // The command runs after the change to the root, and the lines after it go back to the drive
    // and directory of the menu before the loop starts it again.
    EXPECT_EQ(LoopBatch(), DosLines({"echo off", ":loop1", "kelpmenu", "cd\\", "dir /w", "pause",
                                     "C:", "cd\\MENU", "goto loop1", ":loop2", "cls"}));
    EXPECT_EQ(MenuFile().substr(0, 3), " 0 ") << "the start item is not changed";
}

}  // namespace
}  // namespace kelp
