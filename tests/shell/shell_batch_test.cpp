// The lines of a batch file: echo, labels and goto, drives and directories, and the loop
// of pick.bat that rewrites itself while it runs.
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

// The prompt, with the empty line before it, belongs to the display of a line, so a line begun
// with @ and a label show neither. A bare "echo" reports the state, while "echo." prints an empty
// line. Only one blank after the command is dropped: "ECHO  two blanks" prints " two blanks".
TEST_F(ShellTest, EchoShowsLinesAfterThePromptUntilEchoOff) {
    const auto output = RunBatch(DosLines({
        "echo hello",
        "@echo hidden line",
        "rem a remark",
        ":label",
        "echo",
        "echo.",
        "ECHO  two blanks",
        "echo off",
        "echo quiet",
        "echo",
        "@echo on",
        "Echo loud",
    }));
    EXPECT_EQ(output,
              "\nC:\\>echo hello\n"
              "hello\n"
              "hidden line\n"
              "\nC:\\>rem a remark\n"
              "\nC:\\>echo\n"
              "ECHO is on\n"
              "\nC:\\>echo.\n"
              "\n"
              "\nC:\\>ECHO  two blanks\n"
              " two blanks\n"
              "\nC:\\>echo off\n"
              "quiet\n"
              "ECHO is off\n"
              "\nC:\\>Echo loud\n"
              "loud\n");
}

// The search starts at the top of the file, which is how "goto first" finds a label above it. Only
// eight characters count: LONGLABEL_B and longlabel_a share "longlabe", so the earlier label wins
// and "long" is printed. The colon in the goto line is optional, and a label that is not found
// ends the batch.
TEST_F(ShellTest, GotoFindsTheFirstLabelFromTheTopIgnoringCaseAndPastEightCharacters) {
    const auto output = RunBatch(DosLines({
        "@echo off",
        "goto Second",
        ":first",
        "echo first",
        "goto :LONGLABEL_B",
        ":SECOND",
        "echo second",
        "goto first",
        ":second",
        "echo never",
        ":longlabel_a",
        "echo long",
        "goto nowhere",
        "echo never either",
    }));
    EXPECT_EQ(output, "second\nfirst\nlong\nLabel not found\n");
}

// Each drive keeps its own directory: "cd C:" shows C:\MENU while D is current, and "c:" comes
// back to it. The two failing lines change nothing and the batch goes on after them.
TEST_F(ShellTest, DriveLinesAndCdMoveTheDosDirectory) {
    fs::create_directories(c_ / "MENU" / "TOOLS");
    fs::create_directories(d_ / "UTIL");
    const auto output = RunBatch(DosLines({
        "@echo off",
        "cd\\MENU\\TOOLS",
        "cd",
        "cd ..",
        "chdir",
        "D:",
        "cd util",
        "cd",
        "cd C:",
        "cd\\nosuch",
        "Q:",
        "c:",
        "cd",
        "cd\\",
        "cd",
    }));
    EXPECT_EQ(output,
              "C:\\MENU\\TOOLS\n"
              "C:\\MENU\n"
              "D:\\UTIL\n"
              "C:\\MENU\n"
              "Invalid directory\n"
              "Invalid drive specification\n"
              "C:\\MENU\n"
              "C:\\\n");
}

TEST_F(ShellTest, PickLoopGoesOnAtTheSameOffsetOfTheFileThatACommandRewrote) {
    // Each run of "menu" writes a new pick.bat with the same three first lines, as the
    // menu does: two items, then the line that leaves the loop.
    WriteScript(c_ / "menu",
                "n=$(cat count 2>/dev/null || echo 0); n=$((n+1)); echo $n > count\n"
                "if [ $n -le 2 ]; then item=\"echo item $n\"; else item='goto loop2'; fi\n"
                "printf 'echo off\\r\\n:loop1\\r\\nmenu\\r\\ncd\\\\\\r\\n%s\\r\\ngoto loop1\\r\\n"
                ":loop2\\r\\necho left the loop\\r\\n' \"$item\" > new.bat\n"
                "mv new.bat PICK.BAT");
    WriteFile(c_ / "PICK.BAT", DosLines({"echo off", ":loop1", "menu", "echo stale line 4"}));
    EXPECT_EQ(RunShell({}), "\nC:\\>echo off\nitem 1\nitem 2\nleft the loop\n");
}

// This pick.bat has no line that starts the menu, so it runs from its first line and "echo off" is
// itself shown.
TEST_F(ShellTest, WithoutPickBatTheMenuRunsFirstAndWritesIt) {
    WriteScript(bin_ / "kelpmenu",
                "printf 'echo off\\r\\n:loop1\\r\\necho menu written\\r\\n' > pick.bat");
    EXPECT_EQ(RunShell({}), "\nC:\\>echo off\nmenu written\n");
}

TEST_F(ShellTest, CommandSlashCRunsABatchFileAndComesBack) {
    fs::create_directory(c_ / "SUB");
    WriteFile(c_ / "SUB" / "INNER.BAT",
              DosLines({"@echo off", "echo inner", "cd", "goto missing"}));
    const auto output = RunBatch(DosLines({
        "@echo off",
        "command /c SUB\\INNER.BAT",
        "echo back",
        "cd",
    }));
    // The second interpreter ends its own batch at the missing label; the first goes on.
    EXPECT_EQ(output, "inner\nC:\\\nLabel not found\nback\nC:\\\n");
}

TEST_F(ShellTest, ABatchFileStartedWithoutCommandSlashCDoesNotReturn) {
    // The line "next" finds the file without its extension and in another case.
    WriteFile(c_ / "Next.Bat", DosLines({"echo next"}));
    const auto output = RunBatch(DosLines({"@echo off", "next", "echo never"}));
    EXPECT_EQ(output, "next\n");  // the echo state carries over, as on DOS
}

TEST_F(ShellTest, ExitEndsTheBatchAndSlashCRunsOneLine) {
    EXPECT_EQ(RunBatch(DosLines({"@echo off", "echo one", "exit", "echo never"})), "one\n");
    // The arguments after /c are joined with blanks into one line, which is run without showing a
    // prompt.
    EXPECT_EQ(RunShell({"/c", "echo", "one", "line"}), "one line\n");
}

}  // namespace
}  // namespace kelp
