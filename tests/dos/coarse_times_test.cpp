// Directories on file systems with coarse timestamps (FAT keeps two seconds): several
// changes within one tick leave the directory's times as they were.
#include <ctime>

#include "tests/dos/dos_fixture.h"

namespace kelp {
namespace {

// Reports every directory as last changed at one moment of the current tick.
class FrozenDirectoryTimes : public RealHostCalls {
public:
    int fstat(int fd, struct stat* st) override { return freeze(RealHostCalls::fstat(fd, st), st); }
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        return freeze(RealHostCalls::fstatat(dirFd, name, st, flags), st);
    }

private:
    int freeze(int answer, struct stat* st) const {
        if (answer == 0 && S_ISDIR(st->st_mode)) st->st_mtim = st->st_ctim = tick_;
        return answer;
    }
    timespec tick_{std::time(nullptr), 0};
};

TEST_F(DosTest, AFileMadeInTheSameTickAsTheLastChangeIsFoundByEveryName) {
    File("D/long name one.txt");
    FrozenDirectoryTimes host;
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

}  // namespace
}  // namespace kelp
