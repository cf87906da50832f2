// The built kelpshell as a child process: its exit status, and kelpmenu found beside it.
#include <sys/wait.h>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

TEST_F(ShellTest, TheProgramEndsWithStatusZeroWhateverItsCommandsDid) {
    const std::string shell = KELP_BIN_DIR "/kelpshell";
    WriteFile(c_ / "FAIL.BAT", DosLines({"@echo off", "false", "nosuchprogram", "goto nowhere"}));
    for (const std::string arguments : {"/c exit 3", "/c nosuchprogram", "FAIL.BAT", "/c false"}) {
        const auto run = RunCommand(c_, shell + " " + arguments);
        ASSERT_TRUE(WIFEXITED(run.status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << arguments;
    }
    EXPECT_EQ(RunCommand(c_, shell + " FAIL.BAT").output,
              "Bad command or file name\nLabel not found\n");
}

TEST_F(ShellTest, AloneItStartsTheMenuFromItsOwnDirectoryAndGoesOnAfterTheMenuLine) {
    fs::copy_file(KELP_BIN_DIR "/kelpshell", bin_ / "kelpshell");
    fs::permissions(bin_ / "kelpshell", fs::perms::owner_all);
    WriteScript(bin_ / "kelpmenu",
                "n=$(cat runs 2>/dev/null || echo 0); echo $((n+1)) > runs\n"
                "printf 'echo off\\r\\n:loop1\\r\\nkelpmenu\\r\\necho menu run %s\\r\\n' $((n+1)) "
                "> pick.bat");
    const auto run =
        RunCommand(c_, "env PATH=/usr/bin:/bin '" + (bin_ / "kelpshell").string() + "'");
    // The menu's choice is the line after the one that starts the menu, with echo off.
    EXPECT_EQ(run.output, "menu run 1\n");
    EXPECT_EQ(ReadFile(c_ / "runs"), "1\n");
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

}  // namespace
}  // namespace kelp
