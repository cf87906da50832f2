/*
 * Sets up the finder and runs it: the console is started, the drives are found and the fixed
 * screen is drawn once, then InputLoop has control until it returns or Ctrl-C is pressed.
 */
#include "finder/finder_program.h"

#include <utility>

#include "console/print_at.h"
#include "finder/finder_texts.h"

namespace kelp {

using namespace findlayout;

KelpFind::KelpFind(Machine& machine, std::chrono::milliseconds progressAfter,
                   SearchClock searchClock)
    : machine_(machine),
      console_(machine),
      progressAfter_(progressAfter),
      searchClock_(std::move(searchClock)) {}

void KelpFind::Run() {
    console_.StartConsole();
    drives_ = DetectDrives(machine_.dos);
    driveWindow_.Reset(drives_.Count());
    console_.SetColours(White, Black);
    DrawFinderScreen();
    DrawTitleAndNotice();
    console_.SetBreakCheck(true);
    try {
        // Each pass draws the drive list and prompt again, so after ErrorTrap has handled a
        // DosError the user can go on; a normal return from InputLoop ends Run.
        for (;;) {
            try {
                console_.SetColours(White, Black);
                DrawDriveList();
                PrintAt(console_, FieldRow, TextColumn, findtext::FilenamePrompt);
                InputLoop();
                return;
            } catch (DosError& error) {
                ErrorTrap(Console::ErrorNumber(error));
            }
        }
    } catch (const BreakPressed&) {
        // Ctrl-C leaves the program at once, from wherever it waited, a search too.
        console_.SetColours(White, Black);
        console_.ClearScreen();
    }
}

}  // namespace kelp
