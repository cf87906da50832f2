/*
 * Counts presses and releases for each button until a program asks for them. press and release
 * fill the two tables, and pressInfo and releaseInfo hand out one entry and note that someone
 * asked. heldForAsker uses that note to tell the idle wait whether events are still to be fetched.
 */
#include "platform/mouse_driver.h"

#include <utility>

namespace kelp {

namespace {
MouseDriver::ButtonInfo take(std::array<MouseDriver::ButtonInfo, 3>& table, int button) {
    if (button < 0 || button > 2) return {};
    MouseDriver::ButtonInfo info = table[button];
    // The position stays, so asking again without a new event gives count 0 at the old place.
    table[button].count = 0;
    return info;
}

void record(std::array<MouseDriver::ButtonInfo, 3>& table, int button, int row, int column) {
    if (button < 0 || button > 2) return;
    auto& info = table[button];
    ++info.count;
    info.x = (column - 1) * 8;
    info.y = (row - 1) * 8;
}
}  // namespace

bool MouseDriver::reset() {
    presses_ = {};
    releases_ = {};
    shown_ = -1;
    return available_;
}

MouseDriver::ButtonInfo MouseDriver::pressInfo(int button) {
    asked_ = true;
    return take(presses_, button);
}

MouseDriver::ButtonInfo MouseDriver::releaseInfo(int button) {
    asked_ = true;
    return take(releases_, button);
}

bool MouseDriver::heldForAsker() {
    // The flag is cleared whatever the answer, so a loop must ask again before each idle wait.
    const bool asked = std::exchange(asked_, false);
    for (int button = 0; button < 3; ++button)
        if (presses_[button].count != 0 || releases_[button].count != 0) return asked;
    return false;
}

void MouseDriver::press(int button, int row, int column) {
    if (!available_ || button < 0 || button > 2) return;
    down_[button] = true;
    record(presses_, button, row, column);
}

void MouseDriver::release(int button, int row, int column) {
    if (!available_ || button < 0 || button > 2) return;
    if (!down_[button]) record(presses_, button, row, column);
    down_[button] = false;
    record(releases_, button, row, column);
}

}  // namespace kelp
