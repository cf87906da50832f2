// kelpcopy in a real terminal, started from the menu's "DOS Functions" item: a drive, a
// directory and its files, then back out through the exit screen to the menu.
#include <filesystem>
#include <fstream>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST(FileManagerEndToEnd, DosFunctionsStartsKelpcopyAndItsExitScreenLeadsBackToTheMenu) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpcopy-e2e");
    const std::filesystem::path dir = temporary.path();
    std::ofstream(dir / "hello.txt") << "hello\r\n";
    std::filesystem::create_directories(dir / "letters");

    // A: is the first drive of the list, highlighted at start: every step below is one key
    // that waits for its screen (keys typed ahead of the screen are dropped).
    test::TmuxSession tmux(
        test::MenuLoopCommand,
        {.environment = {{"KELP_DRIVES", "A=" + dir.string()}}, .directory = dir.string()});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"Enter"});  // "DOS Functions", the first item
    ASSERT_TRUE(tmux.waitFor("*** KELP-COPY ***")) << tmux.capture();
    ASSERT_TRUE(tmux.waitFor("Drive A:")) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Select Drive"), std::string::npos) << tmux.capture();

    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("letters")) << tmux.capture();
    tmux.sendKeys({"Enter"});  // the path line: the root itself
    ASSERT_TRUE(tmux.waitFor("hello   txt")) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Path is..A:\\"), std::string::npos) << tmux.capture();
    EXPECT_NE(tmux.capture().find("pick    bat"), std::string::npos) << tmux.capture();

    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("Select Directory")) << tmux.capture();
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("Select Drive")) << tmux.capture();
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("Help: the README of the Kelp suite")) << tmux.capture();
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        return screen.find("Find a File") != std::string::npos &&
               screen.find("KELP-COPY") == std::string::npos;
    })) << tmux.capture();

    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("LOOP-ENDED")) << tmux.capture();
}

// Ctrl-C leaves kelpcopy at once and the loop brings the menu back; in the menu it
// ends the loop.
TEST(FileManagerEndToEnd, CtrlCLeavesKelpcopyAndTheMenuComesBack) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpcopy-e2e-break");
    const std::filesystem::path dir = temporary.path();
    test::TmuxSession tmux(
        test::MenuLoopCommand,
        {.environment = {{"KELP_DRIVES", "A=" + dir.string()}}, .directory = dir.string()});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Select Drive")) << tmux.capture();
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        return screen.find("Find a File") != std::string::npos &&
               screen.find("KELP-COPY") == std::string::npos;
    })) << tmux.capture();
    EXPECT_EQ(tmux.capture().find("Terminate batch job"), std::string::npos);
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor("LOOP-ENDED")) << tmux.capture();
}

}  // namespace
}  // namespace kelp
