#include "shell/key_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kelp {
namespace {

TEST(KeyInput, ReadsOneKeyFromATerminalWithoutEchoAndRestoresIt) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(slave, &before), 0);

    // Typed once the terminal is raw: an arrow key's escape sequence is one key, and the
    // key after it the next one.
    std::thread typist([&] {
        termios now{};
        while (::tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO)) ::usleep(1000);
        EXPECT_EQ(::write(master, "\x1b[1;5Aq\x03", 8), 8);
    });
    EXPECT_EQ(ReadOneKey(slave), 0x1b);
    typist.join();
    EXPECT_EQ(ReadOneKey(slave), 'q');
    EXPECT_EQ(ReadOneKey(slave), ControlCKey);  // raw: Ctrl-C is a key, not a signal

    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    // Nothing was echoed back to the terminal.
    char echoed[16];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    EXPECT_LT(::read(master, echoed, sizeof echoed), 1);
    ::close(slave);
    ::close(master);
}

// At a pause, any signal that ends the process gives the terminal its echo back first, and
// then ends it as the signal does.
TEST(KeyInput, ASignalThatEndsTheWaitGivesTheTerminalBack) {
    for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                       SIGXFSZ, SIGTERM, SIGHUP, SIGRTMIN + 1}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        int master = -1;
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            ReadOneKey(slave);
            ::_exit(0);
        }
        termios now{};
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO) &&
               std::chrono::steady_clock::now() < bound)
            ::usleep(1000);
        ASSERT_FALSE(now.c_lflag & ECHO) << "the wait never began";
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        ASSERT_EQ(::tcgetattr(slave, &now), 0);
        EXPECT_TRUE(now.c_lflag & ECHO);
        EXPECT_TRUE(now.c_lflag & ICANON);
        ::close(slave);
        ::close(master);
    }
}

}  // namespace
}  // namespace kelp
