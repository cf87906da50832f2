#include "shell/key_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace
}  // namespace kelp
