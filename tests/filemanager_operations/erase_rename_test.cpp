// Erase File(s), Rename File with its name rules, Make and Remove Directory, through the
// screens and checked on disk.
#include "operations_fixture.h"

namespace kelp {
namespace {

// Runs the file manager through its disk-changing functions and checks what each leaves on disk,
// on row 19 and in the beep count. A test first queues its keys and looks on the scripted
// terminal. Nothing happens until Run plays them, so the lambdas fire inside Run and the
// expectations on captured values must follow it. ChooseFunction comes before the directory is
// picked, because it counts from the top of the function box and returns to the drive list. The
// fixture puts four one-byte files in SRC, enough to tell a touched file from its neighbours.
class DiskOperationsTest : public OperationsTest {
protected:
    // C:\SRC with A.TXT, B.TXT, C.TXT, D.TXT.
    void SetUp() override {
        OperationsTest::SetUp();
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) MakeFile(c / "SRC" / name);
    }
};

TEST_F(DiskOperationsTest, EraseDeletesExactlyTheMarkedFilesAndShowsTheListReadAgain) {
    ChooseFunction(op::Erase);
    SourceDirectory(1);
    Mark({0, 2, 3});
    std::vector<std::string> lines;
    // Queued after the Enter that ends Mark, so it sees the list as drawn once the erasing is
    // done. The second line is read too, so that a leftover entry would show.
    terminal.look([&](const Screen& s) {
        for (int line = 0; line < 2; ++line) lines.push_back(FileLine(s, line));
    });
    Run();
    EXPECT_EQ(Names(c / "SRC"), std::vector<std::string>{"B.TXT"});
    // The list pads the name to eight columns and puts the extension straight after it, without
    // the dot.
    EXPECT_EQ(lines, (std::vector<std::string>{"B       TXT", ""}));
}

TEST_F(DiskOperationsTest, EraseWithNothingMarkedDeletesTheHighlightedFile) {
    ChooseFunction(op::Erase);
    SourceDirectory(1);
    terminal.key(keys::Down).key(keys::Enter);
    Run();
    EXPECT_EQ(Names(c / "SRC"), (std::vector<std::string>{"A.TXT", "C.TXT", "D.TXT"}));
}

TEST_F(DiskOperationsTest, ErasingAFileGoneSinceTheListShowsFileNotFound) {
    ChooseFunction(op::Erase);
    SourceDirectory(1);
    // A look serves here as a hook: it deletes the file while the program waits with A.TXT already
    // listed and highlighted. Deleting it before Run would only keep it out of the list.
    terminal.look([&](const Screen&) { fs::remove(c / "SRC" / "A.TXT"); });
    terminal.key(keys::Enter);
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    Run();
    EXPECT_EQ(message, "File Not Found");
    EXPECT_EQ(attribute, BlinkingYellow);
    EXPECT_EQ(Names(c / "SRC"), (std::vector<std::string>{"B.TXT", "C.TXT", "D.TXT"}));
}

struct RenameCase {
    const char* what;
    std::vector<std::string> keys;   // typed into the field, which shows "A.TXT"
    std::vector<std::string> names;  // of C:\SRC afterwards
    int beeps;
    const char* message;  // on row 19 at the next wait
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const RenameCase& c, std::ostream* out) { *out << c.what; }

class RenameRules : public DiskOperationsTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameRules, TakeOnlyEightThreeNames) {
    const RenameCase& k = GetParam();
    ChooseFunction(op::Rename);
    SourceDirectory(1);
    terminal.key(keys::Enter);  // A.TXT, highlighted
    std::string prompt;
    // Taken before the case's keys are played, while the field still holds the old name.
    terminal.look([&](const Screen& s) { prompt = StatusRow(s); });
    terminal.keys(k.keys);
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    Run();
    EXPECT_EQ(prompt, "New Name..A.TXT");
    EXPECT_EQ(Names(c / "SRC"), k.names);
    // Counts the whole run, so the walk to the prompt must not beep either.
    EXPECT_EQ(terminal.beeps(), k.beeps);
    EXPECT_EQ(message, k.message);
}

