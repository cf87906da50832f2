#pragma once
// What shows the screen and feeds the keyboard and the mouse: curses on a real terminal,
// a script in tests.
#include <chrono>

namespace kelp {

class Screen;
class Keyboard;
class MouseDriver;

class Terminal {
public:
    virtual ~Terminal() = default;
    // Moves input that has already arrived into the keyboard and the mouse; never waits.
    virtual void poll(Keyboard& keyboard, MouseDriver& mouse) = 0;
    // Shows the screen, then sleeps until input arrives or `timeout` has passed, and
    // moves what arrived into the keyboard and the mouse. A timeout of 0 only shows the
    // screen and takes what has already arrived.
    virtual void idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
                      std::chrono::milliseconds timeout) = 0;
    virtual void beep() = 0;
    // Whether the terminal reports mouse events.
    virtual bool mouseAvailable() const = 0;
    // When the terminal is given back, its own screen is cleared as well: the PC had one
    // screen, so a command that a program ends to run starts on a cleared one.
    virtual void clearOnLeave() = 0;
};

}  // namespace kelp
