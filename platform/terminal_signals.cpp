#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/disk/pending_file.h"

namespace kelp {

namespace {

// Signal handlers reach the one terminal that runs through these.
volatile std::sig_atomic_t pendingSignals[NSIG] = {};
volatile std::sig_atomic_t crashHookArmed = 0;
void (*crashHook)() = nullptr;
int signalPipe[2] = {-1, -1};

// Faults of the program itself: the terminal is given back in the handler, at once.
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Not ending, but the terminal's business.
constexpr int TerminalEvents[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct SavedAction {
    int signal;
    struct sigaction action;
};
std::vector<SavedAction> savedActions;

bool IsCrash(int signal) {
    const auto end = std::end(CrashSignals);
    return std::find(std::begin(CrashSignals), end, signal) != end;
}

extern "C" void OnDeferredSignal(int signal) {
    const int saved = errno;
    pendingSignals[signal] = 1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The last acts before the default action of a fault: remove what this process had half
// written, and give the user their terminal back.
extern "C" void OnCrashSignal(int signal) {
    RemoveOwnTemporaries();
    if (crashHookArmed) {
        crashHookArmed = 0;
        crashHook();
    }
    raise(signal);  // the handler was reset on entry: this is the default action
}

void SetHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;  // ignored by whoever started us: keep it so
    SetHandler(signal, handler, flags);
    savedActions.push_back({signal, old});
}

void CloseSignalPipe() {
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

}  // namespace

const std::vector<int>& EndingSignals() {
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1,
                                 SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF,
                                 SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};
        list.insert(list.end(), std::begin(CrashSignals), std::end(CrashSignals));
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) list.push_back(s);
        return list;
    }();
    return signals;
}

[[noreturn]] void DieBy(int signal) {
    RemoveOwnTemporaries();  // nothing half-written outlives the program
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

TerminalSignals::TerminalSignals(void (*restoreAtCrash)()) {
    if (signalPipe[0] >= 0) throw std::logic_error("a terminal is already running");
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot make a signal pipe: ") + std::strerror(errno));
    crashHook = restoreAtCrash;
    for (int s : EndingSignals())
        if (IsCrash(s))
            Install(s, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
        else
            Install(s, OnDeferredSignal, SA_RESTART);
    for (int s : TerminalEvents) Install(s, OnDeferredSignal, SA_RESTART);
    // The end of the parent (the interpreter that runs the program, killed) hangs the
    // program up as a lost terminal would; a parent gone before the request took, too.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) raise(SIGHUP);
}

TerminalSignals::~TerminalSignals() {
    crashHookArmed = 0;
    prctl(PR_SET_PDEATHSIG, 0);
    for (auto it = savedActions.rbegin(); it != savedActions.rend(); ++it)
        sigaction(it->signal, &it->action, nullptr);
    savedActions.clear();
    CloseSignalPipe();
}

int TerminalSignals::descriptor() const { return signalPipe[0]; }

void TerminalSignals::drain() {
    char bytes[64];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {}
}

bool TerminalSignals::take(int signal) {
    if (!pendingSignals[signal]) return false;
    pendingSignals[signal] = 0;
    return true;
}

int TerminalSignals::takeEnding() {
    for (int s : EndingSignals())
        if (take(s)) return s;
    return 0;
}

void TerminalSignals::armCrashHook(bool armed) { crashHookArmed = armed ? 1 : 0; }

void TerminalSignals::stopUntilContinued() {
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // The whole process group stops, as a shell's job does, so that parents waiting for
    // this program (a batch interpreter, a shell running it) give the terminal back too.
    kill(0, SIGTSTP);  // stops here until continued
    SetHandler(SIGTSTP, OnDeferredSignal, SA_RESTART);
    // This stop's own continue: the terminal comes back as it was left, and leaving the
    // full screen once more would move the shell's cursor.
    take(SIGCONT);
}

}  // namespace kelp
