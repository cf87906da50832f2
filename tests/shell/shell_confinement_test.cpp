// Nothing outside the drive is read or run as a batch file or a program, no device or fifo
// hangs the interpreter, and batch lines have a bound.
#include <sys/stat.h>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

class ShellConfinementTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        WriteFile(root_ / "outside.bat", DosLines({"echo OUTSIDE"}));
        WriteScript(root_ / "outside", "echo OUTSIDE");
        // The menu of these tests writes no pick.bat: the loop then has nothing to run.
        WriteScript(bin_ / "kelpmenu", "echo menu ran");
    }
};

TEST_F(ShellConfinementTest, BatchFilesAndProgramsThatLeaveTheDriveAreNotFound) {
    fs::create_symlink(root_ / "outside.bat", c_ / "pw.bat");
    fs::create_symlink("/etc/passwd", c_ / "pwfile.bat");
    fs::create_symlink("../outside", c_ / "outprog");
    fs::create_symlink("/bin/echo", c_ / "myecho");
    for (const std::string line : {"pw", "pw.bat", "call pw", "pwfile", "outprog", "myecho hi"})
        EXPECT_EQ(RunShell({"/c", line}), "Bad command or file name\n") << line;
    // Named on the interpreter's own command line, it is no batch file either.
    EXPECT_EQ(RunShell({(c_ / "pw.bat").string()}), "Batch file missing\n");
}

TEST_F(ShellConfinementTest, APickBatThatIsALinkOutOrAFifoIsNotRunAndDoesNotBlock) {
    fs::create_symlink(root_ / "outside.bat", c_ / "PICK.BAT");
    EXPECT_EQ(RunShell({}), "menu ran\n");
    fs::remove(c_ / "PICK.BAT");
    ASSERT_EQ(::mkfifo((c_ / "PICK.BAT").c_str(), 0644), 0);
    EXPECT_EQ(RunShell({}), "menu ran\n");
}

TEST_F(ShellConfinementTest, ABatchFileSwappedForADeviceOrFifoWhileItRunsEndsTheBatch) {
    for (const std::string swap : {"mkfifo T.BAT", "ln -s /dev/zero T.BAT",
                                   "ln -s /dev/urandom T.BAT", "ln -s ../outside.bat T.BAT"}) {
        WriteScript(c_ / "swap", "rm T.BAT; " + swap);
        EXPECT_EQ(RunBatch(DosLines({"@echo off", "swap", "echo never"})), "Batch file missing\n")
            << swap;
        fs::remove(c_ / "T.BAT");
    }
}

TEST_F(ShellConfinementTest, LongBatchLinesRunUpToTheBoundAndALongerOneEndsTheBatch) {
    const std::string word(1000, 'w');
    EXPECT_EQ(RunBatch(DosLines(
                  {"@echo off", "echo " + word, "rem " + std::string(9000, 'x'), "echo never"})),
              word + "\nBatch line too long\n");
}

}  // namespace
}  // namespace kelp
