// Copy and move by DOS names where host names need aliases: the alias of a file names
// that file in every directory, before and after its siblings move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_fixture.h"
#include "helpers/copy_one_file.h"

namespace kelp {
namespace {

TEST_F(DiskTest, CopyUnderAnAliasNeverReplacesAnotherFileOfTheSameAlias) {
    MakeFile("SRC/my report 2025.txt", "2025");
    MakeFile("SRC/my report 2026.txt", "2026");
    MakeFile("DST/my report 2026.txt", "kept 2026");
    Dos& d = Mount();
    const std::string name = DosNameOf(d, "C:\\SRC\\", root / "SRC" / "my report 2025.txt");
    ASSERT_FALSE(name.empty());
    CopyState state;
    std::string buffer(100, ' ');
    int result = 0;
    CopyOneFile(d, state, "C:\\SRC\\" + name, "C:\\DST\\" + name, buffer, result);
    EXPECT_EQ(result, copycode::Copied);
    EXPECT_EQ(Contents(root / "DST" / "my report 2025.txt"), "2025");
    EXPECT_EQ(Contents(root / "DST" / "my report 2026.txt"), "kept 2026");
}

TEST_F(DiskTest, MovingFilesByTheirAliasesMovesExactlyThoseFiles) {
    for (const char* year : {"2024", "2025", "2026"})
        MakeFile(std::string("SRC/my report ") + year + ".txt", year);
    Dos& d = Mount();
    // The names as the file list showed them before the first move.
    const std::vector<std::string> marked = {
        DosNameOf(d, "C:\\SRC\\", root / "SRC" / "my report 2024.txt"),
        DosNameOf(d, "C:\\SRC\\", root / "SRC" / "my report 2025.txt")};
    fs::create_directories(root / "DST");
    CopyState state;
    for (const std::string& name : marked) {
        ASSERT_NO_FATAL_FAILURE(
            MoveAsTheListDoes(d, state, "C:\\SRC\\" + name, "C:\\DST\\" + name));
    }
    EXPECT_EQ(Contents(root / "DST" / "my report 2024.txt"), "2024");
    EXPECT_EQ(Contents(root / "DST" / "my report 2025.txt"), "2025");
    EXPECT_EQ(Names(root / "SRC"), std::vector<std::string>{"my report 2026.txt"});
}

}  // namespace
}  // namespace kelp
