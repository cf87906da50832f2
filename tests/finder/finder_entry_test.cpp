// The finder's screen, its drive list and its name field.
#include "tests/finder/finder_fixture.h"

namespace kelp {
namespace {

// Plays scripted keys into the finder over temporary drives and checks the characters, colours and
// cursor it shows. Looks and keys are queued on the terminal first and take effect in that order
// once RunFinder starts, so a look describes the screen at its place between the keys. RunFinder
// is true when the finder ended itself and false when the script ran out. Rows and columns given
// to TextAt and AttributeAt count from 1, while cursorRow and cursorColumn count from 0.
constexpr std::uint8_t Normal = 0x0F;
constexpr std::uint8_t Swapped = 0x70;  // background 15 shows as 7
constexpr std::uint8_t Yellow = 0x0E;

TEST_F(FinderTest, StartScreenShowsFrameTitleDrivesAndFieldAndEscClearsIt) {
    terminal.look([](const Screen& s) {
        EXPECT_EQ(TextAt(s, 1, 1, 3), "\xC9\xCD\xCD");
        EXPECT_EQ(TextAt(s, 1, 80, 1), "\xBB");
        EXPECT_EQ(TextAt(s, 12, 1, 2), "\xC7\xC4");
        // Column 71 carries a single line from the rule of row 12 down to the bottom frame: a tee
        // opens it, a cross lets the rule of row 23 pass, and a tee joins it to the double line of
        // row 25.
        EXPECT_EQ(TextAt(s, 12, 71, 1), "\xC2");
        EXPECT_EQ(TextAt(s, 23, 71, 1), "\xC5");
        EXPECT_EQ(TextAt(s, 24, 71, 1), "\xB3");
        EXPECT_EQ(TextAt(s, 25, 71, 1), "\xCF");
        EXPECT_EQ(TextAt(s, 25, 80, 1), "\xBC");
        for (int row = 2; row <= 24; ++row) {
            const bool rule = row == 4 || row == 12 || row == 23;
            EXPECT_EQ(TextAt(s, row, 1, 1), rule ? "\xC7" : "\xBA") << row;
            EXPECT_EQ(TextAt(s, row, 80, 1), rule ? "\xB6" : "\xBA") << row;
        }
        for (int row = 5; row <= 11; ++row)
            EXPECT_EQ(TextAt(s, row, 79, 2), " \xBA") << "a blank before the frame, row " << row;
        EXPECT_EQ(TextAt(s, 2, 32, 17), "*** KELP FIND ***");
        EXPECT_EQ(AttributeAt(s, 2, 32), Yellow);
        EXPECT_EQ(TextAt(s, 24, 73, 5), "Drive");
        EXPECT_EQ(TextAt(s, 15, 3, 19), "Filename to find.. ");
        EXPECT_EQ(AttributeAt(s, 15, 3), Normal);
        EXPECT_EQ(Status(s), EscToExit);
        EXPECT_EQ(AttributeAt(s, 24, 3), Yellow);
        EXPECT_EQ(TextAt(s, 13, 75, 2), "A:");
        EXPECT_EQ(AttributeAt(s, 13, 75), Swapped);
        EXPECT_EQ(TextAt(s, 14, 75, 2), "C:");
        EXPECT_EQ(AttributeAt(s, 14, 75), Normal);
        EXPECT_EQ(TextAt(s, 15, 75, 2), "  ");
        EXPECT_TRUE(s.cursorVisible());
        // Zero-based, so this is cell 22 of row 15: the label starts in column 3 and is 19
        // characters long, which makes 22 the first cell of the field.
        EXPECT_EQ(s.cursorRow(), 14);
        EXPECT_EQ(s.cursorColumn(), 21);
    });
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(TextAt(screen(), row, 1, 80), std::string(80, ' '));
}

// Ctrl-C leaves the finder from wherever it waits: the name field, a hit shown, a
// message.
TEST_F(FinderTest, CtrlCLeavesAtOnceFromEveryWait) {
    // Gives the second case its hit; NONE.TXT matches nothing and so ends in the message.
    MakeFile("SUB/NOTES.TXT");
    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"the name field", [this] { terminal.type("NOT"); }},
        {"a hit shown", [this] { StartSearch("NOTES.TXT"); }},
        {"no files found", [this] { StartSearch("NONE.TXT"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        terminal.key(keys::CtrlC);
        EXPECT_TRUE(RunFinder(Config()));
        // An exit before the wait was reached would also make RunFinder true, but would leave part
        // of the script unused.
        EXPECT_TRUE(terminal.finished());
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(TextAt(screen(), row, 1, 80), std::string(80, ' '));
    }
}

TEST_F(FinderTest, EquipmentListDecidesWhetherBIsOffered) {
    struct Case {
        int floppies;
        std::vector<std::string> drives;
    };
    // The blank entry at the end proves that the list stops there. With one floppy C: moves up to
    // the second row and no gap is left for B:.
    const Case cases[] = {{1, {"A:", "C:", "  "}}, {2, {"A:", "B:", "C:", "  "}}};
    for (const Case& c : cases) {
        DosConfig config = Config();
        config.floppies = c.floppies;
        // The look keeps a reference to c and is called during the run, so RunFinder has to stay
        // inside the same iteration.
        terminal.look([&c](const Screen& s) {
            for (std::size_t i = 0; i < c.drives.size(); ++i)
                EXPECT_EQ(TextAt(s, 13 + static_cast<int>(i), 75, 2), c.drives[i]) << c.floppies;
        });
        terminal.key(keys::Esc);
        EXPECT_TRUE(RunFinder(config));
    }
}

TEST_F(FinderTest, DriveListOfTwelveDrivesScrollsAtItsEdges) {
    // A: and B: (two floppies) and C: to L: mapped: twelve drives, ten rows.
    DosConfig config = Config();
    config.floppies = 2;
    config.drives.clear();
    for (char letter = 'C'; letter <= 'L'; ++letter) {
        MakeDirectory(std::string(1, letter));
        config.drives.push_back({letter, (root / std::string(1, letter)).string()});
    }
    // Takes the drive on the top row and the highlighted row counted from 0. Both are captured by
    // value because the look is called long after this lambda has returned.
    const auto shows = [this](std::string first, int highlighted) {
        terminal.look([first, highlighted](const Screen& s) {
            for (int row = 0; row < 10; ++row) {
                // Drives are consecutive letters here, so the letter follows from the row: with
                // first "B", row 9 must show K:.
                const std::string drive{static_cast<char>(first[0] + row), ':'};
                EXPECT_EQ(TextAt(s, 13 + row, 75, 2), drive) << "row " << 13 + row;
                EXPECT_EQ(AttributeAt(s, 13 + row, 75), row == highlighted ? Swapped : Normal)
                    << "row " << 13 + row;
            }
        });
    };
    // Nine steps from A: reach J: on the last of the ten rows, so nothing has scrolled yet.
    for (int i = 0; i < 9; ++i) terminal.key(keys::Down);
    shows("A", 9);
    // From the last row the list moves instead of the highlight: B: to K:, then C: to L:. A
    // further Down on L: changes nothing.
    terminal.key(keys::Down);
    shows("B", 9);
    terminal.key(keys::Down);
    shows("C", 9);
    terminal.key(keys::Down);
    shows("C", 9);
    // Going back up, the highlight first crosses all ten rows to C: while the list stands still;
    // only the next Up scrolls B: in.
    for (int i = 0; i < 9; ++i) terminal.key(keys::Up);
    shows("C", 0);
    terminal.key(keys::Up);
    shows("B", 0);
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(config));
}

TEST_F(FinderTest, NameFieldKeysEditTheCellsOnTheScreen) {
    struct Case {
        std::vector<std::string> keys;
        std::string field;
        int cursorOffset;
    };
    const auto typed = [](const std::string& text, std::vector<std::string> after = {}) {
        std::vector<std::string> keys;
        for (char c : text) keys.emplace_back(1, c);
        keys.insert(keys.end(), after.begin(), after.end());
        return keys;
    };
    // The field has 12 cells. Refused characters leave no gap, and the twelfth accepted one sends
    // the cursor back to the first cell, where X then overwrites A. Right and End stop just behind
    // the text, but no further than offset 11. Ins opens a blank cell, except in a full field,
    // which stays as it is. After ABC and Left the cursor is on C, so Backspace removes B and
    // leaves AC at offset 1.
    const Case cases[] = {
        {typed("abc.txt"), "abc.txt     ", 7},
        {typed("a b/c:d\"e+f,g;h"), "abcdefgh    ", 8},
        {typed("*?!#<=>[\\]{|}~\x01\x7f\xe9"), "*?!#        ", 4},
        {typed("ABCDEFGH.TXT"), "ABCDEFGH.TXT", 0},
        {typed("ABCDEFGH.TXT", {"X"}), "XBCDEFGH.TXT", 1},
        {typed("ABC", {keys::Home, keys::Del}), "BC          ", 0},
        {typed("ABC", {keys::Home, keys::Ins}), " ABC        ", 0},
        {typed("ABC", {keys::Backspace}), "AB          ", 2},
        {typed("ABC", {keys::Left, keys::Backspace}), "AC          ", 1},
        {typed("ABC", {keys::Home, keys::Backspace}), "ABC         ", 0},
        {typed("ABC", {keys::Home, keys::Right, keys::Right, keys::Right, keys::Right}),
         "ABC         ", 3},
        {typed("ABC", {keys::Left, keys::Left, keys::Left, keys::Left}), "ABC         ", 0},
        {typed("AB", {keys::Home, keys::End}), "AB          ", 2},
        {typed("ABCDEFGH.TXT", {keys::End}), "ABCDEFGH.TXT", 11},
        {typed("ABCDEFGH.TXT", {keys::End, keys::Ins}), "ABCDEFGH.TXT", 11},
        {{keys::Del, keys::End}, "            ", 0},
        {typed("AB", {keys::Home, keys::Del, keys::Del, keys::Del, keys::End}), "            ", 0},
        {typed("AB", {keys::F1, keys::PgDn, keys::Tab}), "AB          ", 2},
    };
    for (const Case& c : cases) {
        terminal.keys(c.keys);
        terminal.look([&c](const Screen& s) {
            EXPECT_EQ(Field(s), c.field) << c.field;
            EXPECT_EQ(s.cursorColumn(), 21 + c.cursorOffset) << c.field;
            EXPECT_EQ(AttributeAt(s, 15, 22), Normal) << c.field;
        });
        terminal.key(keys::Esc);
        EXPECT_TRUE(RunFinder(Config()));
    }
}

// Keys that arrive together (fast typing, a paste) all reach the name field; keys typed
// ahead of the Enter that starts a search are thrown away, so they cannot answer the
// screens of the search.
TEST_F(FinderTest, NameFieldKeepsEveryKeyTypedAheadAndTheSearchDropsTheRest) {
    MakeFile("HIT.TXT");
    terminal.key(keys::Down).typeAhead({"h", "i", "t", ".", "t", "x", "t"});
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Field(s), "hit.txt     ");
        EXPECT_EQ(s.cursorColumn(), 21 + 7);
    });
    // Home and H overwrite the first letter, giving Hit.txt. If the two Esc behind Enter were
    // kept, the first would stop the search at its hit and the second would leave the finder.
    terminal.typeAhead({keys::Home, "H", keys::Enter, keys::Esc, keys::Esc});
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Status(s), EscToStop);
        EXPECT_EQ(TextAt(s, 17, 3, 20), "Found file.. HIT.TXT");
    });
    terminal.key(keys::Esc);
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Status(s), EscToExit);
        EXPECT_EQ(Field(s), "Hit.txt     ");
    });
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
}

