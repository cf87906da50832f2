// A termination or hang-up sent to the interpreter alone: the program it runs gets it and
// ends as it chooses, then the interpreter ends by that signal, running no further line.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/shell/shell_fixture.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST_F(ShellTest, TermAndHupGoOnToTheProgramAndTheInterpreterEndsAfterIt) {
    WriteScript(c_ / "CATCHER",
                "trap 'echo \"got $1\" > caught; exit 7' TERM HUP\n"
                "touch started\nfor i in $(seq 500); do sleep 0.02; done");
    for (const auto& [signal, name] : {std::pair{SIGTERM, "TERM"}, std::pair{SIGHUP, "HUP"}}) {
        fs::remove(c_ / "started");
        fs::remove(c_ / "caught");
        WriteFile(c_ / "T.BAT",
                  DosLines({"@echo off", std::string("CATCHER ") + name, "echo after > after"}));
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>(KELP_BIN_DIR "/kelpshell"), const_cast<char*>("T.BAT"),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_TRUE(test::WaitForFile(c_ / "started")) << name;
        ::kill(pid, signal);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << " " << status;
        EXPECT_EQ(ReadFile(c_ / "caught"), std::string("got ") + name + "\n");
        EXPECT_FALSE(fs::exists(c_ / "after")) << name;
    }
}

}  // namespace
}  // namespace kelp
