// Started in a directory deeper than the host's path limit (300 levels, over 7,000
// characters), the interpreter and the menu work there: nothing of it is gone.
#include <limits.h>
#include <sys/wait.h>

#include <algorithm>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

TEST_F(ShellTest, TheLoopWorksInADirectoryDeeperThanTheHostsPathLimit) {
    for (int level = 0; level < 300; ++level) {
        const std::string name = "level-" + std::to_string(1000 + level) + "-of-a-deep-tree";
        fs::create_directory(name);
        fs::current_path(name);  // one level at a time: the whole path is too long for a call
    }
    ASSERT_GT(fs::current_path().string().size(), static_cast<std::size_t>(PATH_MAX));
    WriteFile("PICK.BAT", DosLines({"@echo off", "echo the loop runs", "cd ..", "cd", "exit"}));
    WriteScript("DEEPTOOL", "echo a program of the directory runs");
    struct Case {
        std::string line;
        std::string expectedStart;
        long levels;  // of the directory shown
    };
    const std::vector<Case> cases{
        {KELP_BIN_DIR "/kelpshell", "the loop runs\nC:\\LEVE~", 299},
        {KELP_BIN_DIR "/kelpshell /c cd", "C:\\LEVE~", 300},
        {KELP_BIN_DIR "/kelpshell /c PICK.BAT", "the loop runs\nC:\\LEVE~", 299},
        {KELP_BIN_DIR "/kelpshell PICK.BAT", "the loop runs\nC:\\LEVE~", 299},
        {KELP_BIN_DIR "/kelpshell /c Deeptool.exe", "a program of the directory runs\n", 0},
    };
    for (const auto& c : cases) {
        // Not RunCommand: a cd to this directory by its path fails.
        FILE* pipe = ::popen((c.line + " </dev/null 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, count);
        const int status = ::pclose(pipe);
        EXPECT_EQ(output.rfind(c.expectedStart, 0), 0u) << c.line << "\n" << output.substr(0, 200);
        EXPECT_EQ(std::count(output.begin(), output.end(), '\\'), c.levels) << c.line;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.line;
    }
    // The menu gets past the check of its directory (and then finds no terminal here).
    FILE* pipe = ::popen(KELP_BIN_DIR "/kelpmenu </dev/null 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string menu;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        menu.append(buffer, count);
    ::pclose(pipe);
    EXPECT_EQ(menu.find("gone"), std::string::npos) << menu;
}

}  // namespace
}  // namespace kelp
