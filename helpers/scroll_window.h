#pragma once
// Clears (0 lines) or scrolls a rectangle of the screen up (function 6) or down
// (function 7); corners 0-based; the fill attribute is (background * 16 + foreground)
// formed in 8 bits. The cursor does not move.
#include "platform/screen.h"

namespace kelp {

void ScrollWindow(Screen& screen, int function, int lines, int top, int left, int bottom,
                  int right, int foreground, int background);

}  // namespace kelp
