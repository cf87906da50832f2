/*
 * Drives ReadBatchLine over small files written for each case. A source pairs a drive's root with
 * a host path; each call reads one line at a byte offset and moves the offset past it, so the
 * caller's offset is what carries a batch from line to line, even across a replaced file. The
 * result tells a line from the file's end, a file that is missing or refused, and a line too long.
 * The tests share one scratch directory and so keep to file names of their own.
 */
#include "shell/batch_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

// A scratch drive of this test process.
const test::TemporaryDirectory& Scratch() {
    // Made on the first call and kept until the process exits, so files left by one test are still
    // there for the next.
    static const test::TemporaryDirectory directory("kelpshell-batch");
    return directory;
}

// The root comes first, then the full host path of the file beneath it.
BatchSource ScratchFile(const std::string& name) {
    return {Scratch().path().string(), (Scratch().path() / name).string()};
}

// Any result but Line ends the loop, so a missing file and an empty one both give an empty list.
// Where the difference matters, a test checks the result itself.
std::vector<std::string> AllLines(const BatchSource& source) {
    std::vector<std::string> lines;
    std::uint64_t offset = 0;
    std::string line;
    while (ReadBatchLine(source, offset, line) == BatchRead::Line) lines.push_back(line);
    return lines;
}

TEST(BatchFileReading, SplitsAtLineEndsAndStopsAtControlZ) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The literal with Ctrl-Z before an "a" is split in two because a hex escape takes every hex
    // digit that follows: unsplit, it would read as \x1aa.
    const std::vector<Case> cases{
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},                 // LF alone, and a last line without end
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},   // an empty line is a line
        {"a\r\nb\x1a\r\nc\r\n", {"a", "b"}},  // Ctrl-Z ends the file
        {"\x1a"
         "a\r\n",
         {}},
        {"", {}},
        {"x\ry\r\n", {"x\ry"}},  // only the CR before the LF goes
    };
    const auto source = ScratchFile("reader.bat");
    for (const auto& c : cases) {
        // Binary mode keeps the bytes as listed, and each case truncates what the last one wrote.
        std::ofstream(source.hostPath, std::ios::binary) << c.bytes;
        EXPECT_EQ(AllLines(source), c.lines) << c.bytes;
    }
}

TEST(BatchFileReading, GoesOnAtTheSavedOffsetOfAReplacedFile) {
    const auto source = ScratchFile("offset.bat");
    const auto& path = source.hostPath;
    std::ofstream(path, std::ios::binary) << "echo off\r\n:loop1\r\nkelpmenu\r\nold\r\n";
    std::uint64_t offset = 0;
    std::string line;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ReadBatchLine(source, offset, line), BatchRead::Line);
    EXPECT_EQ(offset, 28u);  // the three lines of 10, 8 and 10 bytes
    // The first 28 bytes are the same as before, so the saved offset falls exactly on the start of
    // the new fourth line.
    std::ofstream(path, std::ios::binary) << "echo off\r\n:loop1\r\nkelpmenu\r\nnew line\r\n";
    ASSERT_EQ(ReadBatchLine(source, offset, line), BatchRead::Line);
    EXPECT_EQ(line, "new line");
    EXPECT_EQ(ReadBatchLine(source, offset, line), BatchRead::End);
    // The offset stands at the end of the file, yet with the file gone the answer is Missing, not
    // End.
    fs::remove(path);
    EXPECT_EQ(ReadBatchLine(source, offset, line), BatchRead::Missing);
}

// The file held between two lines is the one its path names now: a file put in its place
// of the very same size is read, and a link put there that leaves the drive is refused.
TEST(BatchFileReading, AFileMovedIntoThePathIsReadInsteadOfTheOneHeld) {
    const fs::path root = Scratch().path() / "moved";
    fs::create_directories(root);
    const BatchSource source{root.string(), (root / "pick.bat").string()};
    std::ofstream(source.hostPath, std::ios::binary) << "kelpmenu\r\nold one\r\n";
    std::uint64_t offset = 0;
    std::string line;
    ASSERT_EQ(ReadBatchLine(source, offset, line), BatchRead::Line);
    std::ofstream(root / "new.bat", std::ios::binary) << "kelpmenu\r\nnew one\r\n";
    // A rename puts a different file at the path, where writing through a stream would have
    // changed the same one. The offset of 10 still falls after "kelpmenu".
    fs::rename(root / "new.bat", source.hostPath);
    ASSERT_EQ(ReadBatchLine(source, offset, line), BatchRead::Line);
    EXPECT_EQ(line, "new one");
    std::ofstream(Scratch().path() / "away.bat", std::ios::binary) << "kelpmenu\r\naway\r\n";
    fs::create_symlink(Scratch().path() / "away.bat", root / "link.bat");
    // The link is made under another name first because create_symlink fails on a path that
    // exists; rename replaces the file with the link itself.
    fs::rename(root / "link.bat", source.hostPath);
    // The offset was 19, beyond the 16 bytes of away.bat. From 0, a link that was followed would
    // give a line, so Missing can only mean it was refused.
    offset = 0;
    EXPECT_EQ(ReadBatchLine(source, offset, line), BatchRead::Missing);
}

