#include "shell/key_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/terminal_signals.h"

namespace kelp {

namespace {

constexpr int SequenceWaitMs = 30;  // the rest of a key's bytes comes this quickly
constexpr int Escape = 0x1b;

int ReadByte(int fd) {
    unsigned char c = 0;
    for (;;) {
        const ssize_t count = ::read(fd, &c, 1);
        if (count == 1) return c;
        if (count < 0 && errno == EINTR) continue;
        return EndOfInput;
    }
}

// The terminal in raw mode for the lifetime of the object. Signals that would end the
// process are held back and taken through a descriptor, so the terminal is restored
// before they act.
class RawTerminal {
public:
    RawTerminal(int fd, const termios& saved) : fd_(fd), saved_(saved) {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : EndingSignals()) sigaddset(&held, signal);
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

    // Waits until the terminal can be read; false when a signal that ends the process
    // came first, which then takes its course with the terminal restored.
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

// Reads the bytes that belong to the key that began with `first`: the rest of an escape
// sequence (ESC [ ... final, ESC O x, or ESC and one key) or of a UTF-8 character.
void DropRestOfKey(RawTerminal& raw, int fd, int first) {
    auto next = [&] { return raw.WaitReadable(SequenceWaitMs) ? ReadByte(fd) : EndOfInput; };
    if (first == Escape) {
        const int second = next();
        if (second == '[') {
            int c = 0;
            do c = next();
            while (c >= 0x20 && c < 0x40);  // parameters and intermediates, up to the final byte
        } else if (second == 'O') {
            next();
        }
    } else if (first >= 0xc0) {
        for (int count = first >= 0xf0 ? 3 : first >= 0xe0 ? 2 : 1; count > 0; --count)
            if (next() == EndOfInput) return;
    }
}

}  // namespace

int ReadOneKey(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return ReadByte(fd);
    RawTerminal raw(fd, saved);
    if (!raw.WaitReadable(-1)) return EndOfInput;
    const int key = ReadByte(fd);
    DropRestOfKey(raw, fd, key);
    return key;
}

}  // namespace kelp
