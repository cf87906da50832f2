#pragma once
// kelpcopy on a scripted terminal over temporary directories mapped as drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "filemanager/filemanager_program.h"
#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/host_calls.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/terminal/scripted_terminal.h"
#include "tests/support/drive_fixture.h"
#include "tests/support/screen_text.h"

namespace kelp {

namespace fs = std::filesystem;

constexpr std::uint8_t Normal = 0x0F;    // bright white on black
constexpr std::uint8_t Reverse = 0x70;   // black on white: the highlight
constexpr std::uint8_t Status = 0x0E;    // yellow on black
constexpr std::uint8_t Blinking = 0x8E;  // blinking yellow on black

// Places of the main screen, 1-based.
inline std::string Title19(const Screen& s) { return TextAt(s, 19, 4, 34); }
inline std::string FileLine(const Screen& s, int line) { return TextAt(s, 2 + line, 40, 39); }
inline std::string ListText(const Screen& s, int line, int column = 55, int length = 12) {
    return TextAt(s, 2 + line, column, length);
}
inline std::string Cut(std::string text) {
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    return text;
}
// The list window's highlighted line (0-22) at a column, or -1.
inline int HighlightedLine(const Screen& s, int column) {
    for (int line = 0; line <= 22; ++line)
        if (AttributeAt(s, 2 + line, column) == Reverse) return line;
    return -1;
}
// The highlighted function (0-10) of the function box, or -1.
inline int HighlightedFunction(const Screen& s) {
    for (int n = 0; n <= 10; ++n)
        if (AttributeAt(s, 6 + n, 13) == Reverse) return n;
    return -1;
}

class FileManagerTest : public test::DriveFixture {
protected:
    FileManagerTest() : DriveFixture("kelpcopy") {}

    // Files F00.TXT .. F<count-1>.TXT in `directory` (relative to C:\).
    void MakeFiles(const std::string& directory, int count) {
        for (int i = 0; i < count; ++i)
            MakeFile(directory + (i < 10 ? "/F0" : "/F") + std::to_string(i) + ".TXT");
    }

    // Runs kelpcopy with the script in `terminal`; true when it ended itself (the exit
    // screen), false when the script ran out while it waited.
    bool RunCopy(HostCalls* host = nullptr) {
        return RunProgram(
            Config(), [](Machine& m) { KelpCopy(m).Run(); }, host);
    }

    // From the first drive list to the directory list of C:\.
    void ChooseC() { terminal.key(keys::Down).key(keys::Enter); }
    // From the directory list of C:\ to its file list (the path line chosen).
    void OpenRoot() {
        ChooseC();
        terminal.key(keys::Enter);
    }
    // In any list: the function box, then function `n` (from function `from`), then back.
    void UseFunction(int n, int from = 0) {
        terminal.key(keys::Tab);
        for (int i = from; i < n; ++i) terminal.key(keys::Down);
        for (int i = from; i > n; --i) terminal.key(keys::Up);
        terminal.key(keys::Tab);
    }
    void Look(std::function<void(const Screen&)> look) { terminal.look(std::move(look)); }
};

}  // namespace kelp
