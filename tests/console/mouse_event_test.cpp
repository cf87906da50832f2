/*
 * Feeds button presses and releases into a MouseDriver and checks the event code and cell that
 * MouseEvent hands back. The order cases feed everything first and then drain the driver call by
 * call, so the expected lists show the helper's priority, not the order of arrival. Codes 1 to 3
 * are presses of buttons 0 to 2, and 4 to 6 are their releases. Two further tests cover pixel
 * positions and the pointer level.
 */
#include <gtest/gtest.h>

#include <vector>

#include "helpers/mouse_event.h"

namespace kelp {
namespace {

struct Feed {
    bool press;
    int button, row, column;
};

// Column comes before row here, while Feed has row first: the feed {true, 0, 13, 40} is expected
// back as {1, 40, 13}.
struct Found {
    int event, column, row;
    bool operator==(const Found&) const = default;
};

struct OrderCase {
    const char* name;
    std::vector<Feed> feeds;
    std::vector<Found> events;  // one call each, then a call that finds nothing
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class MouseEventOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(MouseEventOrder, ReportsOneEventACallPressesFirst) {
    const OrderCase& c = GetParam();
    MouseDriver mouse;
    mouse.setAvailable(true);
    for (const Feed& f : c.feeds) {
        if (f.press)
            mouse.press(f.button, f.row, f.column);
        else
            mouse.release(f.button, f.row, f.column);
    }
    std::vector<Found> found;
    for (;;) {
        // No expected event has these values. An event still at -1 means the call found nothing,
        // and column and row must then be untouched too.
        int column = -7, row = -8, event = -1;
        MouseEvent(mouse, column, row, event);
        if (event == -1) {
            EXPECT_EQ(column, -7);
            EXPECT_EQ(row, -8);
            break;
        }
        found.push_back({event, column, row});
        // There are six codes and no case expects one twice, so a seventh event ends the test
        // instead of letting it loop for ever.
        ASSERT_LE(found.size(), 6u);
    }
    EXPECT_EQ(found, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    MouseEvent, MouseEventOrder,
    ::testing::Values(
        OrderCase{"NothingKeepsTheEntryValues", {}, {}},
        OrderCase{"LeftPressGivesItsCell", {{true, 0, 13, 40}}, {{1, 40, 13}}},
        OrderCase{"LeftThenRightPress", {{true, 1, 2, 2}, {true, 0, 1, 1}}, {{1, 1, 1}, {2, 2, 2}}},
        OrderCase{"PressBeforeRelease",
                  {{false, 0, 3, 3}, {true, 1, 4, 4}},
                  {{1, 3, 3}, {2, 4, 4}, {4, 3, 3}}},
        // a fast click, which the terminal library reports as a release alone
        OrderCase{"ReleaseWithoutItsPressIsBoth", {{false, 0, 5, 6}}, {{1, 6, 5}, {4, 6, 5}}},
        OrderCase{"ReleaseAfterItsPressIsOnlyARelease",
                  {{true, 0, 1, 1}, {false, 0, 5, 6}},
                  {{1, 1, 1}, {4, 6, 5}}},
        OrderCase{
            "ClickIsPressThenRelease", {{true, 0, 5, 5}, {false, 0, 7, 9}}, {{1, 5, 5}, {4, 9, 7}}},
        OrderCase{
            "LastPositionOfSeveralPresses", {{true, 2, 1, 1}, {true, 2, 25, 80}}, {{3, 80, 25}}},
        OrderCase{"AllSixInOrder",
                  {{false, 2, 6, 6},
                   {false, 1, 5, 5},
                   {false, 0, 4, 4},
                   {true, 2, 3, 3},
                   {true, 1, 2, 2},
                   {true, 0, 1, 1}},
                  {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MouseEvent, PixelPositionsBecomeCells) {
    MouseDriver mouse;
    mouse.setAvailable(true);
    mouse.press(0, 13, 40);
    const auto info = mouse.pressInfo(0);
    // A cell is eight pixels wide and high, counted from zero: (40 - 1) * 8 = 312 and (13 - 1) * 8
    // = 96.
    ASSERT_EQ(info.x, 312);
    ASSERT_EQ(info.y, 96);
    mouse.press(0, 13, 40);
    int column = 0, row = 0, event = 0;
    MouseEvent(mouse, column, row, event);
    EXPECT_EQ(event, 1);
    EXPECT_EQ(column, 40);
    EXPECT_EQ(row, 13);
}

TEST(MouseEvent, ShowsThePointerAtEveryCallAndOneHideStillHidesIt) {
    MouseDriver mouse;
    mouse.setAvailable(true);
    mouse.reset();
    int column = 0, row = 0, event = 0;
    MouseEvent(mouse, column, row, event);
    EXPECT_EQ(mouse.cursorLevel(), 0);
    MouseEvent(mouse, column, row, event);
    EXPECT_EQ(mouse.cursorLevel(), 0);
    // Repeated shows must not add up: from level 1 a single hide would give 0, and the pointer
    // would stay visible.
    mouse.hideCursor();
    EXPECT_EQ(mouse.cursorLevel(), -1);
}

}  // namespace
}  // namespace kelp
