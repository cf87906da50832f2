// menu.lst: line 1 holds six numbers read back by position, line 2 the menu title, then
// pairs of lines: an item record (item index, page index, title) and its command.
#include <algorithm>
#include <cctype>

#include "menu/menu_program.h"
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

int VisibleColour(int colour, int background, int fallback) {
    if (colour != background) return colour;
    return background == menucolour::White ? menucolour::Black : fallback;
}

void MenuDefinition::SetDefaults() {
    *this = MenuDefinition{};
    menuTitle = menutext::DefaultTitle;
    titles[0][0] = menutext::FileManagerTitle;
    commands[0][0] = menutext::FileManagerCommand;
    titles[1][0] = menutext::FinderTitle;
    commands[1][0] = menutext::FinderCommand;
}

// Pages beyond the page count are written too: lowering it in set-up hides pages, and
// raising it again brings them back.
std::string MenuFileText(const MenuDefinition& menu) {
    std::string text;
    auto line = [&text](const std::string& content) {
        text += OneLine(content) + menutext::LineEnd;
    };
    std::string numbers;
    for (int value :
         {menu.startItem, menu.page, menu.lastPage, menu.background, menu.letters, menu.highlights})
        numbers += NumberField(value);
    line(numbers);
    line(menu.menuTitle);
    for (int page = 0; page < MenuDefinition::Pages; ++page) {
        for (int item = 0; item < MenuDefinition::PageItems; ++item) {
            // A title of nothing but dropped characters would be read back as no item.
            if (OneLine(menu.titles[item][page]).empty()) continue;
            line(NumberField(item) + NumberField(page) + menu.titles[item][page]);
            line(menu.commands[item][page]);
        }
    }
    return text;
}

void KelpMenu::LoadMenuFile() {
    menu_.SetDefaults();
    const int file = files_.OpenFile(menutext::MenuFile, FileMode::Input);
    backUpMenu_ = true;  // until the whole file has been taken

    // Values of a hand-edited line 1 are brought into the ranges the screen and tables
    // take. A line without any number keeps the defaults, so that the menu is seen.
    const std::string header = files_.LineInput(file);
    const bool headerRead = header.find_first_of("0123456789") != std::string::npos;
    if (headerRead) {
        menu_.startItem = std::clamp(NumberAt(header, 0, 3), 0, 9);
        menu_.lastPage = std::clamp(NumberAt(header, 6, 3), 0, 9);
        menu_.page = std::clamp(NumberAt(header, 3, 3), 0, 9);
        if (menu_.page > menu_.lastPage) menu_.page = 0;
        menu_.background = std::clamp(NumberAt(header, 9, 3), 0, 7);
        // Letters in the background's colour would hide the items and the set-up rows,
        // highlights the title, clock, date, page label and legend keys.
        menu_.letters = VisibleColour(std::clamp(NumberAt(header, 12, 3), 0, 15), menu_.background,
                                      menucolour::White);
        menu_.highlights = VisibleColour(std::clamp(NumberAt(header, 15), 0, 15), menu_.background,
                                         menucolour::BrightWhite);
    }
    menu_.menuTitle = files_.LineInput(file);

    while (!files_.EndOfFile(file)) {
        const std::string record = files_.LineInput(file);
        if (record.size() < 6) Console::RaiseError(errnum::IllegalFunctionCall);
        const int item = NumberAt(record, 0, 2);
        const int page = NumberAt(record, 2, 4);
        // A record outside the tables is skipped, its command line with it.
        const bool stored = InTables(item) && InTables(page);
        if (stored) menu_.titles[item][page] = record.substr(6);
        std::string line = files_.LineInput(file);
        if (stored) menu_.commands[item][page] = std::move(line);
    }
    files_.CloseFile(file);
    if (!headerRead) Console::RaiseError(errnum::IllegalFunctionCall);
    backUpMenu_ = false;
}

void KelpMenu::SaveMenuFile() {
    std::uint8_t attribute = 0;
    if (backUpMenu_ && machine_.dos.GetAttributes(menutext::MenuFile, attribute) == 0)
        files_.WriteWholeFile(menutext::BackupFile, WholeFile(menutext::MenuFile));
    backUpMenu_ = false;
    files_.WriteWholeFile(menutext::MenuFile, MenuFileText(menu_));
}

// The bytes of a file as they are on the disk.
std::string KelpMenu::WholeFile(const std::string& path) {
    const int file = files_.OpenFile(path, FileMode::Random);
    std::string bytes =
        files_.ReadBytes(file, 0, static_cast<std::size_t>(files_.FileLength(file)));
    files_.CloseFile(file);
    return bytes;
}

}  // namespace kelp
