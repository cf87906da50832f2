#include "platform/real_machine.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "platform/curses_terminal.h"

namespace kelp {

namespace {

// The message of an error on one line, for the shell that started the program.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool MouseAllowed() {
    const char* setting = std::getenv("KELP_MOUSE");
    return setting == nullptr || std::string(setting) != "0";
}

// KELP_LINES: "single" draws boxes with the terminal's line characters, "ascii" with
// '+', '-' and '|'; anything else with their own glyphs.
BoxLines BoxLinesWanted() {
    const char* setting = std::getenv("KELP_LINES");
    const std::string value = setting != nullptr ? setting : "";
    return value == "single" ? BoxLines::Single : value == "ascii" ? BoxLines::Ascii : BoxLines::Unicode;
}

}  // namespace

int RunOnRealMachine(const std::function<void(Machine&)>& program, StartIn start) {
    std::string failure;
    try {
        Dos dos(DosConfig::fromEnvironment());
        if (start == StartIn::ADriveDirectory) {
            if (const std::string refusal = dos.StartRefusal(program_invocation_short_name);
                !refusal.empty()) {
                std::cerr << refusal << std::endl;
                return 1;
            }
        }
        SystemClock clock;
        const bool mouse = MouseAllowed();
        CursesTerminal terminal(mouse, BoxLinesWanted());
        HostPrinter printer(PrinterConfig::fromEnvironment(), dos.host());
        Machine machine(terminal, clock, dos, mouse, &printer);
        program(machine);
        return 0;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    // The terminal has been restored by now: the message lands on the user's own screen.
    std::cerr << program_invocation_short_name << ": " << OneLine(failure) << std::endl;
    return 1;
}

}  // namespace kelp
