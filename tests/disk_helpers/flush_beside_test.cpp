// A large batch of copies: the first ones flushed beside the copying of the next, the rest
// by the batch's own flush, and no name given until both have ended well.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "helpers/copy_one_file.h"
#include "platform/dos_error.h"

namespace kelp {
namespace {

// The real calls, with each flush beside the copying run at once on the caller's thread
// (failing with `besideErrno` when set), and the flushes and names given in their order.
class FlushesBeside : public RealHostCalls {
public:
    std::vector<std::string> events;
    int besideErrno = 0;

    std::unique_ptr<BackgroundFlush> flushBeside(int fd) override {
        struct Ended : BackgroundFlush {
            int error = 0;
            bool done() override { return true; }
            int wait() override { return error; }
        };
        events.push_back("beside");
        auto flush = std::make_unique<Ended>();
        flush->error = besideErrno != 0 ? besideErrno : RealHostCalls::syncfs(fd) == 0 ? 0 : errno;
        return flush;
    }
    int syncfs(int fd) override {
        events.push_back("syncfs");
        return RealHostCalls::syncfs(fd);
    }
    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
        const int linked = RealHostCalls::linkat(fromDir, from, toDir, to, flags);
        if (linked == 0) events.push_back("link");
        return linked;
    }
};

class FlushBesideTest : public DiskTest {
protected:
    static constexpr std::size_t Files = FlushedBesideFrom + 40;

    void SetUp() override {
        DiskTest::SetUp();
        for (std::size_t i = 0; i < Files; ++i) MakeFile("SRC/F" + std::to_string(i) + ".TXT");
        fs::create_directories(root / "DST");
        Mount({}, &host);
    }
    void CopyAll() {
        state.batched = true;
        for (std::size_t i = 0; i < Files; ++i) {
            const std::string name = "F" + std::to_string(i) + ".TXT";
            std::string buffer(100, ' ');
            int result = 0;
            CopyOneFile(*dos, state, "C:\\SRC\\" + name, "C:\\DST\\" + name, buffer, result);
            ASSERT_EQ(result, copycode::Copied) << name;
        }
    }

    FlushesBeside host;
    CopyState state;
};

TEST_F(FlushBesideTest, CopiesAfterTheFlushBesideAreFlushedByTheBatchBeforeAnyIsNamed) {
    CopyAll();
    std::size_t placed = 0;
    ASSERT_EQ(PlaceCopies(*dos, state, placed), copycode::Copied);
    EXPECT_EQ(placed, Files);
    std::vector<std::string> expected{"beside", "syncfs"};
    expected.resize(2 + Files, "link");
    EXPECT_EQ(host.events, expected);
    EXPECT_EQ(Names(root / "DST").size(), Files);
    EXPECT_EQ(Contents(root / "DST" / "F0.TXT"), "x");
}

TEST_F(FlushBesideTest, AFailedFlushBesideFailsTheBatchAndNamesNothing) {
    host.besideErrno = EIO;
    CopyAll();
    std::size_t placed = 0;
    EXPECT_THROW(PlaceCopies(*dos, state, placed), DosError);
    EXPECT_EQ(placed, 0u);
    EXPECT_TRUE(Names(root / "DST").empty());
    EXPECT_TRUE(state.waiting.empty());
}

TEST_F(FlushBesideTest, TheRealFlushBesideOutlivesTheDescriptorItWasGiven) {
    RealHostCalls real;
    const int fd = ::open(MakeFile("DST/NEW.TXT", "new").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::unique_ptr<BackgroundFlush> flush = real.flushBeside(fd);
    ASSERT_NE(flush, nullptr);
    ::close(fd);
    EXPECT_EQ(flush->wait(), 0);
    EXPECT_TRUE(flush->done());
}

}  // namespace
}  // namespace kelp
