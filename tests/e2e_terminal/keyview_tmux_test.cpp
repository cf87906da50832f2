// The key view program in a real terminal (tmux): glyphs on the screen, key strings from
// the terminal's keys, mouse clicks, the terminal restored on every way out, suspend and
// resize, and an idle program that sleeps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

using test::TmuxSession;
using namespace std::chrono_literals;

constexpr const char* Title = "Kelp key view";
constexpr const char* Back = "BACK-AT-PROMPT";

// The bytes typed at a terminal that no program has read yet.
int PendingInput(const std::string& tty) {
    const int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    int pending = -1;
    if (fd >= 0 && ioctl(fd, FIONREAD, &pending) != 0) pending = -1;
    if (fd >= 0) close(fd);
    return pending;
}

class KeyViewInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    }

    // kelp_keyview in a shell that says how it ended and then stays at a prompt.
    void start(const std::string& locale = "C.UTF-8") {
        startIn("ulimit -c 0; " + Program() + "; echo " + Back + " $?; exec sh", locale);
    }
    void startIn(const std::string& command, const std::string& locale = "C.UTF-8") {
        tmux_ = std::make_unique<TmuxSession>(
            command, test::TmuxOptions{.environment = {{"LANG", locale}, {"LC_ALL", locale}}});
        ASSERT_TRUE(tmux_->waitFor("Key 0:"));
        ASSERT_TRUE(tmux_->waitFor([&](const std::string&) { return viewer() > 0; }));
    }
    static std::string Program() { return std::string("'") + KELP_BIN_DIR + "/kelp_keyview'"; }

    pid_t viewer() const { return tmux_->processNamed("kelp_keyview"); }

    // alternate screen, cursor shown, keypad mode, any mouse reporting
    std::string modes() const {
        return tmux_->format("#{alternate_on} #{cursor_flag} #{keypad_flag} #{mouse_any_flag}");
    }

    // Waits for the key view's count to reach `count` with `bytes` as its last key.
    ::testing::AssertionResult shows(int count, const std::string& bytes) const {
        return tmux_->waitFor("Key " + std::to_string(count) + ": " + bytes + "\n", 5s);
    }

    std::unique_ptr<TmuxSession> tmux_;
};

TEST_F(KeyViewInTmux, ShowsTheGlyphsOfAll256Codes) {
    start();
    const std::vector<std::string> grid = {
        "00   ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",      "10  ►◄↕‼¶§▬↨↑↓→←∟↔▲▼", "20   !\"#$%&'()*+,-./",
        "30  0123456789:;<=>?",      "40  @ABCDEFGHIJKLMNO", "50  PQRSTUVWXYZ[\\]^_",
        "60  `abcdefghijklmno",      "70  pqrstuvwxyz{|}~⌂", "80  ÇüéâäàåçêëèïîìÄÅ",
        "90  ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",      "A0  áíóúñÑªº¿⌐¬½¼¡«»", "B0  ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
        "C0  └┴┬├─┼╞╟╚╔╩╦╠═╬╧",      "D0  ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "E0  αßΓπΣσµτΦΘΩδ∞φε∩",
        "F0  ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
    };
    const std::vector<std::string> rows = tmux_->lines();
    for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(rows[2 + i], grid[i]);
}

TEST_F(KeyViewInTmux, WithoutUnicodeDrawsLinesAndAsciiStandIns) {
    start("C");
    std::istringstream screen(tmux_->capture(true));
    std::vector<std::string> rows;
    for (std::string line; std::getline(screen, line);) rows.push_back(line);
    ASSERT_GT(rows.size(), 17u);
    // Box codes go out as line-drawing characters (shift out, ACS letters, shift in).
    EXPECT_NE(rows[13].find("###\x0exuuukkuxkjjjk\x0f"), std::string::npos) << rows[13];
    EXPECT_NE(rows[14].find("\x0emvwtqnttmlvwtqnv\x0f"), std::string::npos) << rows[14];
    EXPECT_NE(rows[15].find("\x0evwwmmllnnjl\x0f#####"), std::string::npos) << rows[15];
    EXPECT_NE(rows[3].find("><|!PS_|^v><L-^v"), std::string::npos) << rows[3];
    EXPECT_NE(rows[10].find("CueaaaaceeeiiiAA"), std::string::npos) << rows[10];
}

