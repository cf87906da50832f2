#pragma once
// kelpmenu, the menu shell: pages of items (a title and a command line each) kept in
// menu.lst. Choosing an item writes its command into pick.bat and ends the run; the loop
// of pick.bat runs the command and starts the menu again.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "console/console.h"
#include "helpers/list_window.h"
#include "helpers/wait_input.h"
#include "menu/menu_input.h"
#include "menu/menu_layout.h"
#include "menu/menu_texts.h"
#include "platform/disk/dos_files.h"
#include "platform/machine.h"

namespace kelp {

// Everything the menu keeps between runs, in menu.lst.
struct MenuDefinition {
    static constexpr int TableSize = 12;  // the tables are 12 x 12; items and pages 0-9 are used
    static constexpr int Pages = 10;
    static constexpr int PageItems = 10;
    using Table = std::array<std::array<std::string, TableSize>, TableSize>;  // [item][page]

    Table titles;
    Table commands;
    int startItem = 0;
    int page = 0;
    int lastPage = 5;
    int background = 0;
    int letters = 7;
    int highlights = 15;
    std::string menuTitle;

    // The state of a first run: six pages, White on Black, the two items of the suite.
    void SetDefaults();
};

// `colour` where it shows on `background`; else `fallback`, or Black on a White background.
int VisibleColour(int colour, int background, int fallback);

// The bytes of menu.lst for a definition: items 0-9 of pages 0-9.
std::string MenuFileText(const MenuDefinition& menu);

// What pick.bat needs of one command line.
struct CommandParts {
    std::string runLine;      // the command, without a final "/"
    std::string pauseLine;    // "pause" when the command ended in "/"
    std::string programWord;  // the first word
    std::string batchPrefix;  // "command /c " for a word ending in bat
    std::string driveLine;    // "D:" when the word starts with a drive
    std::string directory;    // between the word's first and last backslash
};

CommandParts AnalyseCommand(const std::string& runLine);
// Whether there is anything to run: a command of blanks, with or without its final "/",
// runs nothing and asks no pause.
bool HoldsCommand(const CommandParts& command);

// A text as one line of menu.lst or pick.bat: without CR, LF and Ctrl-Z, which would end
// the line (or the file) early and make the rest a line of its own.
std::string OneLine(std::string text);

// The bytes of pick.bat: the loop, the command in its drive and directory, the way home.
std::string LoopBatchText(const CommandParts& command, const std::string& homeDrive,
                          const std::string& homeDirectory);

class KelpMenu {
public:
    explicit KelpMenu(Machine& machine);
    // The whole program: returns when the run has ended and both files are written.
    void Run();

private:
    // Where the flow goes on after an error.
    enum class Resume { Load, FirstRun, Loop };

    // The menu file.
    void LoadMenuFile();
    void SaveMenuFile();
    std::string WholeFile(const std::string& path);

    // The end of a run.
    void WriteLoopBatch(const CommandParts& command);
    void EndRun(const CommandParts& command);
    CommandParts LeaveLoopCommand() const;

    // The menu screen and its loop.
    void StartUp();
    void Flow();
    void DrawFrame();
    void LoopEntry();
    void MenuLoop();
    void DrawLegend();
    void DrawKeyLegend(int column, const std::string& legend,
                       const std::vector<menutext::LegendName>& names);
    void ShowPage();
    void CompactPages();
    std::optional<Meaning<MenuAction>> MenuMeaningOf(const InputEvent& input) const;
    void Do(const Meaning<MenuAction>& meaning);
    void RunSelectedItem();
    std::string ItemText(int index) const;

    // What both screens share: the clock, the wait, the highlight and the prompt.
    // The clock's time is in `clockColour`, the date in the highlights colour.
    void ShowClock(int clockColour);
    template <class MeaningOf>
    auto NextMeaning(const int& clockColour, MeaningOf meaningOf);
    void DrawHighlight(const ListWindow& list, const menulayout::ListPlace& place,
                       const std::function<std::string(int)>& text);
    std::string PromptField(int row, int column, const std::string& prompt,
                            const std::string& defaultText, int width);
    void UseLetters();
    void UseHighlights();
    // Blanks a rectangle in the letters and background colours.
    void ClearWindow(const menulayout::Corners& window);

    // Editing.
    void EditItem();
    void AddItem();
    void DeleteItem();
    void DosCommand();

    // Set-up: its screen and loop, until Esc brings the menu screen back.
    void SetupScreen();
    void DrawSetupScreen();
    std::optional<Meaning<SetupAction>> SetupMeaningOf(const InputEvent& input) const;
    void ChangeSetupRow(int row);
    std::string SetupRowText(int row) const;

    Resume ErrorRecovery(int number, Resume failedAt);

    std::string& title(int item) { return menu_.titles[item][menu_.page]; }
    std::string& command(int item) { return menu_.commands[item][menu_.page]; }

    Machine& machine_;
    Console console_;
    DosFiles files_;
    MenuDefinition menu_;

    // The items of the page on the screen, from row 9.
    ListWindow items_{ListWindow::Options{.rows = menulayout::ItemRows, .wrap = true}};
    bool mousePresent_ = false;
    bool frameShown_ = false;  // the menu's boxes and legend are on the screen
    bool ended_ = false;
    // The end of the run was tried before (its failure shown) or Ctrl-C was pressed: the
    // end gives up a menu.lst that cannot be written and ends the program when pick.bat
    // cannot be written.
    bool endTried_ = false;
    // menu.lst was opened but not taken whole: the first save keeps it as menu.bak.
    bool backUpMenu_ = false;
    std::string homeDrive_;
    std::string homeDirectory_;
};

// The meaning of the next input that has one on a screen: a click that means nothing
// there waits on, the pointer left shown; anything else hides the pointer. The clock is
// drawn on every pass in `clockColour`, read afresh each time (set-up changes it).
template <class MeaningOf>
auto KelpMenu::NextMeaning(const int& clockColour, MeaningOf meaningOf) {
    for (;;) {
        const InputEvent input =
            WaitInput(console_, mousePresent_, [&] { ShowClock(clockColour); });
        if (const auto meaning = meaningOf(input)) {
            if (mousePresent_) machine_.mouse.hideCursor();
            return *meaning;
        }
    }
}

}  // namespace kelp
