#pragma once
// A console on a scripted machine whose C: is a fresh temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/machine.h"
#include "platform/terminal/scripted_terminal.h"
#include "tests/support/temp_directory.h"

namespace kelp {

class ConsoleTest : public ::testing::Test {
protected:
    Screen& screen() { return machine.screen; }

    test::TemporaryDirectory directory{"kelp-console"};
    ScriptedTerminal terminal;
    FixedClock clock;
    Dos dos{DosConfig::parse("C=" + directory.path().string(), "1")};
    Machine machine{terminal, clock, dos};
    Console console{machine};
};

// The error number that `action` fails with, or 0 when it does not fail.
template <typename Action>
int errorOf(Action action) {
    try {
        action();
    } catch (const DosError& error) {
        return Console::ErrorNumber(error);
    }
    return 0;
}

}  // namespace kelp
