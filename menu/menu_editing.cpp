// Adding, modifying and deleting items on the current page, and the one-off command.
#include "console/print_at.h"
#include "menu/menu_program.h"

namespace kelp {

using namespace menulayout;

namespace {
// The cut comes first: a text longer than the width would otherwise make the unsigned fill count
// wrap round to a huge number.
std::string Padded(const std::string& text, int width) {
    std::string shown = text.substr(0, width);
    return shown + std::string(width - shown.size(), ' ');
}
}  // namespace

// Stores each answer straight into the highlighted item and asks again while it is empty:
// MenuFileText would leave out an item without a title, and its command with it.
void KelpMenu::EditItem() {
    const int item = items_.HighlightIndex();
    UseHighlights();
    PrintAt(console_, LegendRow, EditLegendColumn, menutext::EditLegend);
    UseLetters();
    PrintAt(console_, MessageRow, CommandLeadColumn,
            menutext::CommandLead + Padded(command(item), CommandWidth));
    for (;;) {
        title(item) =
            PromptField(MessageRow, MessageColumn, menutext::TitlePrompt, title(item), TitleWidth);
        if (!title(item).empty()) break;
        console_.Beep();
    }
    PrintAt(console_, MessageRow, EditedTitleColumn, Padded(title(item), TitleWidth));
    for (;;) {
        command(item) = PromptField(MessageRow, CommandColumn, "", command(item), CommandWidth);
        if (!command(item).empty()) break;
        console_.Beep();
    }
    DrawLegend();
}

// A new item always goes after the last item of the page.
void KelpMenu::AddItem() {
    const int line = items_.HighlightLine();
    PrintAt(console_, ItemList.firstRow + line, ItemList.column, ItemText(line));
    items_.SetCount(items_.Count() + 1);
    items_.SetHighlight(items_.Count() - 1);
    EditItem();
}

void KelpMenu::DeleteItem() {
    const int selected = items_.HighlightIndex();
    // With four items and item 1 selected, items 2 and 3 move to 1 and 2, and slot 3 takes what
    // lies after it.
    for (int j = selected; j < items_.Count(); ++j) {
        title(j) = title(j + 1);
        command(j) = command(j + 1);
        PrintAt(console_, ItemList.firstRow + j, ItemBlankColumn, std::string(ItemBlankWidth, ' '));
    }
    // The count has not been lowered above, so deleting item 3 of four still matches here and puts
    // the highlight on 2.
    if (selected == items_.Count() - 1 && selected > 0) items_.SetHighlight(selected - 1);
    ShowPage();
}

// F4: a command typed at a prompt like the interpreter's, run as an item's command is.
void KelpMenu::DosCommand() {
    std::string prompt = homeDrive_ + "\\" + homeDirectory_ + ">";
    // A prompt of 60 characters keeps its last 46 after the dots, 49 in all, which leaves 20 cells
    // for the field.
    if (prompt.size() > LongestDosPrompt)
        prompt = "..." + prompt.substr(prompt.size() - (LongestDosPrompt - 3));
    const std::string line = PromptField(MessageRow, MessageColumn, prompt, "",
                                         DosLineWidth - static_cast<int>(prompt.size()));
    const CommandParts typed = AnalyseCommand(line);
    // Blanks alone, or a lone slash, which AnalyseCommand takes off, run nothing.
    if (HoldsCommand(typed)) EndRun(typed);
}

}  // namespace kelp
