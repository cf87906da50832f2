// kelpfind in a real terminal: a name typed, its place found, Esc ends it with status 0.
#include <filesystem>
#include <fstream>

#include "tests/support/tmux_session.h"
#include "tests/support/temp_directory.h"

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

    TmuxSession tmux(std::vector<std::string>{KELP_BIN_DIR "/kelpfind"},
                     {.environment = {{"KELP_DRIVES", "C=" + drive.string()}},
                      .directory = drive.string()});
    ASSERT_TRUE(tmux.waitFor("Filename to find.."));
    // Keys typed ahead are thrown away, so each one waits for its effect.
    const std::string before = tmux.capture(true);
    tmux.sendKeys({"Down"});
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) != before; }));
    std::string typed;
    for (char c : std::string("notes.txt")) {
        typed += c;
        tmux.sendText(std::string(1, c));
        ASSERT_TRUE(tmux.waitFor("Filename to find.. " + typed));
    }
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitFor("Found file.. NOTES.TXT"));
    EXPECT_TRUE(tmux.waitFor("Location.... C:\\SUB\\"));
    EXPECT_TRUE(tmux.waitFor("ESC to Stop, Any Other Key to Continue"));
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        return screen.find("Found file") == std::string::npos &&
               screen.find("ESC to Exit") != std::string::npos;
    }));
    tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
    EXPECT_EQ(tmux.exitSignal(), 0);
}

}  // namespace
}  // namespace kelp
