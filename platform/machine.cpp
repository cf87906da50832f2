/*
 * Binds the devices together and leaves input and drawing to the terminal. poll passes it no
 * screen, refresh passes one with a zero wait, and idle may sleep.
 */
#include "platform/machine.h"

namespace kelp {

// noPrinter_ is declared ahead of printer, so it is already built when the reference binds to it.
Machine::Machine(Terminal& t, Clock& c, Dos& d, bool mouseAllowed, Printer* p)
    : noPrinter_(p != nullptr ? nullptr : std::make_unique<HostPrinter>(PrinterConfig{}, d.host())),
      terminal(t),
      clock(c),
      dos(d),
      printer(p != nullptr ? *p : *noPrinter_) {
    mouse.setAvailable(mouseAllowed && terminal.mouseAvailable());
}

void Machine::poll() { terminal.poll(keyboard, mouse); }

void Machine::idle() {
    // The loop takes one mouse event a pass: while the driver holds the next, no sleep.
    if (mouse.heldForAsker()) {
        refresh();
        return;
    }
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    // At 300 ms into a second this gives 700 ms; the 2 ms added below put the wake-up past the
    // boundary.
    const auto untilNextSecond = milliseconds(1000) - duration_cast<milliseconds>(now) % 1000;
    terminal.idle(screen, keyboard, mouse, untilNextSecond + milliseconds(2));
}

void Machine::refresh() { terminal.idle(screen, keyboard, mouse, std::chrono::milliseconds(0)); }

void Machine::beep() { terminal.beep(); }

}  // namespace kelp
