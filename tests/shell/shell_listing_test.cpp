// dir and type.
#include <ctime>
#include <regex>

#include "tests/shell/shell_fixture.h"
#include "tests/support/host_time.h"

namespace kelp {
namespace {

// Runs dir and type through the interpreter and checks what it prints, mostly as whole text. The
// fixture builds C:\SUB with fixed sizes and local times before each test, and the expected
// listings depend on those values; SUB's own time is stamped later, by the test that shows it,
// since adding files changes it. This helper returns void because ASSERT_TRUE can only leave a
// void function, and a failure here leaves the helper but not its caller.
void SetLocalTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
    ASSERT_TRUE(test::SetLocalTime(path, year, month, day, hour, minute)) << path;
}

class ShellListingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        fs::create_directory(c_ / "SUB");
        WriteFile(c_ / "SUB" / "readme.txt", "hello\n");
        WriteFile(c_ / "SUB" / "MAKEFILE", std::string(12345, 'x'));
        // Expected in no listing: the total of 5 counts ., .., DOCS, MAKEFILE and readme.txt.
        WriteFile(c_ / "SUB" / ".hidden", "x");
        fs::create_directory(c_ / "SUB" / "DOCS");
        SetLocalTime(c_ / "SUB" / "readme.txt", 2026, 3, 7, 9, 5);
        SetLocalTime(c_ / "SUB" / "MAKEFILE", 2025, 11, 30, 0, 30);
        SetLocalTime(c_ / "SUB" / "DOCS", 1999, 12, 31, 12, 15);
    }
};

// The output with the free bytes, which the test cannot know, as N.
std::string WithoutFreeBytes(const std::string& text) {
    // Replaces every match, so one call covers all listings of a batch; the two leading blanks are
    // matched and put back, which keeps the spacing under test.
    return std::regex_replace(text, std::regex("  [0-9]+ bytes free"), "  N bytes free");
}

TEST_F(ShellListingTest, DirListsEntriesInTheFamiliarForm) {
    WriteFile(c_ / "T.BAT",
              DosLines({"@echo off", "dir sub", "cd sub", "dir/w", "dir *.txt", "dir *.xyz"}));
    // Comes after T.BAT is written, because a new entry in C: would change that directory's time;
    // the . and .. lines show these two stamps.
    SetLocalTime(c_ / "SUB", 2001, 2, 3, 13, 0);
    SetLocalTime(c_, 2001, 2, 3, 13, 0);
    const auto output = RunShell({(c_ / "T.BAT").string()});
    // Hours are on a 12-hour clock: 0:30 reads 12:30a, 12:15 reads 12:15p and 13:00 reads 1:00p.
    EXPECT_EQ(WithoutFreeBytes(output),
              " Volume in drive C has no label\n"
              " Directory of C:\\sub\n"
              "\n"
              ".            <DIR>      2-03-01   1:00p\n"
              "..           <DIR>      2-03-01   1:00p\n"
              "DOCS         <DIR>     12-31-99  12:15p\n"
              "MAKEFILE         12345 11-30-25  12:30a\n"
              "readme   txt         6  3-07-26   9:05a\n"
              "  5 File(s)  N bytes free\n"
              " Volume in drive C has no label\n"
              " Directory of C:\\SUB\n"
              "\n"
              ".               ..              DOCS            MAKEFILE        readme   txt\n"
              "  5 File(s)  N bytes free\n"
              " Volume in drive C has no label\n"
              " Directory of C:\\SUB\n"
              "\n"
              "readme   txt         6  3-07-26   9:05a\n"
              "  1 File(s)  N bytes free\n"
              " Volume in drive C has no label\n"
              " Directory of C:\\SUB\n"
              "\n"
              "File not found\n");
}

TEST_F(ShellListingTest, DirPagedWaitsForAKeyAfterEachScreen) {
    // Three header lines, 50 + 5 entries and the total make 59 lines, so 24 a screen gives two
    // full screens, one key for each, and 11 lines after the second prompt.
    for (int i = 0; i < 50; ++i) WriteFile(c_ / "SUB" / ("F" + std::to_string(i)), "");
    const auto output = RunBatch(DosLines({"@echo off", "dir \\sub /p"}), "ab");
    const std::string prompt = "Press any key to continue . . .\n";
    const auto first = output.find(prompt);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(std::count(output.begin(), output.begin() + static_cast<long>(first), '\n'), 24);
    const auto second = output.find(prompt, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(std::count(output.begin() + static_cast<long>(first + prompt.size()),
                         output.begin() + static_cast<long>(second), '\n'),
              24);
    EXPECT_NE(output.find("  55 File(s)", second), std::string::npos);
}

TEST_F(ShellListingTest, TypeShowsAFileUpToControlZ) {
    // The literal is split after \x1a because a hex escape takes every hex digit that follows, and
    // the a and f of "after" are such digits.
    WriteFile(c_ / "SUB" / "TEXT.DOC",
              "line one\r\nline two\r\n\x1a"
              "after the end");
    const auto output = RunBatch(DosLines({"@echo off", "type sub\\readme.TXT", "cd sub",
                                           "type text.doc", "type nothing.txt", "type"}));
    EXPECT_EQ(output,
              "hello\nline one\r\nline two\r\nFile not found\nRequired parameter missing\n");
}

// Host calls that count the reads of the disk layer.
class CountedReads : public RealHostCalls {
public:
    ssize_t read(int fd, void* buffer, size_t count) override {
        ++reads;
        return RealHostCalls::read(fd, buffer, count);
    }
    int reads = 0;
};

// A pipe whose reader has ended (more left with q) ends the type: the rest of a large
// file is not read for nobody.
TEST_F(ShellListingTest, TypeStopsWhenItsPipeHasNoReaderLeft) {
    const fs::path big = c_ / "BIG.TXT";
    std::ofstream(big).close();
    fs::resize_file(big, 256ull << 20);  // 256 MB of nothing, without room on the disk
    WriteScript(bin_ / "kelpquit", "exit 0");
    CountedReads host;
    RunShell({"/c", "type BIG.TXT | kelpquit"}, "", &host);
    // The whole file would take 256 MB / 64 KB = 4096 reads; fewer than 100 means type gave up
    // within about 6 MB.
    EXPECT_LT(host.reads, 100) << "reads of 64 KB each";
}

}  // namespace
}  // namespace kelp
