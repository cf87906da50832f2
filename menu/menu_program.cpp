// The flow of one run of kelpmenu and its one error handler.
#include "menu/kelp_menu.h"

namespace kelp {

namespace {
constexpr int FileNotFound = 53;
}

void KelpMenu::Run() {
    StartUp();
    Resume resume = Resume::Load;
    while (!ended_) {
        try {
            if (resume == Resume::Load) LoadMenuFile();
            if (resume == Resume::FirstRun) {
                EndRun(CommandParts{});
                return;
            }
            resume = Resume::Loop;
            if (!frameShown_) DrawFrame();
            LoopEntry();
            MenuLoop();
        } catch (DosError& error) {
            resume = ErrorRecovery(Console::ErrorNumber(error), resume);
        }
    }
}

// No menu.lst while loading is the first run: both files from the defaults, and the end.
// Any other failure shows its number, blinking, and the menu comes back after a key.
KelpMenu::Resume KelpMenu::ErrorRecovery(int number, Resume failedAt) {
    if (failedAt == Resume::Load && number == FileNotFound) return Resume::FirstRun;
    files_.CloseAllFiles();
    console_.SetColours(menu_.highlights + 16, menu_.background);
    PrintAt(21, 7, menutext::ErrorLead);
    console_.PrintNumber(number, true);
    UseLetters();
    console_.WaitKey();
    return Resume::Loop;
}

}  // namespace kelp
