// menu.lst: line 1 holds six numbers read back by position, line 2 the menu title, then
// pairs of lines: an item record (item index, page index, title) and its command.
#include <algorithm>
#include <cctype>

#include "menu/kelp_menu.h"
#include "menu/menu_texts.h"

namespace kelp {

namespace {

// The decimal number at the start of a slice of `text`, leading blanks skipped; 0 when
// the slice holds none. Saturates instead of overflowing.
int NumberAt(const std::string& text, std::size_t start, std::size_t length = std::string::npos) {
    const std::string slice = start < text.size() ? text.substr(start, length) : std::string();
    std::size_t i = slice.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    int sign = 1;
    if (slice[i] == '-' || slice[i] == '+') {
        if (slice[i] == '-') sign = -1;
        ++i;
    }
    long value = 0;
    for (; i < slice.size() && std::isdigit(static_cast<unsigned char>(slice[i])); ++i)
        value = std::min(value * 10 + (slice[i] - '0'), 99999L);
    return static_cast<int>(sign * value);
}

bool InTables(int index) { return index >= 0 && index < MenuDefinition::TableSize; }

std::string NumberField(int value) { return Console::NumberString(value) + " "; }

}  // namespace

void MenuDefinition::SetDefaults() {
    *this = MenuDefinition{};
    menuTitle = menutext::DefaultTitle;
    titles[0][0] = menutext::FileManagerTitle;
    commands[0][0] = menutext::FileManagerCommand;
    titles[1][0] = menutext::FinderTitle;
    commands[1][0] = menutext::FinderCommand;
}

std::string MenuFileText(const MenuDefinition& menu) {
    std::string text;
    for (int value : {menu.startItem, menu.page, menu.lastPage, menu.background, menu.letters,
                      menu.highlights})
        text += NumberField(value);
    text += menutext::LineEnd + menu.menuTitle + menutext::LineEnd;
    for (int page = 0; page <= menu.lastPage; ++page) {
        for (int item = 0; item < 10; ++item) {
            if (menu.titles[item][page].empty()) continue;
            text += NumberField(item) + NumberField(page) + menu.titles[item][page] +
                    menutext::LineEnd + menu.commands[item][page] + menutext::LineEnd;
        }
    }
    return text;
}

void KelpMenu::LoadMenuFile() {
    menu_.SetDefaults();
    const int file = files_.OpenFile(menutext::MenuFile, FileMode::Input);

    // Values of a hand-edited line 1 are brought into the ranges the screen and tables take.
    const std::string header = files_.LineInput(file);
    menu_.startItem = std::clamp(NumberAt(header, 0, 3), 0, 9);
    menu_.page = std::clamp(NumberAt(header, 3, 3), 0, 9);
    menu_.lastPage = std::clamp(NumberAt(header, 6, 3), 0, 9);
    menu_.background = std::clamp(NumberAt(header, 9, 3), 0, 7);
    menu_.letters = std::clamp(NumberAt(header, 12, 3), 0, 15);
    menu_.highlights = std::clamp(NumberAt(header, 15), 0, 15);
    menu_.menuTitle = files_.LineInput(file);

    while (!files_.EndOfFile(file)) {
        const std::string record = files_.LineInput(file);
        if (record.size() < 6) Console::RaiseError(5);
        const int item = NumberAt(record, 0, 2);
        const int page = NumberAt(record, 2, 4);
        // A record outside the tables is skipped, its command line with it.
        const bool stored = InTables(item) && InTables(page);
        if (stored) menu_.titles[item][page] = record.substr(6);
        std::string line = files_.LineInput(file);
        if (stored) menu_.commands[item][page] = std::move(line);
    }
    files_.CloseFile(file);
}

void KelpMenu::SaveMenuFile() { files_.WriteWholeFile(menutext::MenuFile, MenuFileText(menu_)); }

}  // namespace kelp
