// The current directory swapped for a link out of the drive between two commands: type,
// dir, a redirection and a program started there reach nothing outside it.
#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

TEST_F(ShellTest, ADirectorySwappedForALinkOutBetweenTwoCommandsIsNotReadOrWritten) {
    const fs::path outside = root_ / "outside";
    fs::create_directory(outside);
    WriteFile(outside / "F.TXT", "secret\n");
    fs::create_directory(c_ / "SUB");
    WriteFile(c_ / "SUB" / "F.TXT", "inside\n");
    WriteScript(bin_ / "kelpswap", "mv '" + (c_ / "SUB").string() + "' '" + (c_ / "OLD").string() +
                                       "' && ln -s '" + outside.string() + "' '" +
                                       (c_ / "SUB").string() + "'");
    WriteScript(bin_ / "kelpcat", "cat F.TXT");
    const auto output = RunBatch(DosLines({
        "@echo off",
        "cd SUB",
        "type F.TXT",
        "kelpswap",
        "type F.TXT",
        "dir",
        "echo x > NEW.TXT",
        "echo x >> F.TXT",
        "kelpcat",
    }));
    EXPECT_EQ(output.find("secret"), std::string::npos) << output;
    EXPECT_EQ(output.substr(0, 7), "inside\n");
    EXPECT_EQ(ReadFile(outside / "F.TXT"), "secret\n");
    EXPECT_FALSE(fs::exists(outside / "NEW.TXT"));
    EXPECT_EQ(ReadFile(c_ / "OLD" / "F.TXT"), "inside\n");
}

}  // namespace
}  // namespace kelp
