/*
 * Draws a frame from its top line, then the two side characters of each row, then its bottom line,
 * moving the cursor before each piece.
 */
#include "helpers/draw_box.h"

#include <string>

namespace kelp {

namespace {
constexpr char TopLeft = '\xC9', TopRight = '\xBB', BottomLeft = '\xC8', BottomRight = '\xBC';
constexpr char Horizontal = '\xCD', Vertical = '\xBA';

void PrintAt(Console& console, int row, int column, const std::string& text) {
    console.SetCursor(row, column);
    console.PrintText(text);
}
}  // namespace

void DrawBox(Console& console, int row, int column, int width, int height) {
    const std::string line(static_cast<std::size_t>(width), Horizontal);
    PrintAt(console, row, column, TopLeft + line + TopRight);
    // With row 5 and height 3 the sides fill rows 6 to 9 and the bottom line lands on row 10.
    for (int r = row + 1; r <= row + height + 1; ++r) {
        PrintAt(console, r, column + width + 1, std::string(1, Vertical));
        PrintAt(console, r, column, std::string(1, Vertical));
    }
    PrintAt(console, row + height + 2, column, BottomLeft + line + BottomRight);
}

}  // namespace kelp
