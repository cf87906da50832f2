// What a program started by the interpreter finds open: its own three descriptors, no
// file that a redirection opened beside them.
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

TEST_F(ShellTest, ARedirectionFromNulLeavesNoSecondDescriptorInTheProgram) {
    WriteScript(bin_ / "kelptool",
                "for f in /proc/$$/fd/*; do n=${f##*/}; "
                "[ \"$n\" -gt 2 ] && [ \"$(readlink \"$f\")\" = /dev/null ] && echo \"open $n\"; "
                "done; echo checked");
    // Descriptors the test itself was given are open either way.
    EXPECT_EQ(RunBatch(DosLines({"@echo off", "kelptool < NUL"})),
              RunBatch(DosLines({"@echo off", "kelptool"})));
}

}  // namespace
}  // namespace kelp
