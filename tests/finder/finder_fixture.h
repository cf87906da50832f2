#pragma once
// A finder on a scripted terminal over temporary directories mapped as drives.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "finder/finder_program.h"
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

// Status line texts as the finder shows them.
inline const std::string EscToExit = "ESC to Exit                             ";
inline const std::string EscToStop = "ESC to Stop, Any Other Key to Continue  ";
inline const std::string NoFilesFound = "No Files Found!...Press Any Key         ";
inline const std::string DriveNotReady = "Disk Drive Not Ready                    ";

inline std::string Status(const Screen& screen) { return TextAt(screen, 24, 3, 40); }
inline std::string Field(const Screen& screen) { return TextAt(screen, 15, 22, 12); }

// One hit as the screen showed it.
struct Hit {
    std::string location;  // row 19 from column 3, trailing blanks cut
    std::string found;     // row 17 from column 3, the 13 + 12 characters up to the size
};

class FinderTest : public test::DriveFixture {
protected:
    FinderTest() : DriveFixture("kelpfind") {}

    // Runs the finder over `config` with the script in `terminal`; true when the finder
    // ended itself (Esc), false when the script ran out while it waited.
    bool RunFinder(const DosConfig& config, HostCalls* host = nullptr) {
        return RunProgram(
            config, [](Machine& m) { KelpFind(m, std::chrono::hours(1)).Run(); }, host);
    }

    // Chooses C:, types `name` and presses Enter.
    void StartSearch(const std::string& name) {
        terminal.key(keys::Down).type(name).key(keys::Enter);
    }
    // The hit on the screen, its found row `foundLength` characters long.
    static Hit HitShown(const Screen& s, int foundLength = 25) {
        std::string location = TextAt(s, 19, 3, 68);
        location.erase(location.find_last_not_of(' ') + 1);
        return {location, TextAt(s, 17, 3, foundLength)};
    }
    // Acknowledges `count` hits with a blank, noting what the screen showed for each.
    void AcknowledgeHits(int count, std::vector<Hit>& hits) {
        for (int i = 0; i < count; ++i) {
            terminal.look([&hits](const Screen& s) { hits.push_back(HitShown(s)); });
            terminal.key(" ");
        }
    }
};

}  // namespace kelp
