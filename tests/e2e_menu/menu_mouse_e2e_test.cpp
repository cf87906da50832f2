// kelpmenu in a real terminal reads clicks and keys as a user gives them: a release whose
// press was not seen acts where it was made, in both mouse encodings, and Alt with a key
// (Esc and the key in one read) does nothing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

std::string Sgr(int button, int column, int row, char final) {
    return "\033[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
           std::to_string(row) + final;
}
std::string X10(int button, int column, int row) {
    return std::string("\033[M") + char(32 + button) + char(32 + column) + char(32 + row);
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MenuInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::TmuxSession::Available()) GTEST_SKIP() << "no tmux";
        std::ofstream(dir / "menu.lst", std::ios::binary)
            << " 0  0  5  0  7  15 \r\n*** KELP-MENU ***\r\n 0  0 Mark\r\nmark.sh\r\n"
               " 1  0 Other\r\nother.sh\r\n";
    }
    // kelpmenu alone (no loop) under `term`, showing its menu.
    std::unique_ptr<test::TmuxSession> Start(const std::string& term) {
        auto tmux = std::make_unique<test::TmuxSession>(
            "TERM=" + term + " exec '" KELP_BIN_DIR "/kelpmenu'",
            test::TmuxOptions{.environment = {{"KELP_DRIVES", "C=" + dir.string()}},
                              .directory = dir.string()});
        EXPECT_TRUE(tmux->waitFor("F1 - Mod"));
        return tmux;
    }

    const test::TemporaryDirectory temporary{"kelp-e2e-menu-input"};
    const fs::path dir = temporary.path();
};

// SGR under xterm, X10 under tmux: the release alone at row 23 column 57 ("Set"), column
// 13 ("Mod"), or on an item's title.
TEST_F(MenuInput, AReleaseWhosePressWasNotSeenActsWhereItWasMade) {
    struct Case {
        const char* term;
        std::string release;
        const char* shown;  // empty: the item runs, and the menu ends
    };
    const Case cases[] = {
        {"xterm", Sgr(0, 57, 23, 'm'), "KELP MENU Ver.2.0"},
        {"tmux-256color", X10(3, 57, 23), "KELP MENU Ver.2.0"},
        {"tmux-256color", X10(3, 13, 23), "BAT files need BAT extension"},
        {"xterm", Sgr(0, 32, 10, 'm'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + testing::PrintToString(c.release));
        auto tmux = Start(c.term);
        tmux->sendText(c.release);
        if (*c.shown != '\0') {
            EXPECT_TRUE(tmux->waitFor(c.shown));
            continue;
        }
        ASSERT_TRUE(tmux->waitForExit());
        EXPECT_NE(Contents(dir / "pick.bat").find("other.sh"), std::string::npos);
    }
}

// M-x, M-Enter and M-BSpace are keys no program knows: the menu stays and acts on the
// next key.
TEST_F(MenuInput, AltWithAKeyIsNotEsc) {
    auto tmux = Start("tmux-256color");
    tmux->sendKeys({"M-x", "M-Enter", "M-BSpace", "M-a"});
    tmux->sendKeys({"F5"});
    ASSERT_TRUE(tmux->waitFor("KELP MENU Ver.2.0"));
    EXPECT_FALSE(tmux->exited());
    EXPECT_FALSE(fs::exists(dir / "pick.bat"));
}

}  // namespace
}  // namespace kelp
