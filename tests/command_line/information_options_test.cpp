// --help and --version of every program: the answer on standard output, status 0, no file
// written and the terminal left alone; any other argument still starts the program. The
// refusals before the start (a setting or a terminal it cannot use) touch nothing either.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using test::Contents;
using test::Eventually;
using test::RunCommand;
using test::TmuxOptions;
using test::TmuxSession;

const std::vector<std::string> Programs{"kelpmenu", "kelpcopy", "kelpfind", "kelpshell", "kelp"};

std::string Program(const std::string& name) { return KELP_BIN_DIR "/" + name; }

bool IsEmptyDirectory(const fs::path& path) { return fs::is_empty(path); }

// Checks the answer to one option: the version line, or a usage that names the program,
// the settings and the manual.
void ExpectAnswer(const std::string& name, const std::string& option, const std::string& out) {
    if (option == "--version") {
        EXPECT_EQ(out, name + " (Kelp suite) " KELP_VERSION "\n");
    } else {
        EXPECT_EQ(out.rfind("Usage: " + name + " [", 0), 0u) << out;
        for (const char* setting :
             {"KELP_DRIVES", "KELP_FLOPPIES", "KELP_MOUSE", "KELP_LINES", "KELP_PRINTER"})
            EXPECT_NE(out.find(setting), std::string::npos) << out;
        EXPECT_TRUE(out.ends_with("\nThe manual: man " + name + "\n")) << out;
        EXPECT_NE(out.find("(default |lp when lp is on the PATH, else none)"), std::string::npos);
        // Read on the 80-column terminal the suite needs, without a wrapped line.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(InformationOptions, AnswerOnStandardOutputWithStatusZeroAndWriteNothing) {
    for (const auto& name : Programs) {
        for (const std::string option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            const test::TemporaryDirectory home("kelp-options");
            const std::string dir = home.path().string();
            // No terminal at all: the answer must not need one.
            const auto run = RunCommand(
                {"env", "-C", dir, "HOME=" + dir, "KELP_DRIVES=C=" + dir, Program(name), option});
            EXPECT_EQ(run.status, 0);
            ExpectAnswer(name, option, run.output);
            EXPECT_TRUE(IsEmptyDirectory(home.path()));
        }
    }
}

TEST(InformationOptions, AnAnswerThatCannotBeWrittenIsAFailure) {
    for (const auto& name : Programs) {
        const auto run =
            RunCommand({"sh", "-c", "exec \"$0\" --version >/dev/full", Program(name)});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.output.find(name + ": write error"), std::string::npos) << run.output;
    }
}

// Runs `name` with `argument` (none when empty) in tmux, with `environment` added, until it
// ends with `status`; checks that its last text reached the terminal without one escape
// sequence, that the terminal's modes are as before and that nothing was written.
void ExpectTerminalLeftAlone(const std::string& name, const std::string& argument,
                             std::vector<std::pair<std::string, std::string>> environment,
                             int status, const std::string& last) {
    const test::TemporaryDirectory home("kelp-options");
    const test::TemporaryDirectory record("kelp-record");
    const fs::path modes = record.path();
    environment.insert(environment.begin(), {{"HOME", home.path().string()},
                                             {"KELP_DRIVES", "C=" + home.path().string()}});
    std::string exports;
    for (const auto& [variable, value] : environment) exports += variable + "='" + value + "' ";
    // The terminal's modes before and after, and the program held until the recording of
    // what reaches the terminal has begun.
    TmuxSession tmux("stty -g >'" + (modes / "before").string() + "'; read go; " + exports + "'" +
                         Program(name) + "' " + argument + "; status=$?; stty -g >'" +
                         (modes / "after").string() + "'; exit $status",
                     {.directory = home.path().string()});
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(Eventually([&] { return fs::exists(modes / "before"); }));
    const fs::path output = modes / "output";
    tmux.recordOutput(output.string());
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitForExit());
    EXPECT_EQ(tmux.exitStatus(), status);
    ASSERT_TRUE(Eventually([&] { return Contents(output).find(last) != std::string::npos; }))
        << Contents(output);
    EXPECT_EQ(Contents(output).find('\x1b'), std::string::npos) << "escape sequences written";
    EXPECT_EQ(Contents(modes / "before"), Contents(modes / "after"));
    EXPECT_TRUE(IsEmptyDirectory(home.path()));
}

TEST(InformationOptions, LeaveTheTerminalAlone) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    for (const auto& name : Programs) {
        for (const std::string option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            ExpectTerminalLeftAlone(name, option, {}, 0,
                                    option == "--help" ? "The manual: man " + name : KELP_VERSION);
        }
    }
}

