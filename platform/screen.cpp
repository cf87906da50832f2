/*
 * Moves the cursor, writes at it, scrolls rectangles and reads text back, all on one array of
 * cells. setCursor and scroll clamp their positions; writeCharacter indexes without a check and
 * relies on that clamping, and text relies on its caller for a valid row and start column.
 */
#include "platform/screen.h"

#include <algorithm>

namespace kelp {

void Screen::setCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 0, Rows - 1);
    cursorColumn_ = std::clamp(column, 0, Columns - 1);
}

void Screen::writeCharacter(std::uint8_t character) {
    cells_[cursorRow_][cursorColumn_].character = character;
    if (cursorColumn_ < Columns - 1) {
        ++cursorColumn_;
    } else if (cursorRow_ < Rows - 1) {
        cursorColumn_ = 0;
        ++cursorRow_;
    }
}

void Screen::scroll(int function, int lines, int top, int left, int bottom, int right,
                    std::uint8_t attribute) {
    top = std::clamp(top, 0, Rows - 1);
    bottom = std::clamp(bottom, 0, Rows - 1);
    left = std::clamp(left, 0, Columns - 1);
    right = std::clamp(right, 0, Columns - 1);
    if (top > bottom || left > right) return;
    const int height = bottom - top + 1;
    // Rows 5 to 10 have height 6, so 0 or 9 lines both become 6: nothing is copied and all six
    // rows are blanked.
    if (lines <= 0 || lines >= height) lines = height;
    const Cell blank{' ', attribute};
    auto copyRow = [&](int to, int from) {
        std::copy(&cells_[from][left], &cells_[from][right] + 1, &cells_[to][left]);
    };
    auto blankRow = [&](int row) { std::fill(&cells_[row][left], &cells_[row][right] + 1, blank); };
    if (function == 7) {
        // Copies from the bottom up, so that no row is overwritten before it is read: with rows 0
        // to 4 and 1 line, 3 goes to 4, then 2 to 3.
        for (int row = bottom; row >= top + lines; --row) copyRow(row, row - lines);
        for (int row = top; row < top + lines; ++row) blankRow(row);
    } else {
        for (int row = top; row + lines <= bottom; ++row) copyRow(row, row + lines);
        for (int row = bottom - lines + 1; row <= bottom; ++row) blankRow(row);
    }
}

std::string Screen::text(int row, int column, int length) const {
    std::string out;
    for (int c = column; c < column + length && c < Columns; ++c)
        out += static_cast<char>(cells_[row][c].character);
    return out;
}

}  // namespace kelp
