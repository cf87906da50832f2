// kelpfind in a real terminal: a name typed, its place found, Esc ends it with status 0.
#include <filesystem>
#include <fstream>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using test::TmuxSession;

TEST(FinderInATerminal, FindsAFileOnTheDriveAndEndsOnEsc) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpfind-e2e");
    const fs::path drive = temporary.path();
    fs::create_directories(drive / "SUB");
    std::ofstream(drive / "SUB" / "NOTES.TXT") << "notes";

    TmuxSession tmux(
        std::vector<std::string>{KELP_BIN_DIR "/kelpfind"},
        {.environment = {{"KELP_DRIVES", "C=" + drive.string()}}, .directory = drive.string()});
    ASSERT_TRUE(tmux.waitFor("Filename to find.."));
    // Keys typed ahead are thrown away, so each one waits for its effect.
    const std::string before = tmux.capture(true);
    // Moves the drive choice on to C:, where the file is.
    tmux.sendKeys({"Down"});
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) != before; }));
    std::string typed;
    for (char c : std::string("notes.txt")) {
        typed += c;
        tmux.sendText(std::string(1, c));
        // Waits for the whole text so far, "n", then "no", and so on, so a dropped or doubled key
        // fails at that letter.
        ASSERT_TRUE(tmux.waitFor("Filename to find.. " + typed));
    }
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Found file.. NOTES.TXT"));
    EXPECT_TRUE(tmux.waitFor("Location.... C:\\SUB\\"));
    EXPECT_TRUE(tmux.waitFor("ESC to Stop, Any Other Key to Continue"));
    tmux.sendKeys({"Space"});
    // Esc stops the search at the result prompt but ends the program at the main screen. Waiting
    // for the result to go and "ESC to Exit" to return makes sure the next Esc is read as the
    // exit.
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        return screen.find("Found file") == std::string::npos &&
               screen.find("ESC to Exit") != std::string::npos;
    }));
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
    // Status and signal are checked separately: the program has to return by itself, not be
    // killed.
    EXPECT_EQ(tmux.exitSignal(), 0);
}

TEST(FinderInATerminal, CtrlCEndsItAtOnceWithStatus0AndTheTerminalBack) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpfind-e2e-break");
    TmuxSession tmux(std::vector<std::string>{KELP_BIN_DIR "/kelpfind"},
                     {.environment = {{"KELP_DRIVES", "C=" + temporary.path().string()}},
                      .directory = temporary.path().string()});
    ASSERT_TRUE(tmux.waitFor("Filename to find.."));
    tmux.sendText("ab");
    ASSERT_TRUE(tmux.waitFor("Filename to find.. ab"));
    tmux.sendKeys({"C-c"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
    EXPECT_EQ(tmux.exitSignal(), 0);
    // Asked after the exit: both flags must be 0, meaning the alternate screen has been left and
    // mouse reporting is off. Otherwise the shell would go on receiving mouse sequences as input.
    EXPECT_EQ(tmux.format("#{alternate_on} #{mouse_any_flag}"), "0 0");
}

// The wheel moves the drive choice as Down and Up do; a wheel step is no click.
TEST(FinderInATerminal, TheWheelMovesTheDriveChoice) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpfind-e2e-wheel");
    TmuxSession tmux(std::vector<std::string>{KELP_BIN_DIR "/kelpfind"},
                     {.environment = {{"KELP_DRIVES", "C=" + temporary.path().string()}},
                      .directory = temporary.path().string()});
    ASSERT_TRUE(tmux.waitFor("Filename to find.."));
    // Whole screens serve as fingerprints of the two choices. Going Down and back Up first proves
    // that a choice gives the same capture each time, which the wheel checks rely on.
    const std::string onA = tmux.capture(true);
    tmux.sendKeys({"Down"});
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) != onA; }));
    const std::string onC = tmux.capture(true);
    tmux.sendKeys({"Up"});
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) == onA; }));
    // Esc [ M and the wheel's button (64 up, 65 down), column and row, each plus 32.
    auto wheel = [](int button) {
        // For button 65 this gives the bytes 97, 107 and 45, the characters "a", "k" and "-".
        // Columns and rows above 95 would leave the ASCII range.
        return std::string("\033[M") + char(32 + button) + char(32 + 75) + char(32 + 13);
    };
    // Wheel down must end on exactly the screen that the Down key gave, and wheel up on the one
    // from Up.
    tmux.sendText(wheel(65));
    EXPECT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) == onC; }));
    tmux.sendText(wheel(64));
    EXPECT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) == onA; }));
}

}  // namespace
}  // namespace kelp
