// The menu screen: frame, page of items, clock, and the loop that waits for a key or a
// click and does what it means; the clock, the wait and the prompt serve set-up too.
#include <cstdio>

#include "console/print_at.h"
#include "helpers/draw_box.h"
#include "helpers/edit_field.h"
#include "helpers/right_trimmed.h"
#include "helpers/scroll_window.h"
#include "menu/menu_program.h"

namespace kelp {

using namespace menulayout;

namespace {

constexpr std::array<KeyAction<MenuAction>, 13> MenuKeys = {{
    {&keys::Up, MenuAction::Up},
    {&keys::Down, MenuAction::Down},
    {&keys::Home, MenuAction::Home},
    {&keys::End, MenuAction::End},
    {&keys::Enter, MenuAction::Run},
    {&keys::PgUp, MenuAction::NextPage},
    {&keys::PgDn, MenuAction::PreviousPage},
    {&keys::F1, MenuAction::Edit},
    {&keys::F3, MenuAction::Add},
    {&keys::AltF2, MenuAction::Delete},
    {&keys::F5, MenuAction::Setup},
    {&keys::Esc, MenuAction::Leave},
    {&keys::F4, MenuAction::DosCommand},
}};

// The legend words that a left release stands for a key on.
constexpr std::array<WordAction<MenuAction>, 6> MenuWords = {{
    {ModWord, MenuAction::Edit},
    {DelWord, MenuAction::Delete},
    {AddWord, MenuAction::Add},
    {DosWord, MenuAction::DosCommand},
    {SetWord, MenuAction::Setup},
    {NextWord, MenuAction::NextPage},
}};

// Column of a centred title: 40 - length / 2, halves rounded to the even number.
constexpr int TitleColumn(int length) {
    int half = length / 2;
    if (length % 2 == 1 && half % 2 == 1) ++half;
    return ScreenMiddle - half;
}

// The longest menu title that, centred, leaves the clock and the date alone: a longer
// hand-edited one is shown cut.
constexpr int LongestShownTitle() {
    int length = DateColumn;
    while (TitleColumn(length) <= ClockLastColumn || TitleColumn(length) + length > DateColumn)
        --length;
    return length;
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// Whether a key is one that chooses an item by its first letter.
bool IsLetterKey(const std::string& key) {
    return key.size() == 1 && key[0] >= '!' && key[0] <= '}';
}

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

KelpMenu::KelpMenu(Machine& machine) : machine_(machine), console_(machine), files_(machine.dos) {}

void KelpMenu::UseLetters() { console_.SetColours(menu_.letters, menu_.background); }
void KelpMenu::UseHighlights() { console_.SetColours(menu_.highlights, menu_.background); }

void KelpMenu::StartUp() {
    console_.StartConsole();
    files_.CloseAllFiles();
    menu_.SetDefaults();
    mousePresent_ = machine_.mouse.reset();
    homeDrive_ = std::string(1, static_cast<char>('A' + machine_.dos.CurrentDrive())) + ":";
    homeDirectory_ = machine_.dos.CurrentDirectory(0);
    // pick.bat must bring the loop back here; a name that would break its line cannot.
    if (OneLine(homeDirectory_) != homeDirectory_)
        throw std::runtime_error(menutext::HomeNotInBatch);
}

void KelpMenu::DrawKeyLegend(int column, const std::string& legend,
                             const std::vector<menutext::LegendName>& names) {
    PrintAt(console_, LegendRow, column, legend);
    UseHighlights();
    for (const auto& name : names) PrintAt(console_, LegendRow, name.column, name.text);
    UseLetters();
}

void KelpMenu::DrawLegend() {
    DrawKeyLegend(MenuLegendColumn, menutext::MenuLegend, menutext::MenuLegendNames);
}

void KelpMenu::DrawFrame() {
    UseLetters();
    console_.ClearScreen();
    console_.SetCursor(MainBoxRow, MainBoxColumn, 0);
    DrawBox(console_, MainBoxRow, MainBoxColumn, MainBoxWidth, MainBoxHeight);
    DrawBox(console_, ItemBoxRow, ItemBoxColumn, ItemBoxWidth, ItemBoxHeight);
    PrintAt(console_, ItemSeparatorRow, ItemBoxColumn, Separator(ItemBoxWidth));
    DrawLegend();
    frameShown_ = true;
}

void KelpMenu::LoopEntry() {
    items_.SetHighlight(menu_.startItem);
    ShowPage();
}

void KelpMenu::ShowPage() {
    UseHighlights();
    const std::string shownTitle = menu_.menuTitle.substr(0, LongestShownTitle());
    if (!shownTitle.empty())
        PrintAt(console_, TitleRow, TitleColumn(static_cast<int>(shownTitle.size())), shownTitle);
    PrintAt(console_, PageLabelRow, PageLabelColumn,
            menutext::PageLabel + Console::NumberString(menu_.page) + " ");
    UseLetters();
    CompactPages();
    ClearWindow(ItemWindow);
    int count = 0;
    for (; count < ItemRows && !title(count).empty(); ++count)
        PrintAt(console_, ItemList.firstRow + count, ItemList.column, ItemText(count));
    items_.SetCount(count);
}

// An empty page gives way to the page after it, when that is one of the menu's pages
// and has items: the later pages, hidden ones too, move down by one and the menu has one
// page less.
void KelpMenu::CompactPages() {
    const int page = menu_.page;
    if (page >= menu_.lastPage || !menu_.titles[0][page].empty() ||
        menu_.titles[0][page + 1].empty())
        return;
    for (int p = page; p < MenuDefinition::Pages; ++p) {
        for (int item = 0; item < ItemRows; ++item) {
            const bool last = p + 1 == MenuDefinition::Pages;
            menu_.titles[item][p] = last ? std::string() : menu_.titles[item][p + 1];
            menu_.commands[item][p] = last ? std::string() : menu_.commands[item][p + 1];
        }
    }
    --menu_.lastPage;
}

void KelpMenu::ClearWindow(const Corners& window) {
    ScrollWindow(machine_.screen, ScrollDirection::Up, 0, window.top, window.left, window.bottom,
                 window.right, menu_.letters, menu_.background);
}

void KelpMenu::ShowClock(int clockColour) {
    console_.SetColours(menu_.background, menu_.background);
    console_.SetCursor(LegendRow, ParkedCursorColumn, 1);
    console_.SetCursor({}, {}, 0);
    const DateTime now = machine_.clock.now();
    UseHighlights();
    PrintAt(console_, ClockRow, DateColumn,
            " " + TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year) +
                " ");
    int hour = now.hour;
    const std::string& suffix = hour > 11 ? menutext::Afternoon : menutext::Morning;
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
    console_.SetColours(clockColour, menu_.background);
    PrintAt(console_, ClockRow, ClockColumn,
            Console::NumberString(hour) + ":" + TwoDigits(now.minute) + ":" +
                TwoDigits(now.second) + suffix + "  ");
    UseLetters();
}

std::string KelpMenu::PromptField(int row, int column, const std::string& prompt,
                                  const std::string& defaultText, int width) {
    UseLetters();
    const std::string shown = defaultText.substr(0, width);
    // The field is shown with the default and blanks, so that what Enter reads back is
    // exactly what the user sees.
    PrintAt(console_, row, column, prompt + shown + std::string(width - shown.size(), ' '));
    std::string field(width, ' ');
    console_.SetCursor(row, column + static_cast<int>(prompt.size()), 1);
    EditField(console_, static_cast<int>(shown.size()), field);
    console_.SetCursor({}, {}, 0);
    std::string result = RightTrimmed(field);
    // Enter on an unchanged field keeps the whole default, also one longer than the field
    // (a hand-edited menu.lst) or with trailing blanks; only an edited text is cut.
    if (!result.empty() && result == RightTrimmed(shown)) return defaultText;
    return result;
}

// The previous line in normal colours, then the highlight line blanked and reversed.
void KelpMenu::DrawHighlight(const ListWindow& list, const ListPlace& place,
                             const std::function<std::string(int)>& text) {
    PrintAt(console_, place.firstRow + list.PreviousLine(), place.column,
            text(list.PreviousLine()));
    const int row = place.firstRow + list.HighlightLine();
    PrintAt(console_, row, place.column, std::string(place.blankWidth, ' '));
    console_.SetColours(menu_.background, menu_.letters);
    PrintAt(console_, row, place.column, text(list.HighlightLine()));
    UseLetters();
}

std::string KelpMenu::ItemText(int index) const {
    return menu_.titles[index][menu_.page].substr(0, TitleWidth);
}

void KelpMenu::MenuLoop() {
    while (!ended_) {
        UseLetters();
        PrintAt(console_, MessageRow, MessageColumn, std::string(MessageWidth, ' '));
        DrawHighlight(items_, ItemList, [this](int line) { return ItemText(line); });
        Do(NextMeaning(menu_.highlights,
                       [this](const InputEvent& input) { return MenuMeaningOf(input); }));
    }
}

// Keys from the table, a first letter; a press on an item's title (highlight), a release
// on it (run), a release on a legend word, and the right button (Esc).
std::optional<Meaning<MenuAction>> KelpMenu::MenuMeaningOf(const InputEvent& input) const {
    if (const MouseHit* hit = std::get_if<MouseHit>(&input))
        return ClickMeaning(
            *hit, ItemList, items_.Count(), [this](int line) { return ItemText(line); },
            std::optional(MenuAction::Run), MenuWords);
    const std::string& key = KeyOf(input);
    if (IsLetterKey(key)) {
        for (int i = 0; i < items_.Count(); ++i)
            if (Folded(menu_.titles[i][menu_.page][0]) == Folded(key[0]))
                return Meaning<MenuAction>{MenuAction::ChooseAndRun, i};
    }
    return Meaning<MenuAction>{ActionOfKey(MenuKeys, key)};
}

void KelpMenu::Do(const Meaning<MenuAction>& meaning) {
    if (MoveList(items_, meaning)) return;
    switch (meaning.action) {
        case MenuAction::ChooseAndRun:
            items_.Choose(meaning.line);
            RunSelectedItem();
            break;
        case MenuAction::Run: RunSelectedItem(); break;
        case MenuAction::NextPage:
            items_.SetHighlight(0);
            menu_.page = menu_.page >= menu_.lastPage ? 0 : menu_.page + 1;
            ShowPage();
            break;
        case MenuAction::PreviousPage:
            items_.SetHighlight(0);
            menu_.page = menu_.page == 0 ? menu_.lastPage : menu_.page - 1;
            ShowPage();
            break;
        case MenuAction::Edit:
            if (!title(items_.HighlightIndex()).empty()) EditItem();
            break;
        case MenuAction::Add:
            if (items_.Count() < items_.Rows()) AddItem();
            break;
        case MenuAction::Delete: DeleteItem(); break;
        case MenuAction::Setup: SetupScreen(); break;
        case MenuAction::Leave: EndRun(LeaveLoopCommand()); break;
        case MenuAction::DosCommand: DosCommand(); break;
        default:  // the moves, and None
            break;
    }
}

// An empty command never leads to a run: the bell, and the menu stays.
void KelpMenu::RunSelectedItem() {
    const int item = items_.HighlightIndex();
    const CommandParts chosen = AnalyseCommand(command(item));
    if (!HoldsCommand(chosen)) {
        console_.Beep();
        return;
    }
    menu_.startItem = item;
    EndRun(chosen);
}

}  // namespace kelp
