#include "helpers/mouse_event.h"

namespace kelp {

void MouseEvent(MouseDriver& mouse, int& column, int& row, int& event) {
    mouse.showCursor();
    // The first button of the three with a count gives the event, at its last position.
    auto first = [&](auto info, int firstCode) {
        for (int button = 0; button < 3; ++button) {
            const MouseDriver::ButtonInfo found = (mouse.*info)(button);
            if (found.count == 0) continue;
            event = firstCode + button;
            column = found.x / 8 + 1;
            row = found.y / 8 + 1;
            return true;
        }
        return false;
    };
    if (!first(&MouseDriver::pressInfo, 1)) first(&MouseDriver::releaseInfo, 4);
}

}  // namespace kelp
