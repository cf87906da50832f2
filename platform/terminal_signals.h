#pragma once
// The signals of a program that holds the terminal. Each signal whose default action ends
// the process must first give the user their terminal back, and then end the process as
// it would have.
#include <vector>

namespace kelp {

// Every signal whose default action ends the process (with or without a core dump).
const std::vector<int>& EndingSignals();

// Ends the process by `signal` with its default action, as if it had never been caught.
[[noreturn]] void DieBy(int signal);

// While alive, the signals that end the process, suspend (SIGTSTP), continue and resize
// are caught. Faults (SIGSEGV and the like) call `restoreAtCrash` at once and then take
// their default action; the others are noted and make descriptor() readable, so that the
// idle wait wakes, and the terminal takes them at its next poll. Signals ignored by
// whoever started the program stay ignored. The end of the program's parent comes as
// SIGHUP. One at a time.
class TerminalSignals {
public:
    explicit TerminalSignals(void (*restoreAtCrash)());
    ~TerminalSignals();  // the handlers that were there before come back
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    int descriptor() const;
    // Empties the descriptor; then take() tells which signals came.
    void drain();
    // Whether `signal` came since it was last taken.
    bool take(int signal);
    // A pending signal that ends the process, or 0.
    int takeEnding();
    // Whether the crash hook may still run (cleared while the terminal is given back).
    void armCrashHook(bool armed);
    // Stops the whole process group as SIGTSTP does, until it is continued; the continue
    // that ends this stop is taken with it.
    void stopUntilContinued();
};

}  // namespace kelp
