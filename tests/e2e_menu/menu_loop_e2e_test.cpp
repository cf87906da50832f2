// The suite in a real terminal: kelpshell runs pick.bat, the menu adds and runs an item,
// comes back after it, and Esc leaves the loop for the shell.
#include <filesystem>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST(MenuLoopEndToEnd, AddedItemRunsTheMenuComesBackAndEscEndsTheLoop) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelp-e2e");
    const std::filesystem::path dir = temporary.path();
    {
        test::TmuxSession tmux(
            test::MenuLoopCommand,
            {.environment = {{"KELP_DRIVES", "C=" + dir.string()}}, .directory = dir.string()});
        ASSERT_TRUE(tmux.started());
        ASSERT_TRUE(tmux.waitFor("Find a File"));

        tmux.sendKeys({"F3"});
        ASSERT_TRUE(tmux.waitFor("BAT files need BAT extension"));
        tmux.sendText("Say hello");
        tmux.sendKeys({"Enter"});
        tmux.sendText("touch made.txt");
        tmux.sendKeys({"Enter"});
        ASSERT_TRUE(tmux.waitFor("F1 - Mod"));
        tmux.sendKeys({"Enter"});

        // made.txt comes after the menu has ended; the menu shown after it is the next run.
        ASSERT_TRUE(test::WaitForFile(dir / "made.txt")) << tmux.capture();
        ASSERT_TRUE(tmux.waitFor("Say hello"));
        EXPECT_NE(tmux.capture().find("*** KELP-MENU ***"), std::string::npos);

        tmux.sendKeys({"Escape"});
        ASSERT_TRUE(tmux.waitFor("LOOP-ENDED"));
        tmux.sendText("echo BACK-$((40+2))\n");
        EXPECT_TRUE(tmux.waitFor("BACK-42"));
    }
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

TEST(MenuLoopEndToEnd, CtrlZSuspendsTheWholeLoopAndFgBringsTheMenuBack) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelp-e2e-suspend");
    const std::string dir = temporary.path().string();
    // An interactive shell with job control, with the programs on its PATH.
    test::TmuxSession tmux(
        "exec bash --norc --noprofile -i",
        {.environment = {{"KELP_DRIVES", "C=" + dir}, {"PS1", "READY> "}}, .directory = dir});
    ASSERT_TRUE(tmux.waitFor("READY>"));
    tmux.sendText("PATH='" KELP_BIN_DIR "':\"$PATH\" kelpshell\n");
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"C-z"});
    ASSERT_TRUE(tmux.waitFor("Stopped")) << tmux.capture();
    tmux.sendText("fg\n");
    ASSERT_TRUE(tmux.waitFor("Find a File")) << tmux.capture();
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        return screen.find("Find a File") == std::string::npos &&
               screen.find("READY>") != std::string::npos;
    })) << tmux.capture();
    tmux.sendText("echo BACK-$((40+2))\n");
    EXPECT_TRUE(tmux.waitFor("BACK-42")) << tmux.capture();
}

// A percent sign of the home directory's name is the name's own, not a variable of
// pick.bat: the loop comes back to that directory, runs the choice and Esc leaves.
TEST(MenuLoopEndToEnd, AHomeDirectoryWithPercentSignsKeepsTheLoopAtHome) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelp-e2e");
    const std::filesystem::path drive = temporary.path();
    const std::filesystem::path home = drive / "a%b%c";
    std::filesystem::create_directory(home);
    test::TmuxSession tmux(
        test::MenuLoopCommand,
        {.environment = {{"KELP_DRIVES", "C=" + drive.string()}}, .directory = home.string()});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"F4"});
    ASSERT_TRUE(tmux.waitFor("C:\\a%b%c>")) << tmux.capture();
    tmux.sendText("touch made.txt");
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(test::WaitForFile(drive / "made.txt")) << tmux.capture();
    ASSERT_TRUE(test::WaitForFile(home / "menu.lst"));
    ASSERT_TRUE(tmux.waitFor("Find a File"));
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitFor("LOOP-ENDED")) << tmux.capture();
    EXPECT_FALSE(std::filesystem::exists(drive / "menu.lst"));
    EXPECT_FALSE(std::filesystem::exists(drive / "pick.bat"));
}

}  // namespace
}  // namespace kelp
