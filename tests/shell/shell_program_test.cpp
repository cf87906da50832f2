// Programs: found as DOS names or in the interpreter's own directory and run directly,
// host command lines through /bin/sh, the DOS message for what nothing finds, and the
// keys of pause and of "Terminate batch job (Y/N)?".
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

// Prints the working directory, then each argument in brackets, so that the expected text shows
// where a program ran and how its words were cut. The tests below put small scripts on a drive,
// beside the interpreter or on the host PATH and call them by DOS names from a batch. They then
// follow the other ways a line can go: to the host shell, to the DOS error message, or to a
// question answered by scripted keys.
constexpr const char* ShowArguments = "pwd; for a; do printf '[%s]' \"$a\"; done; echo";

TEST_F(ShellTest, ProgramsAreFoundByDosNameWithOrWithoutEndingAndGetTheirWordsSplit) {
    fs::create_directory(c_ / "SUB");
    WriteScript(c_ / "SUB" / "show", ShowArguments);
    WriteScript(bin_ / "kelptool", ShowArguments);
    const auto output = RunBatch(DosLines({
        "@echo off",
        "cd\\SUB",
        "Show.exe one  \"two three\"",
        "cd\\",
        "SUB\\SHOW.COM x",
        "Kelptool.exe y",
        "kelptool",
    }));
    const std::string sub = (c_ / "SUB").string();
    const std::string top = c_.string();
    // Words are cut at blanks only: the quotes stay in "two and three", and the double blank makes
    // no empty word. The last call has no arguments, so only an empty line follows its directory.
    EXPECT_EQ(output,
              sub + "\n[one][\"two][three\"]\n" + top + "\n[x]\n" + top + "\n[y]\n" + top + "\n\n");
}

TEST_F(ShellTest, AWordWithADosEndingIsAlsoFoundOnTheHostPathInLowerCase) {
    const fs::path tools = root_ / "tools";
    fs::create_directory(tools);
    WriteScript(tools / "pathtool", "for a; do printf '[%s]' \"$a\"; done; echo");
    // Copied before setenv, which may invalidate the pointer from getenv; PATH belongs to the
    // whole process, so it is put back before the check.
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (tools.string() + ":" + savedPath).c_str(), 1);
    const auto output = RunBatch(DosLines({"@echo off", "PathTool.EXE z", "PATHTOOL.BAT"}));
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(output, "[z]\n\n");
}

TEST_F(ShellTest, OtherLinesGoToTheHostShellWithItsExpansion) {
    fs::create_directory(c_ / "SUB");
    const auto output = RunBatch(DosLines({
        "@echo off",
        "cd\\SUB",
        "printf '%s-%s\\n' \"a b\" c",
        "X=1; echo \"x=$X\" && pwd",
    }));
    EXPECT_EQ(output, "a b-c\nx=1\n" + (c_ / "SUB").string() + "\n");
}

TEST_F(ShellTest, WhatNothingFindsGivesTheDosMessageAndTheBatchGoesOn) {
    WriteFile(c_ / "notes", "not a program");  // a file, but not an executable one
    const auto output = RunBatch(DosLines({
        "@echo off",
        "nosuchprogram arg",
        "D:\\UTIL\\NOPE.EXE",
        "Nothere.exe",
        "notes",
        "echo still here",
    }));
    EXPECT_EQ(output,
              "Bad command or file name\nBad command or file name\nBad command or file name\n"
              "Bad command or file name\nstill here\n");
}

TEST_F(ShellTest, PauseTakesExactlyOneKeyAndEndOfInputCountsAsOne) {
    // The first pause takes k and must leave LEFT for read; were it to read ahead, rest would lose
    // letters. The second pause finds no input left and still returns.
    const auto output = RunBatch(DosLines({
                                     "@echo off",
                                     "pause",
                                     "read rest; echo \"rest=$rest\"",
                                     "pause",
                                     "echo done",
                                 }),
                                 "kLEFT\n");
    EXPECT_EQ(output,
              "Press any key to continue . . .\nrest=LEFT\n"
              "Press any key to continue . . .\ndone\n");
}

TEST_F(ShellTest, CtrlCAtAPauseOrAnInterruptedProgramAsksWhetherToEndTheBatch) {
    struct Case {
        std::string line;
        std::string keys;
        std::string expected;
    };
    const std::string question = "Terminate batch job (Y/N)?";
    // After \x03 the x is no answer and is passed over, then N lets the batch go on. SIGINT raises
    // the question, while SIGTERM ends just that line's program.
    const std::vector<Case> cases{
        {"pause", "\x03y", "Press any key to continue . . .^C\n" + question + " Y\n"},
        {"pause", "\x03xN", "Press any key to continue . . .^C\n" + question + " N\nafter\n"},
        {"kill -INT $$", "Y", "\n" + question + " Y\n"},
        {"kill -INT $$", "n", "\n" + question + " N\nafter\n"},
        {"kill -INT $$", "", "\n" + question + " Y\n"},  // no more keys: the batch ends
        {"kill -TERM $$", "", "after\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunBatch(DosLines({"@echo off", c.line, "echo after"}), c.keys), c.expected)
            << c.line << " / " << c.keys;
    }
}

TEST_F(ShellTest, AnInterruptedProgramOutsideABatchAsksNothing) {
    EXPECT_EQ(RunShell({"/c", "kill -INT $$"}), "");
}

}  // namespace
}  // namespace kelp
