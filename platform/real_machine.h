#pragma once
// Builds the real machine (curses terminal, system clock, drives from the environment),
// runs `program` on it and restores the terminal on every way out. Returns the exit code.
#include <functional>
#include <optional>

#include "platform/disk/dos.h"
#include "platform/machine.h"
#include "platform/terminal/curses_terminal.h"

namespace kelp {

// What a program needs of the directory it is started in: a program that writes into it
// (kelpmenu) says so in one line and does not start (exit code 1) when it lies outside
// every drive or is gone; the others start on the first drive then.
enum class StartIn { AnyDirectory, ADriveDirectory };

// The settings read at start: KELP_DRIVES, KELP_FLOPPIES, KELP_MOUSE and KELP_LINES.
struct StartSettings {
    DosConfig drives;
    bool mouse = true;                   // KELP_MOUSE: unset, empty or 1; 0 turns reporting off
    BoxLines lines = BoxLines::Unicode;  // KELP_LINES: unset or empty, single, ascii
};

// Reads the settings; a value that cannot be read is told on one line of standard error
// ("kelpmenu: KELP_DRIVES: cannot read ...") and gives nothing: the caller ends with
// SettingRefusedStatus before it touches the terminal or writes anything.
std::optional<StartSettings> ReadStartSettings(const char* program);

int RunOnRealMachine(const std::function<void(Machine&)>& program,
                     StartIn start = StartIn::AnyDirectory);

}  // namespace kelp
