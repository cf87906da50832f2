#pragma once
// Builds the real machine (curses terminal, system clock, drives from the environment),
// runs `program` on it and restores the terminal on every way out. Returns the exit code.
#include <functional>

#include "platform/machine.h"

namespace kelp {

int RunOnRealMachine(const std::function<void(Machine&)>& program);

}  // namespace kelp
