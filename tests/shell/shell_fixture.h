#pragma once
// A fresh temporary directory mapped as drives C and D, an interpreter on it with its
// output in a file and its keys from a pipe, and small batch files written by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "platform/disk/dos.h"
#include "platform/host_calls.h"
#include "shell/shell.h"
#include "tests/support/temp_directory.h"

namespace kelp {

namespace fs = std::filesystem;

// Lines ended by CR LF, as the menu writes its batch files.
inline std::string DosLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An executable host script.
inline void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs a command line through the host shell in `directory`, with no keys to read.
inline ProgramRun RunCommand(const fs::path& directory, const std::string& command) {
    ProgramRun run;
    const std::string line = "cd '" + directory.string() + "' && " + command + " </dev/null 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, count);
    run.status = ::pclose(pipe);
    return run;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDirectory_ = fs::current_path();
        c_ = root_ / "c";
        d_ = root_ / "d";
        bin_ = root_ / "bin";
        for (const auto& dir : {c_, d_, bin_}) fs::create_directory(dir);
        // A second interpreter (command /c) sees the same drives.
        setenv("KELP_DRIVES", ("C=" + c_.string() + ",D=" + d_.string()).c_str(), 1);
        fs::current_path(c_);
    }

    void TearDown() override {
        fs::current_path(savedDirectory_);
        unsetenv("KELP_DRIVES");
    }

    // Runs the interpreter with these arguments and keys (and the disk layer's host calls
    // through `host`); returns what it wrote.
    std::string RunShell(const std::vector<std::string>& arguments, const std::string& keys = "",
                         HostCalls* host = nullptr) {
        DosConfig config;
        config.drives = {{'C', c_.string()}, {'D', d_.string()}};
        config.startDirectory = fs::current_path().string();
        Dos dos(config, host);
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        EXPECT_EQ(::write(pipeEnds[1], keys.data(), keys.size()),
                  static_cast<ssize_t>(keys.size()));
        ::close(pipeEnds[1]);
        const fs::path outputPath = root_ / "output";
        const int output = ::open(outputPath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        Shell shell(dos, ShellSetup{pipeEnds[0], output, KELP_BIN_DIR "/kelpshell", bin_.string()});
        EXPECT_EQ(shell.Run(arguments), 0);
        ::close(pipeEnds[0]);
        ::close(output);
        return ReadFile(outputPath);
    }

    // Writes T.BAT into C:\ and runs it.
    std::string RunBatch(const std::string& bytes, const std::string& keys = "") {
        WriteFile(c_ / "T.BAT", bytes);
        return RunShell({(c_ / "T.BAT").string()}, keys);
    }

    fs::path savedDirectory_;
    test::TemporaryDirectory temporary_{"kelpshell-test"};
    fs::path root_ = temporary_.path();
    fs::path c_;
    fs::path d_;
    fs::path bin_;
};

}  // namespace kelp