TEST_F(FinderTest, NameChecksRefuseBadFormsWithABeepAndSearchTheRest) {
    struct Case {
        std::string name;
        bool accepted;
    };
    // Accepted names have one to eight characters before the first dot. ABC.TEXT fails on its
    // four-character extension, while A. and A.B.C pass.
    const Case cases[] = {
        {"ABCDEFGHI", false}, {".TXT", false},        {"ABC.TEXT", false}, {"", false},
        {"*.*", true},        {"A?C.B*", true},       {"A.B.C", true},     {"ABCDEFGH.TXT", true},
        {"ABCDEFGH", true},   {"ABCDEFGHI.T", false}, {"A.", true},
    };
    // An empty drive: an accepted name finds nothing.
    for (const Case& c : cases) {
        // The terminal counts beeps over all cases, so only the difference belongs to this one.
        const int beepsBefore = terminal.beeps();
        StartSearch(c.name);
        terminal.look([&c](const Screen& s) {
            EXPECT_EQ(Status(s), c.accepted ? NoFilesFound : EscToExit) << c.name;
            EXPECT_EQ(s.cursorVisible(), !c.accepted) << c.name;
        });
        // The no-files message takes one key of its own before Esc can leave; a refused name stays
        // in the field and needs none.
        if (c.accepted) terminal.key(" ");
        terminal.key(keys::Esc);
        EXPECT_TRUE(RunFinder(Config())) << c.name;
        EXPECT_EQ(terminal.beeps() - beepsBefore, c.accepted ? 0 : 1) << c.name;
    }
}

}  // namespace
}  // namespace kelp
