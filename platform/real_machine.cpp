/*
 * Reads the start settings, builds the machine from them and runs one program on it. The settings
 * are checked first, then the start directory if the program needs it, and the terminal is created
 * after both, so a refusal is printed before the screen is taken over. An exception from the
 * program becomes one line on standard error and exit code 1.
 */
#include "platform/real_machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "platform/setting_error.h"
#include "platform/terminal/curses_terminal.h"

namespace kelp {

namespace {

// The message of an error on one line, for the shell that started the program.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Unset and empty variables look the same to the callers.
std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::optional<StartSettings> ReadStartSettings(const char* program) {
    try {
        StartSettings settings{DosConfig::fromEnvironment()};
        const std::string mouse = Setting("KELP_MOUSE");
        if (mouse != "" && mouse != "0" && mouse != "1")
            throw SettingError("KELP_MOUSE", mouse, "0 turns the mouse off; 1 or empty keeps it");
        // Only "0", "1" and empty get this far, so anything but "0" leaves the mouse on.
        settings.mouse = mouse != "0";
        const std::string lines = Setting("KELP_LINES");
        if (lines == "single") {
            settings.lines = BoxLines::Single;
        } else if (lines == "ascii") {
            settings.lines = BoxLines::Ascii;
        } else if (!lines.empty()) {
            throw SettingError("KELP_LINES", lines, "single or ascii; empty for the box glyphs");
        }
        return settings;
    } catch (const SettingError& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.what());
        return std::nullopt;
    }
}

int RunOnRealMachine(const std::function<void(Machine&)>& program, StartIn start) {
    const std::optional<StartSettings> settings = ReadStartSettings(program_invocation_short_name);
    if (!settings) return SettingRefusedStatus;
    // Kept outside the try block because the message is printed after it: by then unwinding has
    // destroyed the terminal and the other locals.
    std::string failure;
    try {
        Dos dos(settings->drives);
        if (start == StartIn::ADriveDirectory) {
            if (const std::string refusal = dos.StartRefusal(program_invocation_short_name);
                !refusal.empty()) {
                std::fprintf(stderr, "%s\n", refusal.c_str());
                return 1;
            }
        }
        SystemClock clock;
        const bool mouse = settings->mouse;
        CursesTerminal terminal(mouse, settings->lines);
        HostPrinter printer(PrinterConfig::fromEnvironment(), dos.host());
        // Locals go in reverse order: the machine, which refers to all the others, first, then the
        // printer, which ends an open job, then the terminal. Declaring them in another order
        // would leave references to destroyed objects.
        Machine machine(terminal, clock, dos, mouse, &printer);
        program(machine);
        return 0;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    // The terminal has been restored by now: the message lands on the user's own screen.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, OneLine(failure).c_str());
    return 1;
}

}  // namespace kelp
