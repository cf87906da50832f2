// The loop in a real terminal never holds the user: Ctrl-C ends it at once, a menu.lst
// that cannot be written lets the next Esc leave, and a pick.bat that cannot be written
// ends the loop with the menu's message. The command of the last run never runs again.
#include <filesystem>
#include <fstream>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

int LinesOf(const fs::path& path) {
    std::ifstream in(path);
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

// Waits with a bound until `path` holds `lines` lines.
bool WaitForLines(const fs::path& path, int lines) {
    return test::Eventually([&] { return LinesOf(path) == lines; });
}

class LeavingTheLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
        // One item: a script that counts its runs and, given "lock", makes pick.bat
        // read-only, so that the next end of the menu cannot write it.
        std::ofstream(dir / "menu.lst", std::ios::binary)
            << " 0  0  5  0  7  15 \r\n*** KELP-MENU ***\r\n 0  0 Mark\r\nmark.sh lock\r\n";
        std::ofstream(dir / "mark.sh")
            << "#!/bin/sh\necho ran >> count.txt\n[ \"$1\" = lock ] && chmod 444 pick.bat\n";
        fs::permissions(dir / "mark.sh", fs::perms::owner_all);
        // The loop as a first run of the menu leaves it.
        std::ofstream(dir / "pick.bat", std::ios::binary)
            << "echo off\r\n:loop1\r\nkelpmenu\r\ncd\\\r\n\r\nC:\r\ncd\\\r\ngoto loop1\r\n"
               ":loop2\r\ncls\r\n";
    }

    std::unique_ptr<test::TmuxSession> StartLoop() {
        auto tmux = std::make_unique<test::TmuxSession>(
            test::MenuLoopCommand,
            test::TmuxOptions{.environment = {{"KELP_DRIVES", "C=" + dir.string()}},
                              .directory = dir.string()});
        EXPECT_TRUE(tmux->started());
        EXPECT_TRUE(tmux->waitFor("F1 - Mod"));
        return tmux;
    }

    // Enter runs the item once; the menu comes back after it.
    void RunTheItem(const test::TmuxSession& tmux) {
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(WaitForLines(dir / "count.txt", 1)) << tmux.capture();
        ASSERT_TRUE(tmux.waitFor("F1 - Mod"));
    }

    // The menu's error message is shown; a key takes it away.
    static void AcknowledgeError(const test::TmuxSession& tmux, const std::string& message) {
        ASSERT_TRUE(tmux.waitFor(message));
        tmux.sendKeys({"Space"});
        ASSERT_TRUE(tmux.waitFor(
            [](const std::string& s) { return s.find("Error #") == std::string::npos; }));
    }

    const test::TemporaryDirectory temporary{"kelp-e2e-leave"};
    const fs::path dir = temporary.path();
};

TEST_F(LeavingTheLoop, CtrlCInTheMenuEndsTheLoopWithoutAQuestion) {
    fs::remove(dir / "menu.lst");
    std::ofstream(dir / "menu.lst", std::ios::binary)
        << " 0  0  5  0  7  15 \r\n*** KELP-MENU ***\r\n 0  0 Mark\r\nmark.sh\r\n";
    auto tmux = StartLoop();
    RunTheItem(*tmux);
    tmux->sendKeys({"F1"});
    ASSERT_TRUE(tmux->waitFor("BAT files need BAT extension"));
    tmux->sendKeys({"C-c"});
    ASSERT_TRUE(tmux->waitFor("LOOP-ENDED")) << "Ctrl-C in an edit field ends the loop";
    EXPECT_EQ(tmux->capture().find("Terminate batch job"), std::string::npos);
    EXPECT_EQ(LinesOf(dir / "count.txt"), 1) << "the last command did not run again";
}

TEST_F(LeavingTheLoop, AReadOnlyMenuFileIsShownOnceAndTheNextEscLeaves) {
    fs::permissions(dir / "menu.lst", fs::perms::owner_read);
    auto tmux = StartLoop();
    tmux->sendKeys({"Escape"});
    AcknowledgeError(*tmux, "Error #");
    tmux->sendKeys({"Escape"});
    ASSERT_TRUE(tmux->waitFor("LOOP-ENDED"));
    EXPECT_FALSE(fs::exists(dir / "count.txt"));
}

TEST_F(LeavingTheLoop, APickBatThatCannotBeWrittenEndsTheLoopWithTheMenusMessage) {
    auto tmux = StartLoop();
    RunTheItem(*tmux);
    tmux->sendKeys({"Enter"});
    AcknowledgeError(*tmux, "Error # 75");
    tmux->sendKeys({"Enter"});
    ASSERT_TRUE(tmux->waitFor("LOOP-ENDED"));
    // The line, longer than the pane, as one.
    std::string screen = tmux->capture();
    std::erase(screen, '\n');
    EXPECT_NE(
        screen.find(
            "kelpmenu: cannot write pick.bat (error 75: Permission denied): the menu loop ends"),
        std::string::npos)
        << tmux->capture();
    EXPECT_EQ(LinesOf(dir / "count.txt"), 1) << "the last command did not run again";
}

}  // namespace
}  // namespace kelp
