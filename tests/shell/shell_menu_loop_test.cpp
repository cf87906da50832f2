// The loop of pick.bat when its menu cannot run (the old command of the loop must not
// run again), and one loop per directory.
#include <spawn.h>
#include <sys/wait.h>

#include "tests/shell/shell_fixture.h"
#include "tests/support/tmux_session.h"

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
        EXPECT_EQ(RunBatch(DosLines({"echo off", ":loop1", "kelpmenu", "echo old command", "exit",
                                     "goto loop1"})),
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
                    "> PICK.BAT; " +
                        end);
        EXPECT_EQ(RunShell({}), end == "exit 0" ? "chosen\n" : "") << end;
    }
    setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

// One loop per directory: a second one there refuses in one line while the first runs,
// and nothing of the first is left to refuse once it has ended, however it ended.
TEST_F(ShellTest, ASecondLoopInTheDirectoryOfARunningOneRefusesToStart) {
    WriteFile(c_ / "PICK.BAT",
              DosLines({"@echo off",
                        // Bounded, so that a child the test loses never outlives it.
                        "sh -c 'touch held; i=0; while [ ! -e release ] && [ $i -lt 1500 ]; "
                        "do sleep 0.02; i=$((i + 1)); done'",
                        "echo first ends"}));
    const auto startLoop = [&] {
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // Not the test's own stderr: ctest waits for every holder of that pipe.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(KELP_BIN_DIR "/kelpshell"), nullptr};
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    };
    const auto waitLoop = [](pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return status;
    };
    for (const int end : {0, SIGKILL}) {
        fs::remove(c_ / "held");
        fs::remove(c_ / "release");
        const pid_t first = startLoop();
        ASSERT_TRUE(test::WaitForFile(c_ / "held"));
        const ProgramRun second = RunCommand(c_, KELP_BIN_DIR "/kelpshell");
        EXPECT_EQ(second.output,
                  "kelpshell: a menu loop already runs in this directory; this one ends\n");
        EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 1);
        if (end != 0) ::kill(first, end);
        WriteFile(c_ / "release", "");
        waitLoop(first);
    }
    EXPECT_EQ(RunCommand(c_, KELP_BIN_DIR "/kelpshell").output, "first ends\n");
}

}  // namespace
}  // namespace kelp
