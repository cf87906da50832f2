// Set-up: five rows (pages, three colours, title) that F1 changes, in a loop of their own
// until Esc brings the menu screen back.
#include "console/print_at.h"
#include "menu/menu_program.h"

namespace kelp {

using namespace menulayout;

namespace {

// The values are the rows' offsets from SetupList.firstRow and the cases of SetupRowText and
// ChangeSetupRow, so their order is the order on the screen.
enum SetupRow { Pages, Background, Letters, Highlights, Title };

constexpr std::array<KeyAction<SetupAction>, 6> SetupKeys = {{
    {&keys::Up, SetupAction::Up},
    {&keys::Down, SetupAction::Down},
    {&keys::Home, SetupAction::Home},
    {&keys::End, SetupAction::End},
    {&keys::F1, SetupAction::Change},
    {&keys::Esc, SetupAction::Leave},
}};

constexpr std::array<WordAction<SetupAction>, 3> SetupWords = {{
    {ModifyWord, SetupAction::Change},
    {SelectWord, SetupAction::Down},
    {ExitWord, SetupAction::Leave},
}};

}  // namespace

// One source for a row's text: the first drawing, the highlight and the click test in
// SetupMeaningOf all use it, so the clickable text follows what is shown.
std::string KelpMenu::SetupRowText(int row) const {
    switch (row) {
        // lastPage counts from 0: 5 is shown as 6 pages.
        case Pages: return Console::NumberString(menu_.lastPage + 1) + " " + menutext::PagesLabel;
        case Background:
            return menutext::ColourNames[menu_.background] + " " + menutext::ColourLabels[0];
        case Letters: return menutext::ColourNames[menu_.letters] + " " + menutext::ColourLabels[1];
        case Highlights:
            return menutext::ColourNames[menu_.highlights] + " " + menutext::ColourLabels[2];
        default: return menutext::TitleLabel + " " + menu_.menuTitle.substr(0, SetupTitleWidth);
    }
}

void KelpMenu::SetupScreen() {
    // LoopEntry sets the highlight from startItem on the way out, so the current item is kept
    // there.
    menu_.startItem = items_.HighlightIndex();
    frameShown_ = false;
    DrawSetupScreen();
    ListWindow rows(ListWindow::Options{.rows = SetupRows, .wrap = true});
    rows.Reset(SetupRows);
    ListPlace place = SetupList;
    for (;;) {
        UseLetters();
        DrawHighlight(rows, place, [this](int row) { return SetupRowText(row); });
        const Meaning<SetupAction> meaning = NextMeaning(
            menu_.letters, [this](const InputEvent& input) { return SetupMeaningOf(input); });
        if (MoveList(rows, meaning)) continue;
        switch (meaning.action) {
            case SetupAction::Change:
                // The next pass shows the new value by redrawing the highlighted row; rows it does
                // not touch keep their old colours for now.
                ChangeSetupRow(rows.HighlightIndex());
                // The title's field was 30 cells: from then on the highlight blanks as many.
                if (rows.HighlightIndex() == Title) place.blankWidth = SetupTitleWidth;
                break;
            case SetupAction::Leave:
                // The whole menu screen again, in the new colours.
                DrawFrame();
                // Comes after DrawFrame, which clears the screen; it also shows the right page
                // when a smaller page count has moved menu_.page.
                LoopEntry();
                return;
            default:  // the moves, and None
                break;
        }
    }
}

void KelpMenu::DrawSetupScreen() {
    ClearWindow(SetupWindow);
    UseHighlights();
    PrintAt(console_, SetupHeadingRow, SetupHeadingColumn, menutext::SetupHeading);
    PrintAt(console_, MakerRow, MakerColumn, menutext::MakerLine);
    // The index fixes the row, so an empty text leaves a blank line instead of pulling the later
    // ones up.
    for (std::size_t i = 0; i < menutext::Notice.size(); ++i)
        if (!menutext::Notice[i].empty())
            PrintAt(console_, NoticeRow + static_cast<int>(i),
                    i < NoticeFullLines ? NoticeColumn : IndentedNoticeColumn, menutext::Notice[i]);
    PrintAt(console_, SelectionRow, SelectionColumn, menutext::SetupSelection);
    UseLetters();
    DrawKeyLegend(SetupLegendColumn, menutext::SetupLegend, menutext::SetupLegendNames);
    PrintAt(console_, SetupSeparatorRow, MainBoxColumn, Separator(MainBoxWidth));
    for (int row = 0; row < SetupRows; ++row)
        PrintAt(console_, SetupList.firstRow + row, SetupList.column, SetupRowText(row));
}

// Keys from the table; a press on a row's text (highlight), a release on a legend word,
// and the right button (Esc).
std::optional<Meaning<SetupAction>> KelpMenu::SetupMeaningOf(const InputEvent& input) const {
    // The empty optional gives a release on a row no action, where the menu screen passes Run: a
    // row changes by F1 or its legend word.
    if (const MouseHit* hit = std::get_if<MouseHit>(&input))
        return ClickMeaning(
            *hit, SetupList, SetupRows, [this](int row) { return SetupRowText(row); },
            std::optional<SetupAction>(), SetupWords);
    return Meaning<SetupAction>{ActionOfKey(SetupKeys, KeyOf(input))};
}

// Writes straight into menu_, so leaving with Esc keeps the changes.
void KelpMenu::ChangeSetupRow(int row) {
    switch (row) {
        case Pages:
            // Runs from 0 to 9 and back to 0. Titles and commands beyond lastPage stay in the
            // tables, hidden, and show again when the count grows.
            menu_.lastPage = menu_.lastPage == MenuDefinition::Pages - 1 ? 0 : menu_.lastPage + 1;
            // With page 5 current, the step from ten pages to one makes it page 0.
            if (menu_.page > menu_.lastPage) menu_.page = menu_.lastPage;
            break;
        case Background: menu_.background = (menu_.background + 1) % menucolour::Backgrounds; break;
        case Letters: menu_.letters = (menu_.letters + 1) % menucolour::Colours; break;
        case Highlights: menu_.highlights = (menu_.highlights + 1) % menucolour::Colours; break;
        case Title:
            // An emptied field gives an empty title, and ShowPage then prints none.
            menu_.menuTitle =
                PromptField(SetupList.firstRow + Title, SetupList.column, menutext::NewTitlePrompt,
                            menu_.menuTitle, SetupTitleWidth);
            break;
        default: break;
    }
}

}  // namespace kelp
