// A copy cut off by a signal or kill -9 in a child process leaves nothing in the
// destination, once a new run has copied there: unnamed files vanish by themselves, the
// temporaries of a file system without them go at every signal the program catches, and
// what kill -9 left is swept by the next copy into that directory.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "disk_fixture.h"
#include "helpers/copy_one_file.h"
#include "platform/terminal_signals.h"
#include "tests/support/no_unnamed_files.h"

namespace kelp {
namespace {

using test::NoUnnamedFiles;

std::map<std::string, std::string> Tree(const fs::path& directory) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::directory_iterator(directory))
        tree[e.path().filename()] = Contents(e.path());
    return tree;
}

void NoTerminal() {}

struct CutOff {
    int signal;
    bool unnamed;  // the file system has unnamed files
};
void PrintTo(const CutOff& c, std::ostream* out) {
    *out << sigabbrev_np(c.signal) << (c.unnamed ? " unnamed" : " named");
}

class CutOffCopy : public DiskTest, public ::testing::WithParamInterface<CutOff> {
protected:
    // In a child, copies BIG.DAT to D:\OLD.DAT and, halfway, tells the parent through
    // `ready` and then takes signals as the terminal does between keys.
    [[noreturn]] void CopyInChild(HostCalls* host, int ready) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT and SIGSEGV dump none
        TerminalSignals signals(NoTerminal);
        Dos& d = Mount({{'D', (base / "d").string()}}, host);
        CopyState state;
        std::string buffer(16384, ' ');
        int result = 0;
        CopyOneFile(d, state, "C:\\BIG.DAT", "D:\\OLD.DAT", buffer, result,
                    [&](std::uint64_t done, std::uint64_t) {
                        if (done == 0) return true;
                        const char byte = 1;
                        if (write(ready, &byte, 1) != 1) _exit(3);
                        for (;;) {
                            pollfd wake{signals.descriptor(), POLLIN, 0};
                            const int woken = ::poll(&wake, 1, 10000);
                            if (woken == 0 || (woken < 0 && errno != EINTR)) _exit(4);
                            signals.drain();
                            if (const int ending = signals.takeEnding()) DieBy(ending);
                        }
                    });
        _exit(5);
    }
};

TEST_P(CutOffCopy, LeavesTheDestinationAsItWas) {
    const CutOff& c = GetParam();
    MakeFile("BIG.DAT", std::string(3 << 20, 'n'));
    MakeFile("NEW.DAT", "new");
    fs::create_directories(base / "d");
    test::WriteHostFile(base / "d" / "OLD.DAT", "old");
    const auto before = Tree(base / "d");
    NoUnnamedFiles named;
    HostCalls* host = c.unnamed ? nullptr : &named;

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) CopyInChild(host, ready[1]);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child never got halfway";
    close(ready[0]);
    // The copy is under way: a temporary beside the destination only without unnamed files.
    EXPECT_EQ(Tree(base / "d").size(), before.size() + (c.unnamed ? 0 : 1));
    kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    // Only what kill -9 left on a file system without unnamed files is still there.
    const bool left = c.signal == SIGKILL && !c.unnamed;
    EXPECT_EQ(Tree(base / "d").size(), before.size() + (left ? 1 : 0));

    // A new run into that directory leaves it as it was, with its own copy added.
    Dos& d = Mount({{'D', (base / "d").string()}}, host);
    CopyState state;
    std::string buffer(16384, ' ');
    int result = -2;
    CopyOneFile(d, state, "C:\\NEW.DAT", "D:\\NEW.DAT", buffer, result);
    EXPECT_EQ(result, copycode::Copied);
    auto expected = before;
    expected["NEW.DAT"] = "new";
    EXPECT_EQ(Tree(base / "d"), expected);
}

INSTANTIATE_TEST_SUITE_P(Signals, CutOffCopy,
                         ::testing::Values(CutOff{SIGTERM, true}, CutOff{SIGKILL, true},
                                           CutOff{SIGTERM, false}, CutOff{SIGHUP, false},
                                           CutOff{SIGINT, false}, CutOff{SIGQUIT, false},
                                           CutOff{SIGSEGV, false}, CutOff{SIGKILL, false}),
                         [](const ::testing::TestParamInfo<CutOff>& param) {
                             return std::string(sigabbrev_np(param.param.signal)) +
                                    (param.param.unnamed ? "_unnamed" : "_named");
                         });

}  // namespace
}  // namespace kelp
