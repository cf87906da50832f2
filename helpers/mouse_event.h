#pragma once
// One mouse event without waiting: presses before releases, buttons left, right, middle.
// Event 1-3 pressed, 4-6 released (left, right, middle), with the 1-based text column
// and row; nothing happened: `event` keeps its entry value, column and row untouched.
#include "platform/mouse_driver.h"

namespace kelp {

namespace mouseevent {
constexpr int LeftPress = 1, RightPress = 2, MiddlePress = 3;
constexpr int LeftRelease = 4, RightRelease = 5, MiddleRelease = 6;
}  // namespace mouseevent

void MouseEvent(MouseDriver& mouse, int& column, int& row, int& event);

}  // namespace kelp
