/*
 * Keeps SIGINT blocked while the interpreter works, so that a Ctrl-C stays pending, can be looked
 * at repeatedly and is used up only when taken.
 */
#include "shell/interrupt.h"

#include <ctime>

namespace kelp {

namespace {

sigset_t InterruptSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
    const sigset_t set = InterruptSet();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

bool InterruptPending() {
    sigset_t pending;
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1;
}

bool TakeInterrupt() {
    if (!InterruptPending()) return false;
    const sigset_t set = InterruptSet();
    // A zero timeout makes the call return at once instead of waiting.
    const timespec now{0, 0};
    return ::sigtimedwait(&set, nullptr, &now) == SIGINT;
}

}  // namespace kelp
