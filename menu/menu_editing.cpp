// Adding, modifying and deleting items on the current page, and the one-off command.
#include "menu/menu_program.h"

namespace kelp {

namespace {
constexpr int EditRow = 21;
constexpr int TitleWidth = 20;
constexpr int CommandWidth = 42;
constexpr std::size_t LongestPrompt = 49;  // leaves the F4 field at least 20 cells

std::string Padded(const std::string& text, int width) {
    std::string shown = text.substr(0, width);
    return shown + std::string(width - shown.size(), ' ');
}
}  // namespace

void KelpMenu::EditItem() {
    UseHighlights();
    PrintAt(23, 6, menutext::EditLegend);
    UseLetters();
    PrintAt(EditRow, 31, menutext::CommandLead + Padded(command(selected_), CommandWidth));
    for (;;) {
        title(selected_) = PromptField(EditRow, 6, menutext::TitlePrompt,
                                       title(selected_), TitleWidth);
        if (!title(selected_).empty()) break;
        console_.Beep();
    }
    PrintAt(EditRow, 11, Padded(title(selected_), TitleWidth));
    for (;;) {
        command(selected_) = PromptField(EditRow, 34, "", command(selected_), CommandWidth);
        if (!command(selected_).empty()) break;
        console_.Beep();
    }
    DrawLegend();
}

// A new item always goes after the last item of the page.
void KelpMenu::AddItem() {
    PrintAt(firstRow_ + selected_, textColumn_, RowText(selected_));
    selected_ = lastItem_ + 1;
    lastItem_ = selected_;
    EditItem();
}

void KelpMenu::DeleteItem() {
    for (int j = selected_; j <= lastItem_; ++j) {
        title(j) = title(j + 1);
        command(j) = command(j + 1);
        PrintAt(firstRow_ + j, 30, std::string(22, ' '));
    }
    if (selected_ == lastItem_ && selected_ > 0) --selected_;
    ShowPage();
}

// F4: a command typed at a prompt like the interpreter's, run as an item's command is.
void KelpMenu::DosCommand() {
    std::string prompt = homeDrive_ + "\\" + homeDirectory_ + ">";
    if (prompt.size() > LongestPrompt)
        prompt = "..." + prompt.substr(prompt.size() - (LongestPrompt - 3));
    const std::string line =
        PromptField(EditRow, 6, prompt, "", 69 - static_cast<int>(prompt.size()));
    const CommandParts typed = AnalyseCommand(line);
    if (HoldsCommand(typed)) EndRun(typed);
}

}  // namespace kelp
