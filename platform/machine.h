#pragma once
// The PC a program is given: screen, keyboard, mouse, disk operating system, clock and
// printer, and the terminal that shows the screen and feeds the keyboard and the mouse.
#include <memory>

#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/terminal/terminal.h"

namespace kelp {

class Machine {
    std::unique_ptr<Printer> noPrinter_;  // stands in when none is given

public:
    // `mouseAllowed` is false when the user turned the mouse off (KELP_MOUSE=0). Without
    // a printer, every print is device timeout.
    Machine(Terminal& terminal, Clock& clock, Dos& dos, bool mouseAllowed = true,
            Printer* printer = nullptr);

    Terminal& terminal;
    Clock& clock;
    Dos& dos;
    Printer& printer;
    Screen screen;
    Keyboard keyboard;
    MouseDriver mouse;

    // Input already waiting goes into the keyboard and the mouse, without waiting.
    void poll();
    // The idle wait of a key loop that found nothing: draws the screen and sleeps until
    // input arrives or the clock's next second, when what the loop shows may change;
    // it does not sleep while the mouse driver holds an event for a loop that asks.
    void idle();
    // Draws the screen and takes what input has arrived, without waiting: for long work
    // that shows progress and watches for Esc.
    void refresh();
    void beep();
};

}  // namespace kelp