// For fonts without the double lines: KELP_LINES draws every box with single lines or
// with ASCII; the other glyphs stay.
TEST_F(KeyViewInTmux, KelpLinesDrawsBoxesWithSingleLinesOrAscii) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"single", {"B0  ░▒▓│┤┤┤┐┐┤│┐┘┘┘┐", "C0  └┴┬├─┼├├└┌┴┬├─┼┴", "D0  ┴┬┬└└┌┌┼┼┘┌█▄▌▐▀"}},
        {"ascii", {"B0  ░▒▓|++++++|+++++", "C0  ++++-++++++++-++", "D0  +++++++++++█▄▌▐▀"}},
    };
    for (const auto& [setting, grid] : cases) {
        SCOPED_TRACE(setting);
        startIn("KELP_LINES=" + std::string(setting) + " " + Program() + "; exec sh");
        const std::vector<std::string> rows = tmux_->lines();
        for (std::size_t i = 0; i < grid.size(); ++i) EXPECT_EQ(rows[13 + i], grid[i]);
        EXPECT_EQ(rows[10], "80  ÇüéâäàåçêëèïîìÄÅ");
    }
}

TEST_F(KeyViewInTmux, KeysGiveTheirKeyStrings) {
    start();
    struct Case {
        bool named;  // a tmux key name, else bytes typed as they stand
        std::string input;
        std::string bytes;
    };
    const Case cases[] = {
        {true, "Up", "0 72"},
        {true, "Down", "0 80"},
        {true, "Left", "0 75"},
        {true, "Right", "0 77"},
        {true, "Home", "0 71"},
        {true, "End", "0 79"},
        {true, "PPage", "0 73"},
        {true, "NPage", "0 81"},
        {true, "IC", "0 82"},
        {true, "DC", "0 83"},
        {true, "F1", "0 59"},
        {true, "F3", "0 61"},
        {true, "F4", "0 62"},
        {true, "F5", "0 63"},
        {true, "M-F2", "0 105"},
        {true, "Enter", "13"},
        {true, "Escape", "27"},
        {true, "Tab", "9"},
        {true, "BSpace", "8"},
        {true, "+", "43"},
        {true, "C-h", "8"},
        {true, "KPEnter", "13"},
        {true, "KP+", "43"},
        // Sequences of other terminals, and Esc-prefixed F2 (meta sends escape, Linux console)
        {false, "\033[[A", "0 59"},
        {false, "\033[[B", "0 60"},
        {false, "\033[[E", "0 63"},
        {false, "\033[1~", "0 71"},
        {false, "\033[4~", "0 79"},
        {false, "\033[H", "0 71"},
        {false, "\033[F", "0 79"},
        {false, "\033OH", "0 71"},
        {false, "\033OF", "0 79"},
        {false, "\033[1;3Q", "0 105"},
        {false, "\033\033OQ", "0 105"},
        {false, "\033\033[[B", "0 105"},
        {false, "\x7f", "8"},
        {false, "é", "130"},
        {false, "☺x", "120"},
    };
    int count = 0;
    for (const Case& c : cases) {
        if (c.named)
            tmux_->sendKeys({c.input});
        else
            tmux_->sendText(c.input);
        ASSERT_TRUE(shows(++count, c.bytes)) << "after " << c.input;
    }
}

TEST_F(KeyViewInTmux, MouseButtonsReachTheProgramAtTheirCell) {
    start();
    // Mouse reports as the terminal sends them: ESC [ M, button + 32, column + 32, row + 32.
    auto report = [](int button, int column, int row) {
        return std::string("\033[M") + char(32 + button) + char(32 + column) + char(32 + row);
    };
    struct Case {
        std::string report;
        std::string shown;
    };
    const Case cases[] = {
        {report(0, 40, 13), "Mouse: press 0 at 13,40"},
        {report(3, 40, 13), "Mouse: release 0 at 13,40"},
        {report(2, 1, 1), "Mouse: press 1 at 1,1"},
        {report(3, 80, 25), "Mouse: release 1 at 25,80"},
        {report(1, 7, 3), "Mouse: press 2 at 3,7"},
        {report(3, 8, 3), "Mouse: release 2 at 3,8"},
    };
    for (const Case& c : cases) {
        tmux_->sendText(c.report);
        ASSERT_TRUE(tmux_->waitFor(c.shown + "\n", 5s));
    }
    // A click outside the 80x25 screen is dropped.
    tmux_->resize(100, 30);
    tmux_->sendText(report(0, 90, 5));
    tmux_->sendKeys({"x"});
    ASSERT_TRUE(shows(1, "120"));
    EXPECT_NE(tmux_->capture().find("Mouse: release 2 at 3,8\n"), std::string::npos);
}

