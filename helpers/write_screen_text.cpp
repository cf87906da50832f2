/*
 * Counts cells in one running index from the cursor, so that text wraps by division and remainder
 * alone and whatever lies past the last cell is dropped.
 */
#include "helpers/write_screen_text.h"

namespace kelp {

void WriteScreenText(Screen& screen, const std::string& text, int foreground, int background) {
    const auto attribute = static_cast<std::uint8_t>((background * 16 + foreground) & 0xFF);
    int cell = screen.cursorRow() * Screen::Columns + screen.cursorColumn();
    for (char c : text) {
        if (cell >= Screen::Rows * Screen::Columns) break;  // the screen ends here
        screen.put(cell / Screen::Columns, cell % Screen::Columns, static_cast<std::uint8_t>(c),
                   attribute);
        ++cell;
    }
}

}  // namespace kelp
