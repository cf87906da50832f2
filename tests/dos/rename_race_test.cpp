// Rename never replaces a file that another program made between the check for an
// existing name and the rename, with the kernel's no-replace rename or without it.
#include "platform/disk/dos_files.h"
#include "platform/dos_error.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/racing_writer.h"

namespace kelp {
namespace {

class RenameRaceTest : public DosTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RenameRaceTest, ANameMadeSinceTheCheckIsAlreadyThere) {
    File("A.TXT", "mine");
    test::RacingWriter host;
    host.name = "NEW.TXT";
    host.kernelRename = GetParam();
    auto dos = MakeDos("", &host);
    DosFiles files(*dos);
    try {
        files.RenameFile("A.TXT", "NEW.TXT");
        ADD_FAILURE() << "renamed over the other program's file";
    } catch (const DosError& e) {
        EXPECT_EQ(e.number(), 58);  // "File Already Exists"
    }
    EXPECT_EQ(Contents(root / "NEW.TXT"), "theirs");
    EXPECT_EQ(Contents(root / "A.TXT"), "mine");
    // With no writer in the way, the rename is done either way.
    files.RenameFile("A.TXT", "OTHER.TXT");
    EXPECT_EQ(Contents(root / "OTHER.TXT"), "mine");
    EXPECT_FALSE(fs::exists(root / "A.TXT"));
}

INSTANTIATE_TEST_SUITE_P(KernelRename, RenameRaceTest, ::testing::Bool());

}  // namespace
}  // namespace kelp
