#pragma once
// Clears (0 lines) or scrolls a rectangle of the screen up or down; corners 0-based; the
// fill attribute is (background * 16 + foreground) formed in 8 bits. The cursor does not
// move.
#include "helpers/scroll_direction.h"
#include "platform/screen.h"

namespace kelp {

void ScrollWindow(Screen& screen, ScrollDirection direction, int lines, int top, int left,
                  int bottom, int right, int foreground, int background);

}  // namespace kelp