TEST(BatchFileReading, OnlyARegularFileBeneathTheRootIsABatchFileAndNothingBlocks) {
    const fs::path root = Scratch().path() / "drive";
    fs::create_directories(root / "sub");
    std::ofstream(root / "sub" / "real.bat", std::ios::binary) << "echo inside\r\n";
    // This file exists, so the two links to it are refused for where they lead and not for
    // dangling.
    std::ofstream(Scratch().path() / "outside.bat", std::ios::binary) << "echo outside\r\n";
    // Nothing ever writes to this pipe: a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((root / "fifo.bat").c_str(), 0644), 0);
    fs::create_symlink("sub/real.bat", root / "inner.bat");
    fs::create_symlink("../outside.bat", root / "relative.bat");
    fs::create_symlink(Scratch().path() / "outside.bat", root / "absolute.bat");
    fs::create_symlink("/dev/zero", root / "zero.bat");
    fs::create_symlink("/dev/urandom", root / "random.bat");
    fs::create_symlink("sub", root / "linked");
    struct Case {
        std::string name;
        std::vector<std::string> lines;
        BatchRead first;
    };
    const std::vector<Case> cases{
        {"sub/real.bat", {"echo inside"}, BatchRead::Line},
        {"inner.bat", {"echo inside"}, BatchRead::Line},  // a link that stays on the drive
        {"linked/real.bat", {"echo inside"}, BatchRead::Line},
        {"fifo.bat", {}, BatchRead::Missing},
        {"relative.bat", {}, BatchRead::Missing},
        {"absolute.bat", {}, BatchRead::Missing},
        {"zero.bat", {}, BatchRead::Missing},
        {"random.bat", {}, BatchRead::Missing},
        {"sub", {}, BatchRead::Missing},
    };
    for (const auto& c : cases) {
        const BatchSource source{root.string(), (root / c.name).string()};
        std::uint64_t offset = 0;
        std::string line;
        // The first result is checked on its own, as AllLines, which starts again from offset 0,
        // cannot tell Missing from End.
        EXPECT_EQ(ReadBatchLine(source, offset, line), c.first) << c.name;
        EXPECT_EQ(AllLines(source), c.lines) << c.name;
    }
    // With the whole host as the drive, a device is still no batch file.
    EXPECT_EQ(AllLines({"/", (root / "zero.bat").string()}), std::vector<std::string>{});
}

TEST(BatchFileReading, LongLinesWorkUpToTheLimitAndALongerOneIsRefused) {
    const auto source = ScratchFile("long.bat");
    const std::string longest(MaxBatchLine, 'x');
    std::ofstream(source.hostPath, std::ios::binary) << "echo " << std::string(300, 'a') << "\r\n"
                                                     << longest << "\r\n"
                                                     << longest << "y\r\n";
    std::uint64_t offset = 0;
    std::string line;
    ASSERT_EQ(ReadBatchLine(source, offset, line), BatchRead::Line);
    // "echo " and 300 letters make 5 + 300 = 305; the CR LF is not part of the line.
    EXPECT_EQ(line.size(), 305u);
    ASSERT_EQ(ReadBatchLine(source, offset, line), BatchRead::Line);
    // Exactly MaxBatchLine characters still pass although CR LF follows them, so the line end does
    // not count towards the limit; one more letter is refused.
    EXPECT_EQ(line, longest);
    EXPECT_EQ(ReadBatchLine(source, offset, line), BatchRead::TooLong);
}

}  // namespace
}  // namespace kelp
