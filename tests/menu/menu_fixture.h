#pragma once
// kelpmenu on a scripted machine whose C: is a fresh temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "menu/menu_program.h"
#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/machine.h"
#include "platform/terminal/scripted_terminal.h"
#include "tests/support/host_files.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_directory.h"

namespace kelp {

using test::Contents;
using test::WriteHostFile;

// Lines joined with CR LF, each line ended.
inline std::string DosLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() { menu.SetDefaults(); }

    // The host directory the menu starts in: the drive's root or a subdirectory of it.
    std::filesystem::path home() const { return subdirectory.empty() ? root : root / subdirectory; }
    void StartIn(const std::string& name) {
        subdirectory = name;
        std::filesystem::create_directories(home());
    }
    void SaveMenu() { WriteHostFile(home() / "menu.lst", MenuFileText(menu)); }
    std::string MenuFile() const { return Contents(home() / "menu.lst"); }
    std::string LoopBatch() const { return Contents(home() / "pick.bat"); }
    bool HasLoopBatch() const { return std::filesystem::exists(home() / "pick.bat"); }

    // Runs kelpmenu with the script of `terminal`; true when the run ended by itself,
    // false when the script ran out while the menu waited. `screen` is what it left;
    // `failure` the message of a run that ended in failure (for the terminal), else empty.
    bool RunMenu(HostCalls* host = nullptr) {
        Dos dos(DosConfig{{{'C', root.string()}}, 1, home().string()}, host);
        Machine machine(terminal, clock, dos);
        bool ended = true;
        failure.clear();
        try {
            KelpMenu(machine).Run();
        } catch (const ScriptEnded&) {
            ended = false;
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        screen = machine.screen;
        return ended;
    }

    test::TemporaryDirectory temporary{"kelp-menu"};
    std::filesystem::path root = temporary.path();
    std::string subdirectory;
    MenuDefinition menu;  // saved as menu.lst by SaveMenu
    ScriptedTerminal terminal;
    FixedClock clock{DateTime{2026, 12, 22, 9, 5, 33}};
    Screen screen;
    std::string failure;
};

}  // namespace kelp
