/*
 * Checks a scroll over a block of screen cells, and a mouse press count that is cleared by being
 * read.
 */
#include <gtest/gtest.h>

#include "platform/mouse_driver.h"
#include "platform/screen.h"

namespace kelp {
namespace {

TEST(Screen, ScrollDownMovesRowsAndBlanksOnlyTheTopRow) {
    Screen screen;
    for (int r = 0; r < 10; ++r) screen.put(r, 0, static_cast<std::uint8_t>('0' + r), 0x07);
    screen.scroll(7, 1, 0, 0, 9, 3, 0x1E);
    EXPECT_EQ(screen.at(0, 0), (Cell{' ', 0x1E}));
    for (int r = 1; r < 10; ++r) EXPECT_EQ(screen.at(r, 0).character, '0' + r - 1);
}

TEST(MouseDriver, ReadingACountClearsItAndKeepsThePositionOfTheLastOne) {
    MouseDriver mouse;
    mouse.setAvailable(true);
    mouse.press(0, 13, 40);
    mouse.press(0, 2, 3);
    auto info = mouse.pressInfo(0);
    EXPECT_EQ(info.count, 2);
    // The last press, at 2, 3, gives x = (3 - 1) * 8 = 16 and y = (2 - 1) * 8 = 8.
    EXPECT_EQ(info.x, 16);
    EXPECT_EQ(info.y, 8);
    EXPECT_EQ(mouse.pressInfo(0).count, 0);
}

}  // namespace
}  // namespace kelp
