// The menu loop started in a directory deeper than the host's path limit: the menu comes
// up, writes its files there and Esc ends the loop, as anywhere else.
#include <filesystem>
#include <string>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST(MenuLoopEndToEnd, TheLoopRunsInADirectoryDeeperThanTheHostsPathLimit) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelp-e2e-deep");
    const std::filesystem::path dir = temporary.path();
    const std::string level = "a-directory-level-of-a-deep-tree";  // 32 characters
    // The pane's shell goes down one level at a time: the whole path is too long for a cd.
    const std::string command = "for i in $(seq 300); do mkdir " + level + " && cd -P " + level +
                                " || exit 1; done; " + test::MenuLoopCommand;
    test::TmuxSession tmux(command, {.environment = {{"KELP_DRIVES", "C=" + dir.string()}},
                                     .directory = dir.string()});
    ASSERT_TRUE(tmux.waitFor("Find a File")) << tmux.capture();
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("LOOP-ENDED")) << tmux.capture();
    std::filesystem::path deepest;
    for (auto it = std::filesystem::recursive_directory_iterator(dir);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->path().filename() == "pick.bat") deepest = it->path().parent_path();
    EXPECT_EQ(deepest.string().size(), dir.string().size() + 300 * (level.size() + 1));
}

}  // namespace
}  // namespace kelp
