// Set-up: the menu loop shows five rows (pages, three colours, title) that F1 changes.
#include "helpers/scroll_window.h"
#include "menu/menu_program.h"

namespace kelp {

namespace {
constexpr int SetupRows = 5;
constexpr int TitleRow = 4;
constexpr int ShownTitle = 30;
}  // namespace

std::string KelpMenu::SetupRowText(int row) const {
    switch (row) {
    case 0:
        return Console::NumberString(menu_.lastPage + 1) + " " + menutext::PagesLabel;
    case 1:
        return menutext::ColourNames[menu_.background] + " " + menutext::ColourLabels[0];
    case 2:
        return menutext::ColourNames[menu_.letters] + " " + menutext::ColourLabels[1];
    case 3:
        return menutext::ColourNames[menu_.highlights] + " " + menutext::ColourLabels[2];
    default:
        return menutext::TitleLabel + " " + menu_.menuTitle.substr(0, ShownTitle);
    }
}

void KelpMenu::SetupScreen() {
    lastItem_ = SetupRows - 1;
    previous_ = 0;
    mode_ = Mode::Setup;
    textColumn_ = 26;
    menu_.startItem = selected_;
    frameShown_ = false;
    ScrollWindow(machine_.screen, 6, 0, 2, 5, 21, 75, menu_.letters, menu_.background);
    UseHighlights();
    PrintAt(3, 29, menutext::SetupHeading);
    PrintAt(4, 26, menutext::MakerLine);
    for (std::size_t i = 0; i < menutext::Notice.size(); ++i)
        if (!menutext::Notice[i].empty())
            PrintAt(6 + static_cast<int>(i), i < 3 ? 7 : 31, menutext::Notice[i]);
    PrintAt(15, 9, menutext::SetupSelection);
    UseLetters();
    DrawKeyLegend(6, menutext::SetupLegend, menutext::SetupLegendNames);
    PrintAt(13, 4, "\xCC" + std::string(72, '\xCD') + "\xB9");
    for (int row = 0; row < SetupRows; ++row) PrintAt(17 + row, 26, SetupRowText(row));
    selected_ = 0;
    blankWidth_ = 35;
    firstRow_ = 17;
}

void KelpMenu::ChangeSetupRow() {
    switch (selected_) {
    case 0:
        menu_.lastPage = menu_.lastPage == 9 ? 0 : menu_.lastPage + 1;
        if (menu_.page > menu_.lastPage) menu_.page = menu_.lastPage;
        break;
    case 1:
        menu_.background = (menu_.background + 1) % 8;
        break;
    case 2:
        menu_.letters = (menu_.letters + 1) % 16;
        break;
    case 3:
        menu_.highlights = (menu_.highlights + 1) % 16;
        break;
    case TitleRow:
        menu_.menuTitle = PromptField(21, 26, menutext::NewTitlePrompt, menu_.menuTitle, 30);
        blankWidth_ = 30;
        break;
    default:
        break;
    }
}

// Esc: the whole menu screen again, in the new colours.
void KelpMenu::LeaveSetup() {
    DrawFrame();
    LoopEntry();
}

}  // namespace kelp
