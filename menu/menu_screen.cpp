// The menu screen: frame, page of items, clock, mouse, and the loop that waits for a key
// or a click and dispatches it, in menu mode and in set-up mode.
#include <algorithm>
#include <cstdio>
#include <span>

#include "helpers/draw_box.h"
#include "helpers/edit_field.h"
#include "helpers/mouse_event.h"
#include "helpers/scroll_window.h"
#include "menu/menu_program.h"

namespace kelp {

namespace {

constexpr int ItemRows = 10;
constexpr int MessageRow = 21;
constexpr int LegendRow = 23;
constexpr int TitleWidth = 20;
constexpr int ClockLastColumn = 19;  // the clock of row 3 fills columns 6-19 (at 10-12 o'clock)
constexpr int DateColumn = 64;       // and the date columns 64-75

// Box characters of code page 437.
constexpr char Horizontal = '\xCD', TeeLeft = '\xCC', TeeRight = '\xB9';

// A word of the legend row that a mouse release turns into its key.
struct MouseWord {
    int first, last;
    const std::string& key;
};
const MouseWord MenuWords[] = {{12, 14, keys::F1}, {26, 28, keys::AltF2}, {36, 38, keys::F3},
                               {46, 48, keys::F4}, {56, 58, keys::F5},    {71, 74, keys::PgUp}};
const MouseWord SetupWords[] = {{12, 17, keys::F1}, {40, 45, keys::Down}, {71, 74, keys::Esc}};

// Column of a centred title: 40 - length / 2, halves rounded to the even number.
constexpr int TitleColumn(int length) {
    int half = length / 2;
    if (length % 2 == 1 && half % 2 == 1) ++half;
    return 40 - half;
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

std::string RightTrimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

KelpMenu::KelpMenu(Machine& machine) : machine_(machine), console_(machine), files_(machine.dos) {}

void KelpMenu::PrintAt(int row, int column, const std::string& text) {
    console_.SetCursor(row, column);
    console_.PrintText(text);
}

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
    if (OneLine(homeDirectory_) != homeDirectory_) throw std::runtime_error(menutext::HomeNotInBatch);
}

void KelpMenu::DrawKeyLegend(int column, const std::string& legend,
                             const std::vector<menutext::LegendName>& names) {
    PrintAt(LegendRow, column, legend);
    UseHighlights();
    for (const auto& name : names) PrintAt(LegendRow, name.column, name.text);
    UseLetters();
}

void KelpMenu::DrawLegend() { DrawKeyLegend(7, menutext::MenuLegend, menutext::MenuLegendNames); }

void KelpMenu::DrawFrame() {
    UseLetters();
    console_.ClearScreen();
    console_.SetCursor(2, 4, 0);
    DrawBox(console_, 2, 4, 72, 20);
    DrawBox(console_, 6, 29, 22, 11);
    PrintAt(8, 29, TeeLeft + std::string(22, Horizontal) + TeeRight);
    DrawLegend();
    frameShown_ = true;
}

void KelpMenu::LoopEntry() {
    firstRow_ = 9;
    selected_ = menu_.startItem;
    mode_ = Mode::Menu;
    previous_ = 0;
    ShowPage();
}

void KelpMenu::ShowPage() {
    UseHighlights();
    const std::string shownTitle = menu_.menuTitle.substr(0, LongestShownTitle());
    if (!shownTitle.empty())
        PrintAt(3, TitleColumn(static_cast<int>(shownTitle.size())), shownTitle);
    PrintAt(7, 37, menutext::PageLabel + Console::NumberString(menu_.page) + " ");
    UseLetters();
    CompactPages();
    ScrollWindow(machine_.screen, 6, 0, 8, 29, 17, 50, menu_.letters, menu_.background);
    lastItem_ = -1;
    for (int i = 0; i < ItemRows && !title(i).empty(); ++i) {
        PrintAt(firstRow_ + i, 31, RowText(i));
        lastItem_ = i;
    }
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

void KelpMenu::ShowClock() {
    console_.SetColours(menu_.background, menu_.background);
    console_.SetCursor(LegendRow, 77, 1);
    console_.SetCursor({}, {}, 0);
    const DateTime now = machine_.clock.now();
    UseHighlights();
    PrintAt(3, 64, " " + TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" +
                       std::to_string(now.year) + " ");
    int hour = now.hour;
    const std::string& suffix = hour > 11 ? menutext::Afternoon : menutext::Morning;
    if (hour > 12) hour -= 12;
    if (hour == 0) hour = 12;
    if (mode_ == Mode::Setup) UseLetters();
    PrintAt(3, 6, Console::NumberString(hour) + ":" + TwoDigits(now.minute) + ":" +
                      TwoDigits(now.second) + suffix + "  ");
    UseLetters();
}

void KelpMenu::PollMouse(std::string& pendingKey) {
    if (!mousePresent_) return;
    int column = 0;
    int row = 0;
    int event = 0;
    MouseEvent(machine_.mouse, column, row, event);
    const bool inList = row >= firstRow_ && row <= firstRow_ + lastItem_;
    const auto onText = [&] {
        const int length = static_cast<int>(RowText(row - firstRow_).size());
        return textColumn_ <= column && column < textColumn_ + length;
    };
    if (event == mouseevent::LeftPress && inList) {
        if (onText()) {
            previous_ = selected_;
            selected_ = row - firstRow_;
        }
        pendingKey = keys::Handled;
    } else if (event == mouseevent::LeftRelease) {
        if (mode_ == Mode::Menu && inList && onText()) pendingKey = keys::Enter;
        if (row == LegendRow) {
            const std::span<const MouseWord> words =
                mode_ == Mode::Menu ? std::span<const MouseWord>(MenuWords) : SetupWords;
            for (const MouseWord& word : words)
                if (column >= word.first && column <= word.last) pendingKey = word.key;
        }
    } else if (event == mouseevent::RightRelease) {
        pendingKey = keys::Esc;
    }
}

std::string KelpMenu::PromptField(int row, int column, const std::string& prompt,
                                  const std::string& defaultText, int width) {
    UseLetters();
    const std::string shown = defaultText.substr(0, width);
    // The field is shown with the default and blanks, so that what Enter reads back is
    // exactly what the user sees.
    PrintAt(row, column, prompt + shown + std::string(width - shown.size(), ' '));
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

std::string KelpMenu::WaitForInput() {
    for (;;) {
        std::string key = console_.ReadKey();
        ShowClock();
        PollMouse(key);
        if (!key.empty()) return key;
        machine_.idle();
    }
}

std::string KelpMenu::RowText(int index) const {
    if (mode_ == Mode::Setup) return SetupRowText(index);
    return menu_.titles[index][menu_.page].substr(0, TitleWidth);
}

void KelpMenu::MenuLoop() {
    while (!ended_) {
        UseLetters();
        if (mode_ == Mode::Menu) {
            textColumn_ = 31;
            blankWidth_ = 20;
            PrintAt(MessageRow, 6, std::string(71, ' '));
        } else {
            textColumn_ = 26;
        }
        PrintAt(firstRow_ + previous_, textColumn_, RowText(previous_));
        PrintAt(firstRow_ + selected_, textColumn_, std::string(blankWidth_, ' '));
        console_.SetColours(menu_.background, menu_.letters);
        PrintAt(firstRow_ + selected_, textColumn_, RowText(selected_));
        UseLetters();
        const std::string key = WaitForInput();
        if (mousePresent_) machine_.mouse.hideCursor();
        HandleKey(key);
    }
}

void KelpMenu::HandleKey(const std::string& key) {
    const int last = std::max(lastItem_, 0);  // an empty page keeps the highlight on row 0
    if (key == keys::Up || key == keys::Down || key == keys::Home || key == keys::End) {
        previous_ = selected_;
        if (key == keys::Up) selected_ = selected_ > 0 ? selected_ - 1 : last;
        if (key == keys::Down) selected_ = selected_ < lastItem_ ? selected_ + 1 : 0;
        if (key == keys::Home) selected_ = 0;
        if (key == keys::End) selected_ = last;
    } else if (mode_ == Mode::Setup) {
        if (key == keys::F1) ChangeSetupRow();
        if (key == keys::Esc) LeaveSetup();
    } else {
        HandleMenuKey(key);
    }
}

void KelpMenu::HandleMenuKey(std::string key) {
    if (key.size() == 1 && key[0] >= '!' && key[0] <= '}') {
        const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        for (int i = 0; i <= lastItem_; ++i) {
            if (fold(title(i)[0]) == fold(key[0])) {
                previous_ = selected_;
                selected_ = i;
                key = keys::Enter;
                break;
            }
        }
    }
    if (key == keys::Enter) {
        RunSelectedItem();
    } else if (key == keys::PgUp || key == keys::PgDn) {
        selected_ = 0;
        previous_ = 0;
        if (key == keys::PgUp)
            menu_.page = menu_.page >= menu_.lastPage ? 0 : menu_.page + 1;
        else
            menu_.page = menu_.page == 0 ? menu_.lastPage : menu_.page - 1;
        ShowPage();
    } else if (key == keys::F1) {
        if (!title(selected_).empty()) EditItem();
    } else if (key == keys::F3) {
        if (lastItem_ < 9) AddItem();
    } else if (key == keys::AltF2) {
        DeleteItem();
    } else if (key == keys::F5) {
        SetupScreen();
    } else if (key == keys::Esc) {
        EndRun(LeaveLoopCommand());
    } else if (key == keys::F4) {
        DosCommand();
    }
}

// An empty command never leads to a run: the bell, and the menu stays.
void KelpMenu::RunSelectedItem() {
    const CommandParts chosen = AnalyseCommand(command(selected_));
    if (!HoldsCommand(chosen)) {
        console_.Beep();
        return;
    }
    menu_.startItem = selected_;
    EndRun(chosen);
}

}  // namespace kelp
