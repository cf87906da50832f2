#include <gtest/gtest.h>

#include <vector>

#include "helpers/wait_input.h"
#include "tests/console/console_fixture.h"

namespace kelp {
namespace {

using WaitInputTest = ConsoleTest;

// Every event the script gives, in the order the wait returns them.
std::vector<InputEvent> AllInputs(Console& console, bool mouse, int* passes = nullptr) {
    std::vector<InputEvent> inputs;
    try {
        for (;;)
            inputs.push_back(WaitInput(console, mouse, [&] {
                if (passes != nullptr) ++*passes;
            }));
    } catch (const ScriptEnded&) {}
    return inputs;
}

TEST_F(WaitInputTest, GivesKeysAndMouseHitsInTheOrderTheyCame) {
    terminal.key("a").click(0, 5, 7).quickClick(1, 2, 3).key(keys::F1).release(2, 25, 80);
    const std::vector<InputEvent> expected = {
        InputEvent(std::string("a")),
        MouseHit{MouseButton::Left, true, 5, 7},
        MouseHit{MouseButton::Left, false, 5, 7},
        MouseHit{MouseButton::Right, true, 2, 3},
        MouseHit{MouseButton::Right, false, 2, 3},
        InputEvent(keys::F1),
        // A release whose press was not seen counts as both.
        MouseHit{MouseButton::Middle, true, 25, 80},
        MouseHit{MouseButton::Middle, false, 25, 80},
    };
    EXPECT_EQ(AllInputs(console, true), expected);
}

TEST_F(WaitInputTest, WithoutTheMouseOnlyKeysComeAndClicksStayWithTheDriver) {
    terminal.click(0, 1, 1).key("x");
    EXPECT_EQ(AllInputs(console, false), std::vector<InputEvent>{InputEvent(std::string("x"))});
    EXPECT_EQ(machine.mouse.pressInfo(0).count, 1);
}

TEST_F(WaitInputTest, RunsThePassActionOnEveryPassAndSleepsBetweenPasses) {
    terminal.key("a").key("b");
    int passes = 0;
    EXPECT_EQ(AllInputs(console, true, &passes).size(), 2u);
    // A pass before each key arrives, one that reads it, and the last that finds nothing.
    EXPECT_EQ(passes, 5);
    EXPECT_EQ(terminal.idles(), 3);
    EXPECT_EQ(KeyOf(InputEvent(MouseHit{MouseButton::Left, true, 1, 1})), "");
}

// A screen hides the pointer after each event; the next wait shows it again, also when a
// typed-ahead key comes at once.
TEST_F(WaitInputTest, ShowsThePointerOnEveryPassAlsoOneThatReadsAKey) {
    terminal.typeAhead({"a", "b", "c"});
    WaitInput(console, true);
    machine.mouse.hideCursor();
    for (int event = 0; event < 2; ++event) {
        WaitInput(console, true);
        EXPECT_EQ(machine.mouse.cursorLevel(), 0) << event;
        machine.mouse.hideCursor();
    }
}

}  // namespace
}  // namespace kelp