// A setting that cannot be read is never taken for its default: one line naming it and the
// value, status 2, before the terminal or any file is touched.
TEST(Settings, AValueThatCannotBeReadIsRefusedBeforeAnythingIsTouched) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"KELP_DRIVES", "bogus"}, {"KELP_DRIVES", "C:/srv/x"}, {"KELP_DRIVES", "C=/tmp,D:/srv/x"},
        {"KELP_DRIVES", "=/srv"}, {"KELP_FLOPPIES", "3"},      {"KELP_MOUSE", "off"},
        {"KELP_LINES", "double"},
    };
    for (const auto& name : Programs) {
        for (const auto& [setting, value] : cases) {
            SCOPED_TRACE(name + " " + setting + "=" + value);
            const test::TemporaryDirectory home("kelp-settings");
            const std::string dir = home.path().string();
            // KELP_DRIVES first, so that the case's own value replaces it.
            const auto run = RunCommand({"env", "-C", dir, "HOME=" + dir, "KELP_DRIVES=C=" + dir,
                                         setting + "=" + value, Program(name)});
            EXPECT_EQ(run.status, 2);
            const std::string entry = value.starts_with("C=/tmp,") ? value.substr(7) : value;
            EXPECT_EQ(
                run.output.rfind(name + ": " + setting + ": cannot read \"" + entry + "\" (", 0),
                0u)
                << run.output;
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
            EXPECT_TRUE(IsEmptyDirectory(home.path()));
        }
    }
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    for (const auto& name : Programs) {
        SCOPED_TRACE(name);
        ExpectTerminalLeftAlone(name, "", {{"KELP_DRIVES", "C:/srv/x"}}, 2, "C:/srv/x");
    }
}

// A terminal type without cursor addressing is refused as an unknown one is.
TEST(Settings, ATerminalThatCannotPlaceTheCursorIsRefusedInOneLine) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    for (const std::string name : {"kelpmenu", "kelpcopy", "kelpfind"}) {
        for (const std::string term : {"dumb", "kelp-no-such-terminal"}) {
            SCOPED_TRACE(name + " TERM=" + term);
            ExpectTerminalLeftAlone(name, "", {{"TERM", term}}, 1,
                                    name + ": cannot drive the terminal of type " + term);
        }
    }
}

// A menu item such as "Kelpfind.exe C:" passes words the programs have never read.
TEST(OtherArguments, StillStartTheProgram) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "no tmux";
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string screen;      // what the started program shows
        std::string lastScreen;  // after Esc, where one more key ends it; empty: Esc ends it
    };
    const std::vector<Case> cases{
        {"kelpmenu", {"--frobnicate"}, "Find a File", ""},
        {"kelpcopy", {"D:"}, "Select Drive", "Help: the README of the Kelp suite"},
        {"kelpfind", {"C:"}, "Filename to find..", ""},
        {"kelpfind", {"-h", "--help"}, "Filename to find..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.arguments.front());
        const test::TemporaryDirectory drive("kelp-arguments");
        std::vector<std::string> command{Program(c.name)};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const TmuxOptions options{.environment = {{"KELP_DRIVES", "C=" + drive.path().string()}},
                                  .directory = drive.path().string()};
        if (c.name == "kelpmenu") {
            // The first run of the menu writes menu.lst and pick.bat and ends; the next shows it.
            TmuxSession first(command, options);
            ASSERT_TRUE(first.waitForExit());
            ASSERT_TRUE(fs::exists(drive.path() / "menu.lst"));
        }
        TmuxSession tmux(command, options);
        ASSERT_TRUE(tmux.waitFor(c.screen));
        tmux.sendKeys({"Escape"});
        if (!c.lastScreen.empty()) {
            ASSERT_TRUE(tmux.waitFor(c.lastScreen));
            tmux.sendKeys({"Space"});
        }
        ASSERT_TRUE(tmux.waitForExit());
        EXPECT_EQ(tmux.exitStatus(), 0);
    }
}

// kelpshell's arguments stay its own: only a first --help or --version is an option.
TEST(OtherArguments, KelpshellRunsThemAsItsCommandLine) {
    const test::TemporaryDirectory drive("kelp-arguments");
    const std::string dir = drive.path().string();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"/c", "echo", "--help"}, "--help\n"},
        {{"/c", "echo", "--version"}, "--version\n"},
        {{"--helpful"}, "Bad command or file name\n"},
    };
    for (const auto& [arguments, output] : cases) {
        std::vector<std::string> command{"env", "-C", dir, "KELP_DRIVES=C=" + dir,
                                         Program("kelpshell")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto run = RunCommand(command);
        EXPECT_EQ(run.status, 0) << arguments.back();
        EXPECT_EQ(run.output, output) << arguments.back();
    }
}

}  // namespace
}  // namespace kelp
