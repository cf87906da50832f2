#include "helpers/scroll_window.h"

namespace kelp {

void ScrollWindow(Screen& screen, int function, int lines, int top, int left, int bottom,
                  int right, int foreground, int background) {
    const auto attribute = static_cast<std::uint8_t>((background * 16 + foreground) & 0xFF);
    screen.scroll(function, lines, top, left, bottom, right, attribute);
}

}  // namespace kelp
