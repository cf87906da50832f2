// The shared tmux helper: what other end-to-end tests rely on once their program ended.
#include <gtest/gtest.h>

#include <signal.h>

#include "tests/support/tmux_session.h"

namespace kelp {
namespace {

using test::TmuxSession;

TEST(TmuxSessionHelper, AnEndedCommandLeavesItsStatusAndItsLastScreen) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    // The 40 lines end with a newline, so the cursor's empty row is the last of 25 and the 24 rows
    // above it hold 17 to 40.
    TmuxSession ended("seq 1 40; exit 3");
    ASSERT_TRUE(ended.waitForExit());
    EXPECT_EQ(ended.exitStatus(), 3);
    const std::vector<std::string> rows = ended.lines();
    EXPECT_EQ(rows[0], "17");
    EXPECT_EQ(rows[23], "40");
    EXPECT_EQ(rows[24], "");

    TmuxSession killed(std::vector<std::string>{"sleep", "100"});
    // Wait until the session's own process has become sleep; a signal sent sooner could hit
    // whatever runs before it.
    ASSERT_TRUE(killed.waitFor(
        [&](const std::string&) { return killed.processNamed("sleep") == killed.pid(); }));
    kill(killed.pid(), SIGTERM);
    ASSERT_TRUE(killed.waitForExit());
    EXPECT_EQ(killed.exitSignal(), SIGTERM);
    EXPECT_EQ(killed.exitStatus(), -1);
}

}  // namespace
}  // namespace kelp
