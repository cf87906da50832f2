// The menu loop when its interpreter is told to end, or killed, from elsewhere: the menu
// ends with it and gives the terminal back; and Ctrl-C during an item's program asks
// whether to end the loop instead of ending it.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

// Whether a process has ended (a zombie that nobody reaps has ended too).
bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || line.compare(close, 3, ") Z") == 0;
}

TEST(MenuLoopEndToEnd, TheMenuEndsAndGivesTheTerminalBackWhenItsInterpreterEnds) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        const test::TemporaryDirectory temporary("kelp-e2e-signals");
        const std::filesystem::path dir = temporary.path();
        test::TmuxSession tmux(
            test::MenuLoopCommand,
            {.environment = {{"KELP_DRIVES", "C=" + dir.string()}}, .directory = dir.string()});
        ASSERT_TRUE(tmux.waitFor("Find a File")) << signal;
        const pid_t shell = tmux.processNamed("kelpshell");
        const pid_t menu = tmux.processNamed("kelpmenu");
        ASSERT_GT(shell, 0);
        ASSERT_GT(menu, 0);
        ::kill(shell, signal);
        EXPECT_TRUE(test::Eventually([&] { return Gone(menu); })) << signal;
        EXPECT_TRUE(tmux.waitFor([](const std::string& screen) {
            return screen.find("Find a File") == std::string::npos;
        })) << signal
            << "\n"
            << tmux.capture();
        // The pane's shell has the terminal again, in its normal state.
        tmux.sendText("echo BACK-$((40+2))\n");
        EXPECT_TRUE(tmux.waitFor("BACK-42")) << signal << "\n" << tmux.capture();
    }
}

TEST(MenuLoopEndToEnd, CtrlCDuringAnItemAsksAndNGoesOnWithTheLoop) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelp-e2e-ctrlc");
    const std::filesystem::path dir = temporary.path();
    test::TmuxSession tmux(
        test::MenuLoopCommand,
        {.environment = {{"KELP_DRIVES", "C=" + dir.string()}}, .directory = dir.string()});
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"F4"});
    tmux.sendText("sh -c \"touch started; exec sleep 30\"");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(test::WaitForFile(dir / "started")) << tmux.capture();
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor("Terminate batch job (Y/N)?")) << tmux.capture();
    EXPECT_EQ(tmux.capture().find("LOOP-ENDED"), std::string::npos) << tmux.capture();
    tmux.sendText("n");
    EXPECT_TRUE(tmux.waitFor("Find a File")) << tmux.capture();
    EXPECT_EQ(tmux.capture().find("LOOP-ENDED"), std::string::npos) << tmux.capture();
}

}  // namespace
}  // namespace kelp
