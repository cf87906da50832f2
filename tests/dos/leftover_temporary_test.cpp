// Whole-file writes (menu.lst, pick.bat) leave nothing behind: a write cut off by kill -9
// leaves no temporary file where the file system has unnamed ones, and where it has not,
// the next write removes what processes no longer running left. A file that is a link
// inside the drive is written at its target, and stays a link.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/disk/dos_files.h"
#include "platform/disk/dos_names.h"
#include "platform/dos_error.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/no_unnamed_files.h"

namespace kelp {
namespace {

using test::NoUnnamedFiles;

// Killed in the middle of writing a file's bytes.
template <typename Base>
class KilledWhileWriting : public Base {
public:
    ssize_t write(int, const void*, size_t) override {
        ::raise(SIGKILL);
        return -1;
    }
};

class WholeFileTest : public DosTest {
protected:
    // The names in the drive's root that begin with a dot.
    std::vector<std::string> Hidden() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root))
            if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes menu.lst in a child process through `host`, which kills it on its first write.
    void SaveKilled(HostCalls& host) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto dos = MakeDos("", &host);
            DosFiles files(*dos);
            files.WriteWholeFile("MENU.LST", "cut off");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
};

TEST_F(WholeFileTest, AWriteKilledMidwayLeavesNoTemporaryFile) {
    File("menu.lst", "old menu");
    KilledWhileWriting<RealHostCalls> host;
    SaveKilled(host);
    EXPECT_EQ(Contents(root / "menu.lst"), "old menu");
    EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

TEST_F(WholeFileTest, WithoutUnnamedFilesTheNextWriteRemovesWhatAKilledOneLeft) {
    File("menu.lst", "old menu");
    KilledWhileWriting<NoUnnamedFiles> killed;
    SaveKilled(killed);
    ASSERT_EQ(Hidden().size(), 1u);  // the cut-off write's temporary file
    // Those of a process still running (this one) and other names stay.
    const std::string mine = ".kelp-" + std::to_string(getpid()) + "-7.tmp";
    File(mine, "in use");
    File(".kelp-notes.tmp", "not ours");
    NoUnnamedFiles host;
    auto dos = MakeDos("", &host);
    DosFiles files(*dos);
    files.WriteWholeFile("MENU.LST", "new menu");
    EXPECT_EQ(Contents(root / "menu.lst"), "new menu");
    EXPECT_EQ(Hidden(), (std::vector<std::string>{".kelp-" + std::to_string(getpid()) + "-7.tmp",
                                                  ".kelp-notes.tmp"}));
}

TEST_F(WholeFileTest, TemporaryFilesLeftByAnEarlierRunOfTheSameNumberDoNotStopTheWrite) {
    // A container starts its programs under the same numbers every time.
    File("menu.lst", "old menu");
    const std::string pid = std::to_string(getpid());
    for (const char* n : {"1", "2", "3"}) File(".kelp-" + pid + "-" + n + ".tmp", "stale");
    NoUnnamedFiles named;
    for (HostCalls* host : {static_cast<HostCalls*>(nullptr), static_cast<HostCalls*>(&named)}) {
        auto dos = MakeDos("", host);
        DosFiles files(*dos);
        EXPECT_NO_THROW(files.WriteWholeFile("MENU.LST", "new menu"));
        EXPECT_EQ(Contents(root / "menu.lst"), "new menu");
        EXPECT_EQ(Contents(root / (".kelp-" + pid + "-1.tmp")), "stale");
    }
}

TEST_F(WholeFileTest, AFileThatIsALinkIsWrittenAtItsTargetAndStaysALink) {
    File("menus/main.lst", "old menu");
    chmod((root / "menus/main.lst").c_str(), 0640);
    fs::create_symlink("menus/main.lst", root / "menu.lst");
    fs::create_symlink(root / "menus" / "main.lst", root / "absolute.lst");
    fs::create_symlink("menu.lst", root / "chain.lst");
    NoUnnamedFiles named;
    for (HostCalls* host : {static_cast<HostCalls*>(nullptr), static_cast<HostCalls*>(&named)}) {
        auto dos = MakeDos("", host);
        DosFiles files(*dos);
        for (const char* link : {"menu.lst", "absolute.lst", "chain.lst"}) {
            files.WriteWholeFile(UpperName(link), std::string("new ") + link);
            EXPECT_TRUE(fs::is_symlink(root / link)) << link;
            EXPECT_EQ(Contents(root / "menus/main.lst"), std::string("new ") + link);
            EXPECT_EQ(fs::status(root / "menus/main.lst").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        EXPECT_EQ(Hidden(), std::vector<std::string>{});
    }
    // A link out of the drive is refused and what it points at is left alone.
    test::TemporaryDirectory outside{"kelp-outside"};
    WriteHostFile(outside.path() / "menu.lst", "theirs");
    fs::create_symlink(outside.path() / "menu.lst", root / "out.lst");
    auto dos = MakeDos();
    DosFiles files(*dos);
    try {
        files.WriteWholeFile("OUT.LST", "mine");
        ADD_FAILURE() << "written through a link out of the drive";
    } catch (const DosError& e) {
        EXPECT_EQ(e.number(), 75);
    }
    EXPECT_EQ(Contents(outside.path() / "menu.lst"), "theirs");
}

}  // namespace
}  // namespace kelp
