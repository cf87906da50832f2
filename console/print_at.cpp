/*
 * Moves the cursor first, so a refused place prints nothing.
 */
#include "console/print_at.h"

namespace kelp {

void PrintAt(Console& console, int row, int column, const std::string& text) {
    console.SetCursor(row, column);
    console.PrintText(text);
}

}  // namespace kelp
