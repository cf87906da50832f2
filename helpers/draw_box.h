#pragma once
// A double-line box in the console's colours: rows `row` to row + height + 2 (1-based),
// columns `column` to column + width + 1, the inside left as it was. The cursor ends
// after the bottom line.
#include "console/console.h"

namespace kelp {

void DrawBox(Console& console, int row, int column, int width, int height);

}  // namespace kelp