// Home goes first so that typing starts at the field's first column. The texts passed in this file
// have at least the five characters of "A.TXT", so typing over it leaves none of the old name
// behind.
std::vector<std::string> Typed(const std::string& text, bool enter = true) {
    std::vector<std::string> keys = {keys::Home};
    for (const char ch : text) keys.emplace_back(1, ch);
    if (enter) keys.push_back(keys::Enter);
    return keys;
}
// Without the closing Esc the next look would find the prompt still on row 19 instead of "Select
// File(s)".
std::vector<std::string> Refused(const std::string& text) {
    std::vector<std::string> keys = Typed(text);
    keys.push_back(keys::Esc);  // the field is shown again: Esc keeps the old name
    return keys;
}
const std::vector<std::string> Unchanged = {"A.TXT", "B.TXT", "C.TXT", "D.TXT"};

// The length rule depends on the dot: VERYLONGNAME has none and is silently cut to VERYLONG, while
// NINECHARS.TX, with nine characters before its dot, beeps and is refused. An empty field, reached
// with five Dels for the five characters of A.TXT, leaves the name alone without a beep. A taken
// name is well formed, so it gives a message rather than a beep. The last argument makes `what`
// part of the test's name, so it must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRules,
    ::testing::Values(
        RenameCase{"accepted",
                   Typed("LETTER.DOC"),
                   {"B.TXT", "C.TXT", "D.TXT", "LETTER.DOC"},
                   0,
                   "Select File(s)"},
        RenameCase{"cut_to_eight",
                   Typed("VERYLONGNAME"),
                   {"B.TXT", "C.TXT", "D.TXT", "VERYLONG"},
                   0,
                   "Select File(s)"},
        RenameCase{"four_after_the_dot", Refused("LETTER.DOCX"), Unchanged, 1, "Select File(s)"},
        RenameCase{"dot_first", Refused(".PROFILE"), Unchanged, 1, "Select File(s)"},
        RenameCase{"nine_before_the_dot", Refused("NINECHARS.TX"), Unchanged, 1, "Select File(s)"},
        RenameCase{"plus_sign", Refused("A+B.TXT"), Unchanged, 1, "Select File(s)"},
        RenameCase{"two_dots", Refused("A.B.C"), Unchanged, 1, "Select File(s)"},
        RenameCase{"esc", {keys::Esc}, Unchanged, 0, "Select File(s)"},
        RenameCase{"empty_field",
                   {keys::Home, keys::Del, keys::Del, keys::Del, keys::Del, keys::Del, keys::Enter},
                   Unchanged,
                   0,
                   "Select File(s)"},
        RenameCase{"name_taken", Typed("B.TXT"), Unchanged, 0, "File Already Exists"}),
    [](const ::testing::TestParamInfo<RenameCase>& param) { return param.param.what; });

TEST_F(OperationsTest, NoFilesLineTouchesNothingOfItsName) {
    // An empty list, with a directory and a hidden file that the line's "No" could name.
    fs::create_directories(c / "EMPTY" / "No");
    MakeFile(c / "EMPTY" / ".No", "hidden");
    ChooseFunction(op::Rename);
    Drive(1);
    terminal.key(keys::Down).key(keys::Enter);  // EMPTY, whose list shows No
    terminal.key(keys::Enter);                  // its path line: EMPTY itself
    terminal.key(keys::Enter);                  // the "No Files" line
    std::string prompt;
    terminal.look([&](const Screen& s) { prompt = StatusRow(s); });
    terminal.keys({keys::Home, "X", keys::Enter});
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    Run();
    EXPECT_EQ(prompt, "New Name..No");
    EXPECT_EQ(message, "File Not Found");
    EXPECT_EQ(Names(c / "EMPTY"), (std::vector<std::string>{".No", "No"}));
}

