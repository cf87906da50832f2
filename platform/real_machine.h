#pragma once
// Builds the real machine (curses terminal, system clock, drives from the environment),
// runs `program` on it and restores the terminal on every way out. Returns the exit code.
#include <functional>

#include "platform/machine.h"

namespace kelp {

// What a program needs of the directory it is started in: a program that writes into it
// (kelpmenu) says so in one line and does not start (exit code 1) when it lies outside
// every drive or is gone; the others start on the first drive then.
enum class StartIn { AnyDirectory, ADriveDirectory };

int RunOnRealMachine(const std::function<void(Machine&)>& program,
                     StartIn start = StartIn::AnyDirectory);

}  // namespace kelp
