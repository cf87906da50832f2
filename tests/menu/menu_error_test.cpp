// A disk that fills up while the end of a run writes menu.lst and pick.bat: the error is
// shown, the old files stay, and the next choice ends the run once there is room.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/host_calls.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/private_tmpfs.h"

namespace kelp {
namespace {

const std::string OldLoop = "old loop\r\n";

class DiskFullTest : public MenuTest {
protected:
    // The files of the menu's directory other than `filler`.
    std::vector<std::string> FilesBesides(const std::string& filler) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(home()))
            if (entry.path().filename() != filler)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Enter on the first item fails; a key brings the menu back; `makeRoom` frees the
    // disk; Enter then ends the run.
    void QueueScenario(const std::function<void()>& makeRoom) {
        SaveMenu();
        const std::string oldMenu = MenuFile();
        WriteHostFile(home() / "pick.bat", OldLoop);
        terminal.key("\r").look([this, oldMenu](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 7, 11), "Error # 61 ");
            EXPECT_TRUE(AttributeAt(s, 21, 7) & 0x80);
            EXPECT_TRUE(AttributeAt(s, 21, 16) & 0x80);
            EXPECT_EQ(MenuFile(), oldMenu);
            EXPECT_EQ(LoopBatch(), OldLoop);
            EXPECT_EQ(FilesBesides("filler"), (std::vector<std::string>{"menu.lst", "pick.bat"}));
        });
        terminal.key(" ").look([makeRoom](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 7, 11), std::string(11, ' '));
            EXPECT_EQ(TextAt(s, 23, 7, 8), "F1 - Mod");
            EXPECT_EQ(TextAt(s, 9, 31, 13), "DOS Functions");
            EXPECT_EQ(AttributeAt(s, 9, 31), 0x70);
            makeRoom();
        });
        terminal.key("\r");
    }

    void ExpectNormalEnd() {
        EXPECT_NE(LoopBatch().find("\r\nKelpcopy.exe\r\n"), std::string::npos);
        EXPECT_EQ(MenuFile().substr(0, 3), " 0 ");
    }
};

// Every write fails as on a full disk while `full` is set.
class FullDiskCalls : public RealHostCalls {
public:
    bool full = true;
    ssize_t write(int fd, const void* buffer, size_t count) override {
        if (!full) return RealHostCalls::write(fd, buffer, count);
        errno = ENOSPC;
        return -1;
    }
};

TEST_F(DiskFullTest, FullDiskThroughTheHostSeamIsShownAndRecovered) {
    FullDiskCalls host;
    QueueScenario([&host] { host.full = false; });
    EXPECT_TRUE(RunMenu(&host));
    ExpectNormalEnd();
}

TEST_F(DiskFullTest, FullDiskOnASmallTmpfsIsShownAndRecovered) {
    const int status = test::ExitStatusOfChild([&] {
        if (!test::MountPrivateTmpfs(root, "16k")) return test::NoPrivateTmpfs;
        const std::filesystem::path filler = root / "filler";
        QueueScenario([filler] { std::filesystem::remove(filler); });
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(1024, 'x');
            while (out.write(block.data(), block.size()) && out.flush()) {}
        }
        EXPECT_TRUE(RunMenu());
        ExpectNormalEnd();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    ASSERT_GE(status, 0) << "the child did not run to its end";
    if (status == test::NoPrivateTmpfs) GTEST_SKIP() << "no private tmpfs here (needs root)";
    EXPECT_EQ(status, 0) << "see the failures of the child above";
}

}  // namespace
}  // namespace kelp