TEST_F(OperationsTest, NoFilesLineIsNeitherCopiedErasedDisplayedNorPrinted) {
    fs::create_directories(c / "EMPTY" / "No");
    MakeFile(c / "EMPTY" / "No" / "INSIDE.TXT", "kept");
    MakeFile(c / "EMPTY" / ".No", "hidden");
    for (const int function : {op::Copy, op::Erase, op::Display, op::Print}) {
        // Every pass needs a new script and an empty printer record, but the directories are kept,
        // so a pass that damaged them would also fail the later ones.
        terminal = ScriptedTerminal();
        printer = RecordingPrinter();
        ChooseFunction(function);
        Drive(1);
        terminal.key(keys::Down).key(keys::Enter);             // EMPTY (Print chooses it at once)
        if (function != op::Print) terminal.key(keys::Enter);  // its path line: EMPTY itself
        terminal.key(keys::Enter);                             // the "No Files" line
        // Copy alone asks for a target. The highlight then stands on C:, so one Down reaches D:.
        if (function == op::Copy) Drive(1);                    // to D:
        std::vector<std::string> page;
        terminal.look([&](const Screen& s) {
            for (int row = 1; row <= 25; ++row) page.push_back(Trimmed(TextAt(s, row, 1, 80)));
        });
        Run();
        EXPECT_EQ(Names(c / "EMPTY"), (std::vector<std::string>{".No", "No"})) << function;
        EXPECT_EQ(Names(c / "EMPTY" / "No"), std::vector<std::string>{"INSIDE.TXT"}) << function;
        EXPECT_TRUE(Names(d).empty()) << function;
        if (function == op::Display) {
            EXPECT_EQ(page, std::vector<std::string>(25));
        }
        // The same output as for an empty file: two line ends and no text.
        EXPECT_EQ(printer.printed, function == op::Print ? "\r\n\r\n" : "") << function;
    }
}

TEST_F(DiskOperationsTest, MakeDirectoryRefusesAnExtensionAndMakesTheName) {
    ChooseFunction(op::MakeDir);
    SourceDirectory(1);  // SRC, chosen at once by Enter for this function
    std::string prompt;
    terminal.look([&](const Screen& s) { prompt = StatusRow(s); });
    // The refused name costs one beep and leaves the prompt open, so the second name goes to the
    // same prompt and no directory is chosen again.
    terminal.type("NEW.DIR").key(keys::Enter);
    terminal.type("PROJECTS").key(keys::Enter);
    std::string title;
    terminal.look([&](const Screen& s) { title = StatusRow(s); });
    Run();
    EXPECT_EQ(prompt, "Dir Name..");
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_TRUE(fs::is_directory(c / "SRC" / "PROJECTS"));
    EXPECT_FALSE(fs::exists(c / "SRC" / "NEW.DIR"));
    // SRC now has a subdirectory to list, so its directory list follows and not the drive list.
    EXPECT_EQ(title, "Select Directory");
}

TEST_F(OperationsTest, MakeDirectoryBeepsForAPathOfSixtyThreeCharacters) {
    // C:\AAAAAAA1\ ... \AAAAAAA5\EEEEEEE\F\ is 58 characters.
    fs::path deep = c;
    for (int i = 1; i <= 5; ++i) deep /= "AAAAAAA" + std::to_string(i);
    fs::create_directories(deep / "EEEEEEE" / "F");
    Drive(1);
    // Down steps from the path line to the only subdirectory and Enter opens it: five levels of
    // AAAAAAA and then EEEEEEE. This has to happen before Make Directory is chosen, since with
    // that function Enter takes a directory at once instead of opening it.
    for (int level = 0; level < 6; ++level) terminal.key(keys::Down).key(keys::Enter);
    terminal.key(keys::Tab);  // Make Directory chosen in the list of EEEEEEE
    // The function box has not been touched yet, so the count starts from its first place, as in
    // ChooseFunction.
    for (int i = 0; i < op::MakeDir; ++i) terminal.key(keys::Down);
    terminal.key(keys::Tab).key(keys::Down).key(keys::Enter);  // F: chosen
    // The limit is met by 3 for the drive and root, 5 x 9, 8 and 2, which makes 58, plus these
    // five characters: 63.
    terminal.type("ABCDE").key(keys::Enter);
    Run();
    EXPECT_EQ(terminal.beeps(), 1);
    EXPECT_TRUE(fs::is_empty(deep / "EEEEEEE" / "F"));
}

