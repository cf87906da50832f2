// The loop of pick.bat when its menu cannot run: the old command of the loop must not
// run again.
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

TEST_F(ShellTest, AMenuThatCannotStartOrFailsEndsTheLoopBeforeItsOldCommand) {
    struct Case {
        std::string menu;  // the script standing in for kelpmenu; empty: there is none
        std::string expected;
    };
    const std::vector<Case> cases{
        {"echo menu ran", "menu ran\nold command\n"},
        {"echo no terminal >&2; exit 1", "no terminal\n"},
        {"kill -SEGV $$", ""},
        {"", "Bad command or file name\n"},
    };
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", "/usr/bin:/bin", 1);  // no kelpmenu but the test's own
    for (const auto& c : cases) {
        fs::remove(bin_ / "kelpmenu");
        if (!c.menu.empty()) WriteScript(bin_ / "kelpmenu", "exec 2>&1\n" + c.menu);
        // One turn of the loop only, so that a loop that goes on cannot run forever.
        EXPECT_EQ(RunBatch(DosLines({"echo off", ":loop1", "kelpmenu", "echo old command",
                                     "exit", "goto loop1"})),
                  "\nC:\\>echo off\n" + c.expected)
            << c.menu;
    }
    setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

TEST_F(ShellTest, AFirstMenuThatFailsRunsNothingOfThePickBatItLeft) {
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", "/usr/bin:/bin", 1);
    for (const std::string end : {"exit 0", "exit 1", "kill -INT $$"}) {
        fs::remove(c_ / "PICK.BAT");
        WriteScript(bin_ / "kelpmenu",
                    "printf 'echo off\\r\\n:loop1\\r\\nkelpmenu\\r\\necho chosen\\r\\nexit\\r\\n' "
                    "> PICK.BAT; " + end);
        EXPECT_EQ(RunShell({}), end == "exit 0" ? "chosen\n" : "") << end;
    }
    setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace kelp
