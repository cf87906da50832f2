// Redirections of built-ins and programs, as batch files and menu items write them.
#include "shell/redirection.h"
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

// Checks redirection first on TakeRedirections alone, which returns the line without its
// redirections and fills in the file names and the append flag, then through whole batches, where
// the files written and the messages printed are compared. A redirected file is opened before its
// command runs, so a failed open keeps the command from running.
TEST(Redirections, AreTakenFromAnywhereOnTheLine) {
    struct Case {
        std::string line, plain, output, input;
        bool append;
    };
    // A > with no name after it is left in the line, and a line without redirection keeps its
    // trailing blank.
    const Case cases[] = {
        {"echo hello > made.txt", "echo hello", "made.txt", "", false},
        {"echo a>b", "echo a", "b", "", false},
        {"dir /w >> LIST.TXT", "dir /w", "LIST.TXT", "", true},
        {"sort < IN.TXT > OUT.TXT", "sort", "OUT.TXT", "IN.TXT", false},
        {"echo keep this blank ", "echo keep this blank ", "", "", false},
        {"echo > ", "echo > ", "", "", false},
    };
    for (const auto& c : cases) {
        Redirection redirection;
        EXPECT_EQ(TakeRedirections(c.line, redirection), c.plain) << c.line;
        EXPECT_EQ(redirection.output.value_or(""), c.output) << c.line;
        EXPECT_EQ(redirection.input.value_or(""), c.input) << c.line;
        EXPECT_EQ(redirection.append, c.append) << c.line;
    }
}

TEST_F(ShellTest, BuiltInsAndProgramsWriteIntoRedirectedFiles) {
    WriteScript(bin_ / "kelptool", "cat; echo tool");
    WriteFile(c_ / "IN.TXT", "from file\n");
    const auto output = RunBatch(DosLines({
        "@echo off",
        "echo hello > made.txt",
        "echo again>>MADE.TXT",
        "kelptool < IN.TXT > TOOL.TXT",
        "echo shown",
    }));
    EXPECT_EQ(output, "shown\n");
    EXPECT_EQ(ReadFile(c_ / "made.txt"), "hello\nagain\n");
    EXPECT_EQ(ReadFile(c_ / "TOOL.TXT"), "from file\ntool\n");
}

TEST_F(ShellTest, ARedirectionThatCannotBeOpenedIsReportedAndTheCommandDoesNotRun) {
    WriteFile(c_ / "LOCKED.TXT", "old");
    fs::permissions(c_ / "LOCKED.TXT", fs::perms::owner_read);
    const auto output = RunBatch(DosLines({
        "@echo off",
        "echo new > LOCKED.TXT",
        "type < MISSING.TXT",
        "echo after",
    }));
    // Without a file name type would print "Required parameter missing", so "File not found" here
    // shows that it never ran.
    EXPECT_EQ(output, "File creation error\nFile not found\nafter\n");
    EXPECT_EQ(ReadFile(c_ / "LOCKED.TXT"), "old");
}

}  // namespace
}  // namespace kelp
