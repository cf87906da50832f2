// The flow of one run of kelpmenu, its one error handler, and Ctrl-C.
#include "menu/menu_program.h"

#include "console/print_at.h"

namespace kelp {

void KelpMenu::Run() {
    StartUp();
    console_.SetBreakCheck(true);
    try {
        Flow();
    } catch (const BreakPressed&) {
        // Ctrl-C ends the loop at once, as Esc does, whatever the menu was doing; the end
        // asks nothing and cannot hold the user in the menu.
        files_.CloseAllFiles();
        endTried_ = true;
        EndRun(LeaveLoopCommand());
    }
}

void KelpMenu::Flow() {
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
    if (failedAt == Resume::Load && number == errnum::FileNotFound) return Resume::FirstRun;
    files_.CloseAllFiles();
    // A hand-edited file may give the highlights the background's colour: the message
    // must be seen all the same.
    const int shown = VisibleColour(menu_.highlights, menu_.background, menucolour::BrightWhite);
    console_.SetColours(shown + menucolour::Blink, menu_.background);
    PrintAt(console_, menulayout::MessageRow, menulayout::ErrorColumn, menutext::ErrorLead);
    console_.PrintNumber(number, true);
    UseLetters();
    console_.WaitKey();
    return Resume::Loop;
}

}  // namespace kelp
