// Where a click falls on a screen with a list and a legend, without a screen.
#include <gtest/gtest.h>

#include "menu/menu_input.h"

namespace kelp {
namespace {

using menulayout::ListPlace;

constexpr ListPlace Place{9, 31, 20};
// Both columns of a span belong to the word: column 14 still means Edit, column 15 nothing.
constexpr std::array<WordAction<MenuAction>, 2> Words = {{
    {{12, 14}, MenuAction::Edit},
    {{71, 74}, MenuAction::NextPage},
}};

// Holds three titles and checks no bounds, so the line count given to ClickMeaning must not exceed
// 3.
std::string Title(int line) {
    static const std::string titles[] = {"Backup", "Editor", "Games"};
    return titles[line];
}

TEST(ClickMeaningTest, MapsTheCellAndButtonToAnAction) {
    struct Case {
        const char* what;
        MouseHit hit;
        // MenuAction::None is a meaning too: a press on a list row but off its title yields it,
        // while a press above or below the list yields nullopt.
        std::optional<MenuAction> action;  // nullopt: the click means nothing
        int line;
    };
    const bool Press = true, Release = false;
    const MouseButton Left = MouseButton::Left, Right = MouseButton::Right;
    // Each hit is button, press flag, row, column. A title's own length sets its last cell:
    // "Games" on row 11 covers columns 31 to 35, so 36 is just past it.
    const Case cases[] = {
        {"press on a title", {Left, Press, 10, 31}, MenuAction::Choose, 1},
        {"press on a title's last cell", {Left, Press, 11, 35}, MenuAction::Choose, 2},
        {"press just past a title", {Left, Press, 11, 36}, MenuAction::None, 0},
        {"press left of the titles", {Left, Press, 9, 30}, MenuAction::None, 0},
        {"press on the row after the list", {Left, Press, 12, 31}, std::nullopt, 0},
        {"press above the list", {Left, Press, 8, 31}, std::nullopt, 0},
        {"release on a title", {Left, Release, 9, 36}, MenuAction::Run, 0},
        {"release beside a title", {Left, Release, 9, 37}, std::nullopt, 0},
        {"release on a legend word", {Left, Release, 23, 12}, MenuAction::Edit, 0},
        {"release on the word's last cell", {Left, Release, 23, 74}, MenuAction::NextPage, 0},
        {"release between words", {Left, Release, 23, 15}, std::nullopt, 0},
        {"press on a legend word", {Left, Press, 23, 12}, std::nullopt, 0},
        {"right release anywhere", {Right, Release, 10, 31}, MenuAction::Leave, 0},
        {"right press", {Right, Press, 10, 31}, std::nullopt, 0},
        {"middle release", {MouseButton::Middle, Release, 23, 12}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto meaning =
            ClickMeaning(c.hit, Place, 3, Title, std::optional(MenuAction::Run), Words);
        // An ASSERT, since a mismatch here would let the lines below read an empty optional; it
        // ends the test at the first such case.
        ASSERT_EQ(meaning.has_value(), c.action.has_value()) << c.what;
        if (!meaning) continue;
        EXPECT_EQ(meaning->action, *c.action) << c.what;
        EXPECT_EQ(meaning->line, c.line) << c.what;
    }
}

// A screen whose release on a row means nothing (set-up), and an empty list.
TEST(ClickMeaningTest, AReleaseOnARowMeansOnlyWhatTheScreenGives) {
    // This cell is the "B" of "Backup", where the table above, given Run, expects a release to
    // act.
    const MouseHit release{MouseButton::Left, false, 9, 31};
    EXPECT_FALSE(ClickMeaning(release, Place, 3, Title, std::optional<MenuAction>(), Words));
    const MouseHit press{MouseButton::Left, true, 9, 31};
    // With no lines, even row 9 lies past the end of the list.
    EXPECT_FALSE(ClickMeaning(press, Place, 0, Title, std::optional(MenuAction::Run), Words));
}

}  // namespace
}  // namespace kelp
