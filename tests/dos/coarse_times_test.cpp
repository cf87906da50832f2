// Directories on file systems with coarse timestamps (FAT keeps two seconds): several
// changes within one tick leave the directory's times as they were.
#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include "tests/dos/dos_fixture.h"

namespace kelp {
namespace {

// Reports every directory and file as last changed at one moment of the current tick, as
// a file system whose clock stays in that tick shows them.
class FrozenTimes : public RealHostCalls {
public:
    int fstat(int fd, struct stat* st) override { return freeze(RealHostCalls::fstat(fd, st), st); }
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        return freeze(RealHostCalls::fstatat(dirFd, name, st, flags), st);
    }

private:
    int freeze(int answer, struct stat* st) const {
        if (answer == 0) st->st_mtim = st->st_ctim = tick_;
        return answer;
    }
    timespec tick_{std::time(nullptr), 0};
};

TEST_F(DosTest, AFileMadeInTheSameTickAsTheLastChangeIsFoundByEveryName) {
    File("D/long name one.txt");
    FrozenTimes host;
    auto dos = MakeDos("", &host);
    std::uint8_t attribute = 0;
    // A look for a name before it is made, as a copy checks its destination.
    ASSERT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), doscode::FileNotFound);

    File("D/new.txt");
    File("D/long name two.txt");
    EXPECT_EQ(dos->GetAttributes("C:\\D\\new.txt", attribute), 0);
    EXPECT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), 0);
    EXPECT_EQ(dos->GetAttributes("C:\\D\\LONG~QAQ.TXT", attribute), 0);
}

// A file the layer makes in the directory's own tick shows its clock not yet past it: a
// listing read then is read again, and another program's file of that tick is found.
TEST_F(DosTest, AFileMadeInTheDirectorysTickLeavesItsListingUntrusted) {
    File("D/long name one.txt");
    FrozenTimes host;
    auto dos = MakeDos("", &host);
    std::uint8_t attribute = 0;
    int directory = -1;
    ASSERT_EQ(dos->OpenDirectory("C:\\D", directory), 0);
    const int made = dos->host().openat(directory, ".", O_TMPFILE | O_WRONLY, 0600);
    ::close(directory);
    if (made < 0) GTEST_SKIP() << "no unnamed files here";
    ::close(made);
    ASSERT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), doscode::FileNotFound);

    File("D/new.txt");
    EXPECT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), 0);
}

}  // namespace
}  // namespace kelp