TEST_F(KeyViewInTmux, KelpMouse0LeavesTheMouseToTheTerminal) {
    tmux_ = std::make_unique<TmuxSession>(
        "KELP_MOUSE=0 " + Program(), test::TmuxOptions{.environment = {{"LC_ALL", "C.UTF-8"}}});
    ASSERT_TRUE(tmux_->waitFor("Mouse: not available"));
    EXPECT_EQ(modes(), "1 0 1 0");
}

TEST_F(KeyViewInTmux, EveryWayOutGivesTheTerminalBack) {
    struct Case {
        int signal;  // 0: a key
        std::string key;
        std::string said;  // what the shell shows after the program
    };
    const std::string back = std::string(Back) + " ";
    std::vector<Case> cases = {
        {0, "C-q", back + "0"},
        {0, "C-e", "kelp_keyview: ended by Ctrl-E\n" + back + "1"},  // an uncaught error
    };
    // Every signal whose default action ends the process: the shell then says 128 + its number.
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT, SIGQUIT, SIGUSR1, SIGUSR2,
                       SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM, SIGTRAP, SIGRTMIN + 2})
        cases.push_back({signal, "", back + std::to_string(128 + signal)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal ? "signal " + std::to_string(c.signal) : "key " + c.key);
        start();
        EXPECT_EQ(modes(), "1 0 1 1");
        if (c.signal == 0)
            tmux_->sendKeys({c.key});
        else
            kill(viewer(), c.signal);
        ASSERT_TRUE(tmux_->waitFor(c.said + "\n"));
        EXPECT_EQ(modes(), "0 1 0 0");
        EXPECT_EQ(tmux_->capture().find(Title), std::string::npos);
        // The shell reads lines again, with echo.
        tmux_->sendText("echo typed-$((6*7))");
        tmux_->sendKeys({"Enter"});
        EXPECT_TRUE(tmux_->waitFor("echo typed-$((6*7))\ntyped-42\n"));
    }
}

// In an interactive shell with job control, as a user suspends a program (by the signal,
// or by typing Ctrl-Z) and resumes it.
class SuspendInTmux : public KeyViewInTmux, public ::testing::WithParamInterface<bool> {};

TEST_P(SuspendInTmux, SuspendGivesTheTerminalBackAndResumeRedraws) {
    tmux_ =
        std::make_unique<TmuxSession>(std::vector<std::string>{"sh", "-i"},
                                      test::TmuxOptions{.environment = {{"LC_ALL", "C.UTF-8"}}});
    tmux_->sendText(Program());
    tmux_->sendKeys({"Enter"});
    ASSERT_TRUE(tmux_->waitFor("Key 0:"));
    ASSERT_TRUE(tmux_->waitFor([&](const std::string&) { return viewer() > 0; }));
    tmux_->sendKeys({"Up"});
    ASSERT_TRUE(shows(1, "0 72"));
    if (GetParam())
        tmux_->sendKeys({"C-z"});
    else
        kill(viewer(), SIGTSTP);
    ASSERT_TRUE(tmux_->waitFor([&](const std::string& screen) {
        return modes() == "0 1 0 0" && screen.find("Stopped") != std::string::npos;
    }));
    tmux_->sendText("fg");
    tmux_->sendKeys({"Enter"});
    ASSERT_TRUE(tmux_->waitFor([&](const std::string& screen) {
        return modes() == "1 0 1 1" && screen.find("B0  ░▒▓│┤") != std::string::npos;
    }));
    EXPECT_TRUE(shows(1, "0 72"));
    tmux_->sendKeys({"Down"});
    EXPECT_TRUE(shows(2, "0 80"));
}

INSTANTIATE_TEST_SUITE_P(BySignalOrCtrlZ, SuspendInTmux, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "CtrlZ" : "Signal";
                         });