TEST_F(DiskOperationsTest, MakeDirectoryOfAnExistingNameIsDirectoryNotEmpty) {
    fs::create_directories(c / "SRC" / "OLD");
    ChooseFunction(op::MakeDir);
    SourceDirectory(1);  // SRC, chosen at once
    terminal.type("OLD").key(keys::Enter);
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    Run();
    // OLD is empty here: under Make Directory this text reports a name already in use, whatever
    // the directory holds.
    EXPECT_EQ(message, "Directory Not Empty");
}

TEST_F(DiskOperationsTest, MakeDirectoryLeftWithoutANameGoesBackToTheListOrTheDriveList) {
    struct Case {
        const char* what;
        int drive, line;    // the drive's place in the list, the directory's line in its list
        std::string key;    // what leaves the prompt
        const char* after;  // row 19 then
    };
    // Where the prompt leads back to depends on whether the chosen directory has subdirectories to
    // list. A line of -1 means that no directory is picked, because D: has none and its prompt
    // opens straight after the drive.
    const Case cases[] = {
        {"Esc in SRC, which has no subdirectories", 1, 1, keys::Esc, "Select Drive"},
        {"Enter on an empty field in SRC", 1, 1, keys::Enter, "Select Drive"},
        {"Esc in C:\\, which lists SRC", 1, 0, keys::Esc, "Select Directory"},
        {"Esc on D:, whose root has no subdirectories", 2, -1, keys::Esc, "Select Drive"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ChooseFunction(op::MakeDir);
        Drive(k.drive);
        // For D: even a single Enter would be wrong here: it would answer the name prompt before
        // the look at it.
        if (k.line >= 0) {
            for (int i = 0; i < k.line; ++i) terminal.key(keys::Down);
            terminal.key(keys::Enter);
        }
        std::string prompt, after;
        terminal.look([&](const Screen& s) { prompt = StatusRow(s); });
        terminal.key(k.key);
        terminal.look([&](const Screen& s) { after = StatusRow(s); });
        Run();
        // Resets the script for the next pass; the first one uses the fixture's own new terminal.
        terminal = ScriptedTerminal();
        EXPECT_EQ(prompt, "Dir Name..");
        EXPECT_EQ(after, k.after);
        EXPECT_EQ(Names(c), std::vector<std::string>{"SRC"});
        EXPECT_EQ(Names(c / "SRC").size(), 4u);
        EXPECT_TRUE(Names(d).empty());
    }
}

TEST_F(DiskOperationsTest, RemoveDirectoryRemovesAnEmptyOneAndRefusesOneWithFiles) {
    fs::create_directories(c / "OLD");
    ChooseFunction(op::RemoveDir);
    Drive(1);
    terminal.key(keys::Down).key(keys::Enter);  // OLD (before SRC): removed
    std::string title;
    std::string firstLine;
    terminal.look([&](const Screen& s) {
        title = StatusRow(s);
        // Row 3 is the line below the path line, where OLD stood until it was removed.
        firstLine = Trimmed(TextAt(s, 3, 55, 12));
    });
    // One Down is enough again, as the list read again starts with its path line highlighted.
    terminal.key(keys::Down).key(keys::Enter);  // SRC, which holds four files
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    Run();
    EXPECT_FALSE(fs::exists(c / "OLD"));
    EXPECT_EQ(title, "Select Directory");
    EXPECT_EQ(firstLine, "SRC");
    EXPECT_EQ(message, "Directory Not Empty");
    EXPECT_EQ(Names(c / "SRC").size(), 4u);
}

}  // namespace
}  // namespace kelp
