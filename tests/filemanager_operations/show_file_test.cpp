// Display File and Print File: pages, scrolling, every byte as its glyph, files gone since
// the list was read, and the lines sent to the printer.
#include <cerrno>
#include <cstdint>

#include "operations_fixture.h"
#include "platform/dos_error.h"

namespace kelp {
namespace {

// Shows and prints small files made on the spot and compares whole screens, or everything sent to
// the printer, with the expected text. Lines are numbered in their own text, so a page tells which
// part of the file it shows. ShowFileTest and PrintTest each wrap the walk to their operation in a
// helper that queues the keys, runs the program and returns what the looks captured. Because a
// script is used up by its run, a test that runs twice puts in a new ScriptedTerminal first.
std::string Lines(int from, int to, const std::string& end = "\r\n") {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + end;
    return text;
}

// Rows 1-25 of the screen, trailing blanks cut.
std::vector<std::string> Page(const Screen& s) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(Trimmed(TextAt(s, row, 1, 80)));
    return rows;
}

std::vector<std::string> Expected(int from, int to) {
    std::vector<std::string> rows;
    for (int i = from; i <= to; ++i) rows.push_back("line " + std::to_string(i));
    // A short page is filled up with empty rows: Expected(26, 30) is five lines and twenty empty
    // strings, which also checks that the rest of the screen was cleared.
    rows.resize(25);
    return rows;
}

class ShowFileTest : public OperationsTest {
protected:
    // Displays C:\DOC\<file> (the first of the directory's files) with `keys`, taking the
    // page after each of them.
    std::vector<std::vector<std::string>> Display(const std::string& contents,
                                                  const std::vector<std::string>& keys) {
        MakeFile(c / "DOC" / "TEXT.TXT", contents);
        ChooseFunction(op::Display);
        SourceDirectory(1);
        // The parameter `keys` does not hide the namespace here, since a name before :: is looked
        // up only among namespaces and types.
        terminal.key(keys::Enter);
        std::vector<std::vector<std::string>> pages;
        const auto take = [&](const Screen& s) { pages.push_back(Page(s)); };
        // The first page is taken before any of the keys, so pages[0] is the opening screen and
        // pages[i] the one after the i-th key.
        terminal.look(take);
        for (const std::string& key : keys) terminal.key(key).look(take);
        Run();
        return pages;
    }
};

TEST_F(ShowFileTest, ThirtyLinesPageAndScrollAsTheyShould) {
    const std::string file = Lines(1, 30);
    auto pages = Display(file, {keys::PgUp, keys::PgDn, keys::PgDn, keys::Down});
    EXPECT_EQ(pages[0], Expected(1, 25));
    EXPECT_EQ(pages[1], Expected(1, 25));   // PgUp on the first page does nothing
    EXPECT_EQ(pages[2], Expected(26, 30));  // the rest at the top
    EXPECT_EQ(pages[3], Expected(26, 30));  // the end is reached: nothing moves
    EXPECT_EQ(pages[4], Expected(26, 30));

    terminal = ScriptedTerminal();
    fs::remove_all(c / "DOC");
    pages = Display(file, {keys::Down, keys::PgDn});
    EXPECT_EQ(pages[1], Expected(2, 26));
    EXPECT_EQ(pages[2], Expected(27, 30));
}

TEST_F(ShowFileTest, UpAndPgUpGoBackThroughTheLinesRead) {
    auto pages = Display(Lines(1, 80), {keys::PgDn, keys::PgDn, keys::Up, keys::PgUp, keys::PgUp});
    EXPECT_EQ(pages[2], Expected(51, 75));
    EXPECT_EQ(pages[3], Expected(50, 74));
    EXPECT_EQ(pages[4], Expected(25, 49));
    EXPECT_EQ(pages[5], Expected(1, 25));
}

TEST_F(ShowFileTest, LongLinesAreCutAtEightyAndLineFeedsAloneAreShown) {
    const std::string hundred(100, 'h');
    auto pages = Display(hundred + "\r\nshort\nnext", {});
    EXPECT_EQ(pages[0][0], std::string(80, 'h'));
    EXPECT_EQ(pages[0][1], std::string(20, 'h'));
    // Only the carriage return and line feed pair breaks a line; a line feed alone takes a cell of
    // its own and the text goes on in the same row.
    EXPECT_EQ(pages[0][2], "short\nnext");
}

TEST_F(ShowFileTest, EveryByteIsAGlyphOnTheScreenAndNothingElse) {
    // Starts with sequences a real terminal would obey: clear the screen, set the title, and a
    // colour change begun by the single byte 0x9b. The literal is split after \x9b because the
    // escape would otherwise take in the hex digits 3 and 1.
    std::string bytes =
        "\x1b[2J\x1b]0;title\x07\x9b"
        "31m";
    for (int b = 1; b < 256; ++b)
        if (b != '\r') bytes += static_cast<char>(b);
    MakeFile(c / "DOC" / "TEXT.TXT", bytes);
    ChooseFunction(op::Display);
    SourceDirectory(1);
    terminal.key(keys::Enter);
    std::string cells;
    terminal.look([&](const Screen& s) {
        // Screen::at counts from 0, while TextAt counts rows and columns from 1. Reading row by
        // row joins the lines cut at 80 back into one run of bytes.
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                cells += static_cast<char>(s.at(row, column).character);
    });
    Run();
    EXPECT_EQ(cells.substr(0, bytes.size()), bytes);
}

TEST_F(ShowFileTest, AFileGoneSinceTheListShowsAnEmptyPageAndIsNotCreated) {
    MakeFile(c / "DOC" / "TEXT.TXT", "text");
    ChooseFunction(op::Display);
    SourceDirectory(1);
    terminal.look([&](const Screen&) { fs::remove(c / "DOC" / "TEXT.TXT"); });
    terminal.key(keys::Enter);
    std::vector<std::string> page;
    terminal.look([&](const Screen& s) { page = Page(s); });
    terminal.key(keys::Esc);
    std::string title;
    terminal.look([&](const Screen& s) { title = Trimmed(TextAt(s, 2, 12, 17)); });
    Run();
    EXPECT_EQ(page, std::vector<std::string>(25));
    EXPECT_FALSE(fs::exists(c / "DOC" / "TEXT.TXT"));
    EXPECT_EQ(title, "*** KELP-COPY ***");  // the frame is drawn again after Esc
}

TEST_F(OperationsTest, ClicksMadeDuringAnOperationAreNotActedOnInTheListAfterIt) {
    // The viewer and the name prompt take no clicks: the list that follows drops them.
    const struct {
        int function;
        std::string closing;  // the key that ends the operation
    } cases[] = {{op::Display, keys::Esc}, {op::Rename, keys::Enter}};
    for (const auto& k : cases) {
        // Starts each pass from the same two files, whatever the pass before did to them.
        fs::remove_all(c);
        MakeFile(c / "DOC" / "A.TXT", "text");
        MakeFile(c / "DOC" / "B.TXT", "text");
        terminal = ScriptedTerminal();
        ChooseFunction(k.function);
        SourceDirectory(1);
        terminal.key(keys::Enter);  // A.TXT
        terminal.click(0, 3, 45);   // where B.TXT stands in the list
        // Enter closes the rename prompt with the old name unchanged, so both files keep their
        // names.
        terminal.key(k.closing);
        std::string title;
        // Stays -1 if neither line has the highlight colour, so a missing highlight fails too. An
        // obeyed click would give 1.
        int highlighted = -1;
        terminal.look([&](const Screen& s) {
            title = StatusRow(s);
            for (int line = 0; line < 2; ++line)
                if (AttributeAt(s, 2 + line, 40) == 0x70) highlighted = line;
        });
        Run();
        EXPECT_EQ(title, "Select File(s)") << k.function;
        EXPECT_EQ(highlighted, 0) << k.function;
        EXPECT_EQ(Names(c / "DOC"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    }
}

// Reads that fail with an I/O error from the file's 60,000th byte on.
class FailingReads : public RealHostCalls {
public:
    ssize_t read(int fd, void* buffer, size_t count) override {
        // Asks for the position without moving it. Only the start of a read is tested: one that
        // begins below 60000 passes whole, even if it runs beyond, so a first read of 65,536 bytes
        // succeeds and the next one fails.
        if (::lseek(fd, 0, SEEK_CUR) >= 60000) {
            errno = EIO;
            return -1;
        }
        return RealHostCalls::read(fd, buffer, count);
    }
};

TEST_F(ShowFileTest, AReadErrorWhilePagingShowsItsMessageOnTheMainScreen) {
    MakeFile(c / "DOC" / "TEXT.TXT", std::string(200000, 'x'));  // more than one read's worth
    FailingReads host;
    ChooseFunction(op::Display);
    SourceDirectory(1);
    terminal.key(keys::Enter);
    // The 32nd page holds line 820, the first one past the first 65,536 bytes read.
    for (int page = 0; page < 32; ++page) terminal.key(keys::PgDn);
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    std::string title;
    terminal.look([&](const Screen& s) { title = Trimmed(TextAt(s, 2, 12, 17)); });
    Run(&host);
    EXPECT_EQ(message, "Undefined Error");  // 57, a device fault
    EXPECT_EQ(title, "*** KELP-COPY ***");
}

class PrintTest : public OperationsTest {
protected:
    // Prints C:\DOC\TEXT.TXT; row 19 at the next wait.
    std::string Print(Printer* usedPrinter = nullptr) {
        ChooseFunction(op::Print);
        SourceDirectory(1);
        terminal.key(keys::Enter);
        std::string message;
        std::uint8_t attribute = 0;
        LookAtStatus(message, attribute);
        // A null printer makes Run use the fixture's recording one. Run must come before the
        // return, as the look writes to the locals above.
        Run(nullptr, usedPrinter);
        return message;
    }
};

TEST_F(PrintTest, EachLineEndsInCarriageReturnAndLineFeedThenABlankLine) {
    // Whatever the file ends with, its last line gets a line end and two more follow: "one\r\nx"
    // has none after x, yet prints like a file that has. Long lines are cut at 80, as on the
    // screen.
    const struct {
        std::string contents;
        std::string printed;
    } cases[] = {
        {"one\r\ntwo\r\n", "one\r\ntwo\r\n\r\n\r\n"},
        {"one\r\nx", "one\r\nx\r\n\r\n\r\n"},  // the last byte too
        {std::string(100, 'p'),
         std::string(80, 'p') + "\r\n" + std::string(20, 'p') + "\r\n\r\n\r\n"},
        {"", "\r\n\r\n"},
    };
    for (const auto& k : cases) {
        fs::remove_all(c / "DOC");
        MakeFile(c / "DOC" / "TEXT.TXT", k.contents);
        terminal = ScriptedTerminal();
        printer = RecordingPrinter();
        EXPECT_EQ(Print(), "Select File(s)") << k.contents;
        EXPECT_EQ(printer.printed, k.printed) << k.contents;
        // The whole file, with its closing blank line, goes out as a single job.
        EXPECT_EQ(printer.jobs, 1);
    }
}

TEST_F(PrintTest, AFileGoneSinceTheListPrintsOnlyTheBlankLineAndIsNotCreated) {
    MakeFile(c / "DOC" / "TEXT.TXT", "text");
    terminal.look([&](const Screen&) { fs::remove(c / "DOC" / "TEXT.TXT"); });
    Print();
    EXPECT_EQ(printer.printed, "\r\n\r\n");
    EXPECT_FALSE(fs::exists(c / "DOC" / "TEXT.TXT"));
}

TEST_F(PrintTest, PrintsToAFileOrACommandAndAFailingOneIsPrinterNotReady) {
    MakeFile(c / "DOC" / "TEXT.TXT", "one\r\ntwo");
    RealHostCalls host;
    const fs::path out = base / "printout";
    HostPrinter toFile({out.string()}, host);
    EXPECT_EQ(Print(&toFile), "Select File(s)");
    EXPECT_EQ(Contents(out), "one\r\ntwo\r\n\r\n\r\n");

    // The command reads all its input before it exits with 1, so its failure shows only in the
    // exit status. The last target lies in a directory that does not exist, so the file cannot be
    // opened.
    for (const std::string& target : {std::string("|cat > /dev/null; exit 1"), std::string(""),
                                      (base / "none" / "out").string()}) {
        terminal = ScriptedTerminal();
        HostPrinter failing({target}, host);
        EXPECT_EQ(Print(&failing), "Printer Not Ready") << target;
    }
    terminal = ScriptedTerminal();
    // Makes the recording printer itself report an error; row 19 shows the same text as for the
    // host printers.
    printer.failure = errnum::OutOfPaper;
    EXPECT_EQ(Print(), "Printer Not Ready");
}

}  // namespace
}  // namespace kelp
