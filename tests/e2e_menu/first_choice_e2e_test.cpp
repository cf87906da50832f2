// The first run of the loop with a menu but no pick.bat yet: what is chosen in that first
// menu is what runs, not a second menu.
#include <filesystem>
#include <fstream>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

TEST(MenuLoopEndToEnd, TheFirstChoiceOfALoopWithoutPickBatIsRunNotLost) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    struct Case {
        std::string name;
        std::vector<std::string> keys;  // the first choice
        std::string typed;              // text typed after the keys, then Enter
        std::string made;               // the file the choice makes; empty for Esc
    };
    const std::vector<Case> cases{
        {"item", {"Enter"}, "", "made.txt"},
        {"F4 command", {"F4"}, "touch typed.txt", "typed.txt"},
        {"Esc", {"Escape"}, "", ""},
    };
    for (const auto& c : cases) {
        const test::TemporaryDirectory temporary("kelp-e2e-first");
        const fs::path dir = temporary.path();
        std::ofstream(dir / "menu.lst", std::ios::binary)
            << " 0  0  5  0  7  15 \r\n*** KELP-MENU ***\r\n"
            << " 0  0 Touch it\r\ntouch made.txt\r\n 1  0 Find a File\r\nKelpfind.exe\r\n";
        test::TmuxSession tmux(
            test::MenuLoopCommand,
            {.environment = {{"KELP_DRIVES", "C=" + dir.string()}}, .directory = dir.string()});
        ASSERT_TRUE(tmux.started()) << c.name;
        ASSERT_TRUE(tmux.waitFor("Touch it")) << c.name << "\n" << tmux.capture();
        tmux.sendKeys(c.keys);
        if (!c.typed.empty()) {
            ASSERT_TRUE(tmux.waitFor("C:\\>")) << c.name << "\n" << tmux.capture();
            tmux.sendText(c.typed);
            tmux.sendKeys({"Enter"});
        }
        if (!c.made.empty()) {
            ASSERT_TRUE(test::WaitForFile(dir / c.made)) << c.name << "\n" << tmux.capture();
            ASSERT_TRUE(tmux.waitFor("Touch it")) << c.name << "\n" << tmux.capture();
            tmux.sendKeys({"Escape"});
        }
        EXPECT_TRUE(tmux.waitFor("LOOP-ENDED")) << c.name << "\n" << tmux.capture();
        EXPECT_EQ(tmux.capture().find("Touch it"), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace kelp
