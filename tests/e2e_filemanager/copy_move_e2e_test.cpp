// kelpcopy in a real terminal: marked files copied and then moved to another drive,
// checked on disk, and the way out through the exit screen.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using test::Contents;
using test::Names;
using test::TmuxSession;

// Keys typed ahead are dropped by the selection loop: each one waits for its effect.
void Press(const TmuxSession& tmux, const std::string& key, bool text = false) {
    const std::string before = tmux.capture(true);
    if (text)
        tmux.sendText(key);
    else
        tmux.sendKeys({key});
    ASSERT_TRUE(tmux.waitFor([&](const std::string&) { return tmux.capture(true) != before; }))
        << key;
}

TEST(FileManagerInATerminal, CopiesAndMovesMarkedFilesToAnotherDrive) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    const test::TemporaryDirectory temporary("kelpcopy-e2e");
    const fs::path c = temporary.path() / "c";
    const fs::path d = temporary.path() / "d";
    fs::create_directories(c / "SRC");
    fs::create_directories(d);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
        std::ofstream(c / "SRC" / name) << "contents of " << name;

    TmuxSession tmux(std::vector<std::string>{KELP_BIN_DIR "/kelpcopy"},
                     {.environment = {{"KELP_DRIVES", "C=" + c.string() + ",D=" + d.string()},
                                      {"KELP_PRINTER", ""}},
                      .directory = c.string()});
    ASSERT_TRUE(tmux.waitFor("Select Drive"));
    // Copy File(s): the function box, three down, back to the list.
    Press(tmux, "Tab");
    for (int i = 0; i < 3; ++i) Press(tmux, "Down");
    Press(tmux, "Tab");
    Press(tmux, "Down");  // C:
    Press(tmux, "Enter");
    ASSERT_TRUE(tmux.waitFor("Select Directory"));
    Press(tmux, "Down");  // SRC
    Press(tmux, "Enter");
    ASSERT_TRUE(tmux.waitFor("Select File(s)"));
    Press(tmux, "+", true);  // A.TXT
    Press(tmux, "+", true);  // B.TXT
    Press(tmux, "Enter");
    ASSERT_TRUE(tmux.waitFor("Select Destination Drive"));
    Press(tmux, "Down");  // D:
    Press(tmux, "Enter");
    ASSERT_TRUE(tmux.waitFor("Select File(s)"));
    EXPECT_EQ(Names(d), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(Contents(d / "B.TXT"), "contents of B.TXT");

    // Move File(s): C.TXT and D.TXT.
    Press(tmux, "Tab");
    Press(tmux, "Down");
    Press(tmux, "Tab");
    Press(tmux, "Home");
    Press(tmux, "Down");
    Press(tmux, "Down");
    Press(tmux, "+", true);  // C.TXT
    Press(tmux, "+", true);  // D.TXT
    Press(tmux, "Enter");
    ASSERT_TRUE(tmux.waitFor("Select Destination Drive"));
    Press(tmux, "Down");
    Press(tmux, "Enter");
    ASSERT_TRUE(tmux.waitFor([](const std::string& screen) {
        return screen.find("Select File(s)") != std::string::npos &&
               screen.find("C       TXT") == std::string::npos;
    }));
    EXPECT_EQ(Names(c / "SRC"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(Names(d), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
    EXPECT_EQ(Contents(d / "D.TXT"), "contents of D.TXT");

    // Out: the directory list, the drive list, the exit screen, a key.
    Press(tmux, "Escape");
    ASSERT_TRUE(tmux.waitFor("Select Directory"));
    Press(tmux, "Escape");
    ASSERT_TRUE(tmux.waitFor("Select Drive"));
    Press(tmux, "Escape");
    ASSERT_TRUE(tmux.waitFor("*** KELP-COPY ***"));
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), 0);
}

}  // namespace
}  // namespace kelp
