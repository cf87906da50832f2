#include "shell/key_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace kelp {

namespace {

constexpr int SequenceWaitMs = 30;  // the rest of an escape sequence comes this quickly
constexpr std::array TerminatingSignals{SIGHUP, SIGTERM, SIGINT, SIGQUIT};

int ReadByte(int fd) {
    unsigned char c = 0;
    for (;;) {
        const ssize_t count = ::read(fd, &c, 1);
        if (count == 1) return c;
        if (count < 0 && errno == EINTR) continue;
        return EndOfInput;
    }
}

// The terminal in raw mode for the lifetime of the object. Terminating signals are held
// back and taken through a descriptor, so the terminal is restored before they act.
class RawTerminal {
public:
    RawTerminal(int fd, const termios& saved) : fd_(fd), saved_(saved) {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : TerminatingSignals) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &oldMask_);
        signals_ = ::signalfd(-1, &held, SFD_CLOEXEC);
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd_, TCSANOW, &raw);
    }
    ~RawTerminal() { Restore(); }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // Waits until the terminal can be read; false when a terminating signal came first,
    // which then takes its course with the terminal restored.
    bool WaitReadable(int timeoutMs) {
        std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{signals_, POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(fds.data(), signals_ >= 0 ? 2 : 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            if (fds[1].revents & POLLIN) {
                signalfd_siginfo info{};
                const bool got = ::read(signals_, &info, sizeof info) == sizeof info;
                Restore();
                if (got) ::raise(static_cast<int>(info.ssi_signo));
                return false;
            }
            return true;
        }
    }

private:
    void Restore() {
        if (restored_) return;
        restored_ = true;
        ::tcsetattr(fd_, TCSANOW, &saved_);
        if (signals_ >= 0) ::close(signals_);
        ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
    }

    int fd_;
    termios saved_;
    sigset_t oldMask_{};
    int signals_ = -1;
    bool restored_ = false;
};

}  // namespace

int ReadOneKey(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return ReadByte(fd);
    RawTerminal raw(fd, saved);
    if (!raw.WaitReadable(-1)) return EndOfInput;
    const int key = ReadByte(fd);
    if (key == 0x1b || key >= 0x80) {
        std::array<char, 32> rest{};
        if (raw.WaitReadable(SequenceWaitMs)) (void)!::read(fd, rest.data(), rest.size());
    }
    return key;
}

}  // namespace kelp
