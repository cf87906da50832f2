#pragma once
// kelpcopy on a scripted terminal over temporary directories mapped as C: and D:, with a
// recording printer, and the key sequences that walk it to an operation.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/filemanager_program.h"
#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/host_calls.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/printer.h"
#include "platform/terminal/scripted_terminal.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/host_files.h"
#include "tests/support/host_time.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_directory.h"

namespace kelp {

namespace fs = std::filesystem;
using test::Contents;
using test::Names;

// The function box's functions, by their place in it.
namespace op {
constexpr int Copy = 3, Move = 4, Erase = 5, Rename = 6, Display = 7, Print = 8, MakeDir = 9,
              RemoveDir = 10;
}  // namespace op

inline std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Row 19, the title, prompt or message, trailing blanks cut.
inline std::string StatusRow(const Screen& s) { return Trimmed(TextAt(s, 19, 4, 34)); }
// The file list's line (0-22): the name and extension as shown.
inline std::string FileLine(const Screen& s, int line) {
    return Trimmed(TextAt(s, 2 + line, 40, 12));
}
constexpr std::uint8_t BlinkingYellow = 0x80 | 0x0E;

class OperationsTest : public test::DriveFixture {
protected:
    OperationsTest() : DriveFixture("kelpops") {}
    void SetUp() override {
        DriveFixture::SetUp();
        fs::create_directories(d);
    }

    fs::path MakeFile(const fs::path& file, const std::string& contents = "x") {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }
    static void SetTime(const fs::path& file, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }

    // C: and D:, one floppy drive (A:, unmapped): the drive list shows A:, C:, D:.
    DosConfig Config() const {
        DosConfig config = DriveFixture::Config();
        config.drives.push_back({'D', d.string()});
        return config;
    }

    // The time kelpcopy measures a copy's progress by; a test may step it itself.
    KelpCopy::CopyClock copyClock = std::chrono::steady_clock::now;

    // Runs kelpcopy until the script ends while it waits (or it ends itself).
    void Run(HostCalls* host = nullptr, Printer* usedPrinter = nullptr) {
        RunOn(Config(), host, usedPrinter);
    }
    void RunOn(const DosConfig& config, HostCalls* host = nullptr, Printer* usedPrinter = nullptr) {
        RunProgram(
            config, [this](Machine& m) { KelpCopy(m, copyClock).Run(); }, host,
            usedPrinter ? usedPrinter : &printer);
    }

    // From the start: the function chosen in the box, then back to the drive list.
    ScriptedTerminal& ChooseFunction(int function) {
        terminal.key(keys::Tab);
        for (int i = 0; i < function; ++i) terminal.key(keys::Down);
        return terminal.key(keys::Tab);
    }
    // A drive of the list chosen: `downs` lines below the highlighted one.
    ScriptedTerminal& Drive(int downs) {
        for (int i = 0; i < downs; ++i) terminal.key(keys::Down);
        return terminal.key(keys::Enter);
    }
    // From the start: C: chosen, then the subdirectory on line `line` of C:\'s list
    // (0 the path line: the root itself).
    ScriptedTerminal& SourceDirectory(int line) {
        Drive(1);
        for (int i = 0; i < line; ++i) terminal.key(keys::Down);
        return terminal.key(keys::Enter);
    }
    // In the file list: marks the files on these lines (in order), then Enter.
    ScriptedTerminal& Mark(const std::vector<int>& lines) {
        int at = 0;
        for (const int line : lines) {
            for (; at < line; ++at) terminal.key(keys::Down);
            terminal.key(keys::Plus);
            ++at;
        }
        return terminal.key(keys::Enter);
    }
    // A look at row 19 and its colour at the next wait.
    void LookAtStatus(std::string& text, std::uint8_t& attribute) {
        terminal.look([&](const Screen& s) {
            text = StatusRow(s);
            attribute = AttributeAt(s, 19, 4);
        });
    }

    const fs::path c = root;
    fs::path d = base / "d";
    RecordingPrinter printer;
};

}  // namespace kelp
