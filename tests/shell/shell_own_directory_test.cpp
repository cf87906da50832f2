// Programs beside the interpreter when that directory is also on the host PATH, as after
// an install into a shared bin directory.
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

TEST_F(ShellTest, AProgramThePathGivesUnderItsOwnSpellingGetsTheHostShellsExpansion) {
    WriteScript(bin_ / "kelptool", "for a; do printf '[%s]' \"$a\"; done; echo");
    const std::string savedPath = std::getenv("PATH");
    setenv("PATH", (bin_.string() + ":" + savedPath).c_str(), 1);
    const auto output = RunBatch(DosLines({
        "@echo off",
        "kelptool 'a b' \"$KELP_DRIVES\"",  // a host command line, as typed in a terminal
        "Kelptool.exe 'a b'",               // a DOS name: the words as they stand
    }));
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(output, "[a b][C=" + c_.string() + ",D=" + d_.string() + "]\n['a][b']\n");
}

}  // namespace
}  // namespace kelp
