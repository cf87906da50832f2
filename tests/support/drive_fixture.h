#pragma once
// A program on a scripted terminal over a fresh temporary directory mapped as drive C.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/machine.h"
#include "platform/terminal/scripted_terminal.h"
#include "tests/support/temp_directory.h"

namespace kelp::test {

class DriveFixture : public ::testing::Test {
protected:
    explicit DriveFixture(const std::string& prefix) : temporary(prefix) {}
    void SetUp() override { std::filesystem::create_directories(root); }

    void MakeFile(const std::string& path, const std::string& contents = "x") {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << contents;
    }
    void MakeDirectory(const std::string& path) {
        std::filesystem::create_directories(root / path);
    }

    // C: on `root`, one floppy drive (A:, unmapped): the drive lists show A: and C:.
    DosConfig Config() const {
        DosConfig config;
        config.drives = {{'C', root.string()}};
        config.floppies = 1;
        config.startDirectory = root.string();
        return config;
    }

    // Builds the machine over `config` (with `printer`, when given) and runs `program` on it
    // with the script in `terminal`; true when the program ended itself, false when the
    // script ran out while it waited.
    bool RunProgram(const DosConfig& config, const std::function<void(Machine&)>& program,
                    HostCalls* host = nullptr, Printer* printer = nullptr) {
        dos = std::make_unique<Dos>(config, host);
        machine = std::make_unique<Machine>(terminal, clock, *dos, true, printer);
        try {
            program(*machine);
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }
    const Screen& screen() const { return machine->screen; }

    TemporaryDirectory temporary;
    std::filesystem::path base = temporary.path();
    std::filesystem::path root = base / "c";
    ScriptedTerminal terminal;
    FixedClock clock;
    std::unique_ptr<Dos> dos;
    std::unique_ptr<Machine> machine;
};

}  // namespace kelp::test
