// kelpshell and kelpmenu started outside every drive of KELP_DRIVES, or in a directory
// that was deleted: one line on standard error, nothing written, a failure status.
#include <sys/wait.h>

#include <cstdio>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

struct LineRun {
    int status = -1;
    std::string output;  // standard output and error
};

// Runs a host shell command line with the drive table of the fixture and no keys.
LineRun RunLine(const std::string& line) {
    LineRun run;
    FILE* pipe = ::popen((line + " </dev/null 2>&1").c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, count);
    run.status = ::pclose(pipe);
    return run;
}

TEST_F(ShellTest, StartedOutsideEveryDriveOrInADeletedDirectoryTheLoopSaysSoAndWritesNothing) {
    const fs::path outside = root_ / "menu";
    fs::create_directory(outside);
    const std::string table = "C=" + c_.string() + ",D=" + d_.string();
    struct Case {
        const char* program;
        std::string line;
        std::string message;
    };
    const std::string gone = ": the current directory is gone (deleted); nothing is written\n";
    const std::vector<Case> cases = {
        {"kelpshell", "cd '" + outside.string() + "' && " KELP_BIN_DIR "/kelpshell",
         ": " + outside.string() + " lies outside every drive of KELP_DRIVES (" + table +
             "); nothing is written\n"},
        {"kelpmenu", "cd '" + outside.string() + "' && " KELP_BIN_DIR "/kelpmenu",
         ": " + outside.string() + " lies outside every drive of KELP_DRIVES (" + table +
             "); nothing is written\n"},
        {"kelpshell", "mkdir '" + (c_ / "gone").string() + "' && cd '" + (c_ / "gone").string() +
                          "' && rmdir \"$PWD\" && " KELP_BIN_DIR "/kelpshell",
         gone},
        {"kelpmenu", "mkdir '" + (c_ / "gone").string() + "' && cd '" + (c_ / "gone").string() +
                         "' && rmdir \"$PWD\" && " KELP_BIN_DIR "/kelpmenu",
         gone},
    };
    for (const Case& c : cases) {
        const LineRun run = RunLine("export KELP_DRIVES='" + table + "' && " + c.line);
        EXPECT_EQ(run.output, c.program + c.message) << c.line;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << c.line;
        EXPECT_TRUE(fs::is_empty(c_)) << c.line;
        EXPECT_TRUE(fs::is_empty(outside)) << c.line;
    }
}

}  // namespace
}  // namespace kelp
