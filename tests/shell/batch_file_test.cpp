#include "shell/batch_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelp {
namespace {

// A scratch file of this test process.
std::filesystem::path ScratchFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("kelpshell-" + std::to_string(::getpid()) + "-" + name);
}

std::vector<std::string> AllLines(const std::string& path) {
    std::vector<std::string> lines;
    std::uint64_t offset = 0;
    std::string line;
    while (ReadBatchLine(path, offset, line) == BatchRead::Line) lines.push_back(line);
    return lines;
}

TEST(BatchFileReading, SplitsAtLineEndsAndStopsAtControlZ) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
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
    const auto path = ScratchFile("reader.bat");
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(AllLines(path.string()), c.lines) << c.bytes;
    }
    std::filesystem::remove(path);
}

TEST(BatchFileReading, GoesOnAtTheSavedOffsetOfAReplacedFile) {
    const auto path = ScratchFile("offset.bat");
    std::ofstream(path, std::ios::binary) << "echo off\r\n:loop1\r\nkelpmenu\r\nold\r\n";
    std::uint64_t offset = 0;
    std::string line;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ReadBatchLine(path.string(), offset, line), BatchRead::Line);
    EXPECT_EQ(offset, 28u);  // the three lines of 10, 8 and 10 bytes
    std::ofstream(path, std::ios::binary) << "echo off\r\n:loop1\r\nkelpmenu\r\nnew line\r\n";
    ASSERT_EQ(ReadBatchLine(path.string(), offset, line), BatchRead::Line);
    EXPECT_EQ(line, "new line");
    EXPECT_EQ(ReadBatchLine(path.string(), offset, line), BatchRead::End);
    std::filesystem::remove(path);
    EXPECT_EQ(ReadBatchLine(path.string(), offset, line), BatchRead::Missing);
}

}  // namespace
}  // namespace kelp
