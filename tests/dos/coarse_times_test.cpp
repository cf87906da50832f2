// Directories on file systems with coarse timestamps (FAT keeps two seconds): several
// changes within one tick leave the directory's times as they were.
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <vector>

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

// Shows the directory at `inode` as changed at one moment of the current tick, and the
// unnamed files made to see the clock in that tick at the first look, past it after; counts
// the reads of that directory.
class ClockPassingSoon : public RealHostCalls {
public:
    explicit ClockPassingSoon(ino_t inode) : inode_(inode) {}
    int fstat(int fd, struct stat* st) override { return shown(RealHostCalls::fstat(fd, st), st); }
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        return shown(RealHostCalls::fstatat(dirFd, name, st, flags), st);
    }
    int listTypes(int dirFd, Listing& listing) override {
        struct stat st {};
        if (RealHostCalls::fstat(dirFd, &st) == 0 && st.st_ino == inode_) ++reads;
        return RealHostCalls::listTypes(dirFd, listing);
    }
    int reads = 0;

private:
    int shown(int answer, struct stat* st) {
        if (answer != 0) return answer;
        if (st->st_ino == inode_) st->st_mtim = st->st_ctim = tick_;
        if (S_ISREG(st->st_mode) && st->st_nlink == 0)
            st->st_ctim = unnamedSeen_++ == 0 ? tick_ : timespec{tick_.tv_sec + 1, 0};
        return answer;
    }
    ino_t inode_;
    timespec tick_{std::time(nullptr), 0};
    int unnamedSeen_ = 0;
};

// Listed for its subdirectories right after another program changed it, as a destination
// is chosen, then looked into for a name it lacks, as a copy does: the listing waits for the
// clock to pass the change, and the directory is read once, not again at the look.
TEST_F(DosTest, ADirectoryListedInTheTickOfItsChangeIsReadOnceWhenTheClockPassesSoon) {
    File("D/long name one.txt");
    struct stat d {};
    ASSERT_EQ(::stat((root / "D").c_str(), &d), 0);
    const int probe = ::open((root / "D").c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "no unnamed files here";
    ::close(probe);
    ClockPassingSoon host(d.st_ino);
    auto dos = MakeDos("", &host);
    FindState state;
    DirEntry entry;
    ASSERT_EQ(dos->FindFirst("C:\\D\\*.*", attr::Directory, state, entry), 0);
    std::uint8_t attribute = 0;
    EXPECT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), doscode::FileNotFound);
    EXPECT_EQ(host.reads, 1);
}

}  // namespace
}  // namespace kelp