// Resuming takes the full screen back without touching the shell's screen, and leaving it
// puts the cursor where the shell left it: what comes next follows the shell's lines.
TEST_F(KeyViewInTmux, AfterSuspendAndFgTheShellsLinesStayAndOutputFollowsThem) {
    tmux_ = std::make_unique<TmuxSession>(
        std::vector<std::string>{"sh", "-i"},
        test::TmuxOptions{.environment = {{"LC_ALL", "C.UTF-8"}, {"PS1", "$ "}}});
    tmux_->sendText("echo one; echo two; " + Program());
    tmux_->sendKeys({"Enter"});
    ASSERT_TRUE(tmux_->waitFor("Key 0:"));
    ASSERT_TRUE(tmux_->waitFor([&](const std::string&) { return viewer() > 0; }));
    tmux_->sendKeys({"C-z"});
    ASSERT_TRUE(tmux_->waitFor([&](const std::string& screen) {
        return modes() == "0 1 0 0" && screen.find("Stopped") != std::string::npos;
    }));
    tmux_->sendText("echo between");
    tmux_->sendKeys({"Enter"});
    ASSERT_TRUE(tmux_->waitFor("\nbetween\n"));
    tmux_->sendText("fg");
    tmux_->sendKeys({"Enter"});
    ASSERT_TRUE(tmux_->waitFor([&](const std::string& screen) {
        return modes() == "1 0 1 1" && screen.find("B0  ░▒▓│┤") != std::string::npos;
    }));
    tmux_->sendKeys({"C-q"});
    ASSERT_TRUE(tmux_->waitFor([&](const std::string&) { return modes() == "0 1 0 0"; }));
    tmux_->sendText("echo three");
    tmux_->sendKeys({"Enter"});
    ASSERT_TRUE(tmux_->waitFor("\nthree\n"));
    const std::string screen = tmux_->capture();
    const std::size_t two = screen.find("\ntwo\n"), stopped = screen.find("Stopped"),
                      between = screen.find("\nbetween\n"), fg = screen.find("$ fg\n"),
                      three = screen.find("\nthree\n");
    EXPECT_NE(two, std::string::npos) << screen;
    EXPECT_LT(two, stopped) << screen;
    EXPECT_LT(stopped, between) << screen;
    EXPECT_LT(between, fg) << screen;
    EXPECT_LT(fg, three) << screen;
}

TEST_F(KeyViewInTmux, TooSmallATerminalShowsANoticeUntilResized) {
    start();
    tmux_->resize(60, 20);
    ASSERT_TRUE(tmux_->waitFor("Kelp needs an 80x25 terminal"));
    EXPECT_EQ(tmux_->capture().find(Title), std::string::npos);
    // Keys typed at the notice do nothing: the program never sees them, but for Ctrl-C,
    // which must always be able to end the menu loop.
    tmux_->sendKeys({"F5", "Enter", "x", "C-c"});
    const std::string tty = tmux_->format("#{pane_tty}");
    ASSERT_TRUE(tmux_->waitFor([&](const std::string&) { return PendingInput(tty) == 0; }));
    tmux_->resize(80, 25);
    ASSERT_TRUE(tmux_->waitFor("B0  ░▒▓│┤"));
    EXPECT_EQ(tmux_->capture().find("needs an 80x25"), std::string::npos);
    EXPECT_TRUE(shows(1, "3"));
    tmux_->sendKeys({"F1"});
    EXPECT_TRUE(shows(2, "0 59"));
}

// The terminal colour numbers (foreground, background) of each character of each row of
// a screen that capture-pane gave with its attributes (which carry on from row to row);
// -1 for the terminal's default.
using CellColours = std::vector<std::pair<int, int>>;
std::vector<CellColours> ColoursOfRows(const std::string& screen) {
    std::vector<CellColours> rows(1);
    int foreground = -1, background = -1;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == '\n') {
            rows.emplace_back();
        } else if (screen[i] != '\033') {
            rows.back().emplace_back(foreground, background);
        } else {
            const std::size_t end = screen.find('m', i);
            std::istringstream codes(screen.substr(i + 2, end - i - 2));
            for (std::string code; std::getline(codes, code, ';');) {
                const int n = code.empty() ? 0 : std::stoi(code);
                if (n == 0 || n == 39) foreground = -1;
                if (n == 0 || n == 49) background = -1;
                if (n >= 30 && n <= 37) foreground = n - 30;
                if (n >= 40 && n <= 47) background = n - 40;
            }
            i = end;
        }
    }
    return rows;
}

TEST_F(KeyViewInTmux, AnEightColourTerminalShowsAll64ColourPairs) {
    startIn("TERM=xterm " + Program() + "; exec sh");
    const std::vector<CellColours> rows = ColoursOfRows(tmux_->capture(true));
    ASSERT_GE(rows.size(), 24u);
    const CellColours& cells = rows[23];
    ASSERT_GE(cells.size(), 72u);
    constexpr int Curses[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // of the PC colours 0-7
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < 8; ++foreground)
            EXPECT_EQ(cells[static_cast<std::size_t>(8 + background * 8 + foreground)],
                      std::make_pair(Curses[foreground], Curses[background]))
                << "foreground " << foreground << " on " << background;
}

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(KeyViewInTmux, AnIdleProgramSleeps) {
    start();
    const pid_t pid = viewer();
    const double before = CpuSeconds(pid);
    std::this_thread::sleep_for(3s);  // the span being measured, not a wait for the screen
    EXPECT_LT(CpuSeconds(pid) - before, 0.5);
}

}  // namespace
}  // namespace kelp
