// A program suspended under the interpreter gives the terminal back to the shell that
// started the interpreter, and fg continues both.
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST(ShellInATerminal, ASuspendedProgramStopsTheInterpreterTooAndFgContinuesBoth) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpshell-suspend");
    const std::filesystem::path script = temporary.path() / "stopme";
    // It stops only itself, as a program that handles its own suspend does.
    std::ofstream(script) << "#!/bin/sh\nkill -STOP $$\necho RESUMED-$((40+2))\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);

    test::TmuxSession tmux(
        "exec bash --norc --noprofile -i",
        {.environment = {{"KELP_DRIVES", "C=" + temporary.path().string()}, {"PS1", "READY> "}},
         .directory = temporary.path().string()});
    ASSERT_TRUE(tmux.waitFor("READY>"));
    tmux.sendText(std::string(KELP_BIN_DIR) + "/kelpshell /c stopme; echo SHELL-$((6*7))\n");
    ASSERT_TRUE(tmux.waitFor("Stopped")) << tmux.capture();
    tmux.sendText("fg\n");
    EXPECT_TRUE(tmux.waitFor("RESUMED-42")) << tmux.capture();
    EXPECT_TRUE(tmux.waitFor("SHELL-42")) << tmux.capture();
}

}  // namespace
}  // namespace kelp
