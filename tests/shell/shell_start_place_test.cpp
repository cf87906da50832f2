// kelpshell and kelpmenu started outside every drive of KELP_DRIVES, or in a directory
// that was deleted: one line on standard error, nothing written, a failure status.
#include <sys/wait.h>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

// Starts each program from a shell line that first moves into a bad directory, then checks the
// message, exit status 1 and that no file appeared. One directory lies under root_ but on neither
// drive; the other is removed while the shell stands in it. The cases share c_ and the outside
// directory, so each must leave both empty for the next.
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
        {"kelpshell", "mkdir gone && cd gone && rmdir \"$PWD\" && " KELP_BIN_DIR "/kelpshell",
         gone},
        {"kelpmenu", "mkdir gone && cd gone && rmdir \"$PWD\" && " KELP_BIN_DIR "/kelpmenu", gone},
    };
    for (const Case& c : cases) {
        // KELP_DRIVES is exported in the command's own shell, which leaves the test process
        // unchanged and makes the table in the message exactly this one.
        const ProgramRun run = RunCommand(c_, "export KELP_DRIVES='" + table + "' && " + c.line);
        EXPECT_EQ(run.output, c.program + c.message) << c.line;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << c.line;
        EXPECT_TRUE(fs::is_empty(c_)) << c.line;
        EXPECT_TRUE(fs::is_empty(outside)) << c.line;
    }
}

}  // namespace
}  // namespace kelp
