/*
 * Packs two colours into one attribute byte and hands the rectangle to the screen's own scroll.
 */
#include "helpers/scroll_window.h"

namespace kelp {

void ScrollWindow(Screen& screen, ScrollDirection direction, int lines, int top, int left,
                  int bottom, int right, int foreground, int background) {
    // Foreground 7 on background 1 gives 23.
    const auto attribute = static_cast<std::uint8_t>((background * 16 + foreground) & 0xFF);
    screen.scroll(static_cast<int>(direction), lines, top, left, bottom, right, attribute);
}

}  // namespace kelp
