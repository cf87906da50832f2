// The terminal of the loop: a command that the menu ends to run starts on a cleared
// terminal screen, as it did on the PC's one screen.
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST(MenuLoopTerminal, ACommandsOutputStartsOnAClearedScreen) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelp-e2e");
    const std::string dir = temporary.path().string();
    test::TmuxSession tmux("echo EARLIER-OUTPUT; PATH='" KELP_BIN_DIR
                           "':\"$PATH\"; export PATH; "
                           "kelpshell; exec sh",
                           {.environment = {{"KELP_DRIVES", "C=" + dir}}, .directory = dir});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"F4"});
    tmux.sendText("echo COMMAND-OUTPUT/");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Press any key to continue . . ."));
    const std::vector<std::string> rows = tmux.lines();
    EXPECT_EQ(rows[0], "COMMAND-OUTPUT") << tmux.capture();
    EXPECT_EQ(tmux.capture().find("EARLIER-OUTPUT"), std::string::npos) << tmux.capture();
}

}  // namespace
}  // namespace kelp
