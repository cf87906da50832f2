#pragma once
// A console on a scripted machine whose C: is a fresh temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/scripted_terminal.h"

namespace kelp {

class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelp-console-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ConsoleTest : public ::testing::Test {
protected:
    Screen& screen() { return machine.screen; }

    TemporaryDirectory directory;
    ScriptedTerminal terminal;
    FixedClock clock;
    Dos dos{DosConfig::parse("C=" + directory.path(), "1")};
    Machine machine{terminal, clock, dos};
    Console console{machine};
};

// The error number that `action` fails with, or 0 when it does not fail.
template <typename Action>
int errorOf(Action action) {
    try {
        action();
    } catch (const DosError& error) {
        return Console::ErrorNumber(error);
    }
    return 0;
}

}  // namespace kelp
