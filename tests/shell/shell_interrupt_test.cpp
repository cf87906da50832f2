// Ctrl-C while the interpreter itself works (here a type that would take minutes) asks
// the batch job whether to end, as for an interrupted program, instead of ending the
// interpreter and with it the batch loop.
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

TEST(ShellInATerminal, CtrlCDuringTypeAsksWhetherToEndTheBatchJob) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpshell-interrupt");
    const std::filesystem::path dir = temporary.path();
    // Two gigabytes of nothing, without taking any room on the disk.
    std::filesystem::resize_file((std::ofstream(dir / "huge.txt"), dir / "huge.txt"), 1ull << 31);
    std::ofstream(dir / "T.BAT", std::ios::binary)
        << "@echo off\r\ntouch started\r\ntype huge.txt\r\necho GOES-ON\r\n";
    test::TmuxSession tmux(
        std::vector<std::string>{KELP_BIN_DIR "/kelpshell", "T.BAT"},
        {.environment = {{"KELP_DRIVES", "C=" + dir.string()}}, .directory = dir.string()});
    // The blanks scroll every text away: the file made just before the type tells.
    ASSERT_TRUE(test::WaitForFile(dir / "started"));
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor("Terminate batch job (Y/N)?")) << tmux.capture();
    tmux.sendText("n");
    EXPECT_TRUE(tmux.waitFor("GOES-ON")) << tmux.capture();
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
}

// The Ctrl-C of the terminal reaches the interpreter as well as its program: only the
// answer typed decides, N goes on with the next line and Y ends the job.
TEST(ShellInATerminal, CtrlCDuringAProgramAsksAndWaitsForTheAnswer) {
    if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpshell-interrupt");
    const std::filesystem::path dir = temporary.path();
    std::ofstream(dir / "T.BAT", std::ios::binary)
        << "@echo off\r\nsh -c \"touch started; exec sleep 30\"\r\necho GOES-ON\r\n"
           "sh -c \"touch second; exec sleep 30\"\r\necho NEVER\r\n";
    test::TmuxSession tmux(
        std::vector<std::string>{KELP_BIN_DIR "/kelpshell", "T.BAT"},
        {.environment = {{"KELP_DRIVES", "C=" + dir.string()}}, .directory = dir.string()});
    ASSERT_TRUE(test::WaitForFile(dir / "started"));
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor("Terminate batch job (Y/N)?")) << tmux.capture();
    tmux.sendText("n");
    ASSERT_TRUE(tmux.waitFor("GOES-ON")) << tmux.capture();
    EXPECT_EQ(tmux.capture().find("(Y/N)? Y"), std::string::npos) << tmux.capture();
    ASSERT_TRUE(test::WaitForFile(dir / "second"));
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        const auto first = screen.find("(Y/N)?");
        return first != std::string::npos && screen.find("(Y/N)?", first + 1) != std::string::npos;
    })) << tmux.capture();
    tmux.sendText("y");
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
    EXPECT_EQ(tmux.capture().find("NEVER"), std::string::npos) << tmux.capture();
}

}  // namespace
}  // namespace kelp
