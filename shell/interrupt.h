#pragma once
// Ctrl-C while the interpreter works itself (type, dir, a for loop, between two lines):
// SIGINT is held pending instead of ending the process, and the work looks at it, so that
// a batch job is asked whether to end, as when a program it runs is interrupted.
#include <signal.h>

namespace kelp {

// Holds SIGINT pending for the lifetime of the object. Programs started meanwhile get it
// back, as they get their signal mask cleared.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_{};
};

// Whether a Ctrl-C is waiting.
bool InterruptPending();
// Takes the Ctrl-C that is waiting; whether there was one.
bool TakeInterrupt();

}  // namespace kelp
