// kelp: the menu loop in the user's data directory, with C: over the home directory.
#include <filesystem>

#include "launcher/launcher.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using test::TmuxSession;

TEST(Launcher, PlacesTheLoopInTheDataDirectoryOverTheHome) {
    struct Case {
        const char* home;
        const char* dataHome;
        const char* drives;
        LoopPlace place;
    };
    const std::string noHome = "HOME is not set to a directory (an absolute path)";
    const Case cases[] = {
        {"/home/me", nullptr, nullptr, {"/home/me/.local/share/kelp", "C=/home/me", ""}},
        {"/home/me", "", "", {"/home/me/.local/share/kelp", "C=/home/me", ""}},
        {"/home/me", "/data", nullptr, {"/data/kelp", "C=/home/me", ""}},
        // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
        {"/home/me", "data", nullptr, {"/home/me/.local/share/kelp", "C=/home/me", ""}},
        {"/home/me", nullptr, "C=/,D=/srv", {"/home/me/.local/share/kelp", "C=/,D=/srv", ""}},
        {nullptr, nullptr, nullptr, {"", "", noHome}},
        {"relative", nullptr, "C=/", {"", "C=/", noHome}},
    };
    for (const Case& c : cases) {
        const LoopPlace place = LoopPlaceOf(c.home, c.dataHome, c.drives);
        SCOPED_TRACE(std::string(c.home ? c.home : "(unset)") + " " +
                     (c.dataHome ? c.dataHome : ""));
        EXPECT_EQ(place.directory, c.place.directory);
        EXPECT_EQ(place.drives, c.place.drives);
        EXPECT_EQ(place.problem, c.place.problem);
    }
}

// Started from anywhere, kelp makes its directory on first use, writes the menu's files
// there and brings up the menu; Esc ends the loop.
TEST(Launcher, StartsTheMenuLoopInItsOwnDirectory) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory home("kelp-launcher");
    const test::TemporaryDirectory elsewhere("kelp-elsewhere");
    const fs::path place = home.path() / ".local/share/kelp";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        TmuxSession tmux(std::vector<std::string>{"env", "-u", "KELP_DRIVES", "-u", "XDG_DATA_HOME",
                                                  KELP_BIN_DIR "/kelp"},
                         {.environment = {{"HOME", home.path().string()}},
                          .directory = elsewhere.path().string()});
        ASSERT_TRUE(tmux.waitFor("F1 - Mod"));
        EXPECT_TRUE(fs::is_regular_file(place / "menu.lst"));
        EXPECT_TRUE(fs::is_regular_file(place / "pick.bat"));
        tmux.sendKeys({"Escape"});
        ASSERT_TRUE(tmux.waitForExit());
        EXPECT_EQ(tmux.exitStatus(), 0);
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace kelp
