/*
 * Copies screen characters into a string by one running cell number, so a read carries on from a
 * row's end into the next row.
 */
#include "helpers/read_screen_text.h"

#include <algorithm>

namespace kelp {

void ReadScreenText(Screen& screen, std::string& text) {
    constexpr int Cells = Screen::Rows * Screen::Columns;
    int cell = screen.cursorRow() * Screen::Columns + screen.cursorColumn();
    for (char& c : text) {
        if (cell == Cells) break;  // the screen ends here; the rest of `text` stays
        c = static_cast<char>(screen.at(cell / Screen::Columns, cell % Screen::Columns).character);
        ++cell;
    }
    // After the screen's last cell the cursor stays on it.
    cell = std::min(cell, Cells - 1);
    screen.setCursor(cell / Screen::Columns, cell % Screen::Columns);
}

}  // namespace kelp
