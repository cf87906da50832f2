// A directory's listing is read from the host again whenever the directory may have
// changed, and reused only while it stays exactly as it was.
#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "tests/dos/dos_fixture.h"
#include "tests/support/host_time.h"

namespace kelp {
namespace {

// The real calls, counting directory reads, with every time `age` seconds in the past, as
// a tree that has not changed for a while shows them.
class AgedHostCalls : public RealHostCalls {
public:
    int reads = 0;
    time_t age = 60;

    int listTypes(int dirFd, Listing& listing) override {
        ++reads;
        return RealHostCalls::listTypes(dirFd, listing);
    }
    bool unnamedFiles = true;  // false: O_TMPFILE refused, as some file systems do

    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if (!unnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
    int fstat(int fd, struct stat* st) override { return Aged(RealHostCalls::fstat(fd, st), st); }
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        return Aged(RealHostCalls::fstatat(dirFd, name, st, flags), st);
    }

private:
    int Aged(int answer, struct stat* st) const {
        st->st_mtim.tv_sec -= age;
        st->st_ctim.tv_sec -= age;
        return answer;
    }
};

TEST_F(DosTest, ASettledDirectoryIsReadOnceAndAgainWhenItChanges) {
    File("SUB/A.TXT");
    AgedHostCalls host;
    auto dos = MakeDos("", &host);
    EXPECT_EQ(Names(*dos, "C:\\SUB\\*.*", 0), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(Names(*dos, "C:\\SUB\\A*.*", 0), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(host.reads, 1);

    File("SUB/B.TXT");
    --host.age;  // the directory's times move on, however coarse the file system's clock
    EXPECT_EQ(Names(*dos, "C:\\SUB\\*.*", 0), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(host.reads, 2);
}

TEST_F(DosTest, DirectoriesListedInTurnAreEachReadOnce) {
    File("ONE/A.TXT");
    File("TWO/B.TXT");
    AgedHostCalls host;
    auto dos = MakeDos("", &host);
    for (const char* pattern : {"C:\\ONE\\*.*", "C:\\ONE\\A*.*", "C:\\TWO\\*.*", "C:\\ONE\\*.*"})
        Names(*dos, pattern, 0);
    EXPECT_EQ(host.reads, 2);
}

// The real calls, counting directory reads, with every directory's times at one moment
// that the test sets: a coarse clock that moves on only when the test says so.
class SetDirectoryTimes : public RealHostCalls {
public:
    int reads = 0;
    std::time_t when = std::time(nullptr);

    int listTypes(int dirFd, Listing& listing) override {
        ++reads;
        return RealHostCalls::listTypes(dirFd, listing);
    }
    int fstat(int fd, struct stat* st) override { return Set(RealHostCalls::fstat(fd, st), st); }
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        return Set(RealHostCalls::fstatat(dirFd, name, st, flags), st);
    }

private:
    int Set(int answer, struct stat* st) const {
        if (answer == 0 && S_ISDIR(st->st_mode)) st->st_mtim = st->st_ctim = {when, 0};
        return answer;
    }
};

TEST_F(DosTest, TheLayersOwnChangesKeepATableCurrentUntilItsTimesSettle) {
    File("D/long name two.txt");
    SetDirectoryTimes host;
    auto dos = MakeDos("", &host);
    std::uint8_t attribute = 0;
    ASSERT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), doscode::FileNotFound);
    ASSERT_EQ(dos->MakeDirectory("C:\\D\\SUB"), 0);
    const int reads = host.reads;
    EXPECT_EQ(dos->GetAttributes("C:\\D\\SUB", attribute), 0);
    EXPECT_EQ(dos->GetAttributes("C:\\D\\LONG~QAQ.TXT", attribute), 0);
    EXPECT_EQ(host.reads, reads);  // noted, not read again

    // Another program within the same tick: its name as made is found at once, every
    // other spelling once the tick is long past.
    File("D/new.txt");
    EXPECT_EQ(dos->GetAttributes("C:\\D\\new.txt", attribute), 0);
    host.when -= 60;
    EXPECT_EQ(dos->GetAttributes("C:\\D\\NEW.TXT", attribute), 0);

    // A change in a later tick is seen at once.
    File("D/other.txt");
    host.when += 1;
    EXPECT_EQ(dos->GetAttributes("C:\\D\\OTHER.TXT", attribute), 0);
}

// A directory changed in the last seconds is read again at every look, unless its file
// system's clock was seen past its times before it was read (in an unnamed file made there
// for it): then any later change leaves other times, and the names read are kept.
TEST_F(DosTest, ADirectoryChangedInTheLastSecondsIsReadAgainUnlessItsClockWasSeenPastIt) {
    File("SUB/A.TXT");
    ASSERT_TRUE(test::ClockPastTimesOf(root / "SUB"));
    for (const bool unnamedFiles : {false, true}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed files" : "no unnamed files");
        AgedHostCalls host;
        host.age = 0;
        host.unnamedFiles = unnamedFiles;
        auto dos = MakeDos("", &host);
        for (int i = 0; i < 3; ++i) Names(*dos, "C:\\SUB\\*.*", 0);
        EXPECT_EQ(host.reads, unnamedFiles ? 1 : 3);
    }
}

// The aged calls, where a listing that asks for stats comes with stats "taken while it was
// read" of all its entries but the last, each file 1000 bytes larger than it is: a size so
// shown came from them.
class StatsWhileReadingHost : public AgedHostCalls {
public:
    std::vector<bool> asked;  // by read: whether the listing asked for stats
    std::string unstated;     // the last entry of the last listing, left to be stat'ed

    int listTypes(int dirFd, Listing& listing) override {
        const int answer = AgedHostCalls::listTypes(dirFd, listing);
        asked.push_back(listing.statFrom() != SIZE_MAX);
        if (answer != 0 || !asked.back() || listing.size() == 0) return answer;
        auto taken = std::make_unique<Taken>();
        for (std::size_t k = 0; k + 1 < listing.size(); ++k) {
            struct stat st {};
            const std::string name(listing.name(k));
            const bool ok =
                RealHostCalls::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            taken->stats.emplace_back(
                EntryStat{st.st_mode, ok, st.st_size + 1000, st.st_mtime, st.st_dev, st.st_ino});
        }
        unstated = listing.name(listing.size() - 1);
        listing.setStats(std::move(taken));
        return answer;
    }

private:
    struct Taken : ListingStats {
        std::vector<ListedStat> stats;
        std::size_t stop() override { return stats.size(); }
        const ListedStat& at(std::size_t i) const override { return stats[i]; }
    };
};

TEST_F(DosTest, StatsTakenWhileADirectoryWasReadStandForItsEntriesInTheNextSearchOfFiles) {
    File("SUB/A.TXT", "a");
    File("SUB/B.TXT", "bb");
    File("SUB/C.TXT", "ccc");
    for (const char* name : {"ELSE/E.TXT", "ELSE/F.TXT", "ELSE/G.TXT", "ELSE/H.TXT"})
        File(name, "e");
    StatsWhileReadingHost host;
    auto dos = MakeDos("", &host);
    // The size each file is listed with, by an exact search as the programs make.
    const auto sizes = [&] {
        std::map<std::string, std::uint64_t> found;
        dos->ForEachEntry(
            "C:\\SUB\\*.*", 0, [](std::size_t) {},
            [&](const DirEntry& e) { found[e.name] = e.size; });
        return found;
    };
    // The subdirectories, as kelpcopy lists them before the files: this reads the table
    // (again, once the directory has changed) and leaves its stats to the files.
    const auto directories = [&](const char* pattern) {
        std::size_t found = 0;
        dos->ForEachEntry(
            pattern, attr::Directory, [](std::size_t) {}, [&](const DirEntry&) { ++found; });
        return found;
    };
    std::map<std::string, std::uint64_t> files{{"A.TXT", 1}, {"B.TXT", 2}, {"C.TXT", 3}};
    // The sizes a search of the files shows, without reading the table again.
    const auto sizesKept = [&] {
        const int reads = host.reads;
        const auto found = sizes();
        EXPECT_EQ(host.reads, reads);
        return found;
    };
    // The sizes those stats show, for all but the entry left to be stat'ed.
    const auto taken = [&] {
        std::map<std::string, std::uint64_t> want = files;
        for (auto& [name, size] : want)
            if (name != host.unstated) size += 1000;
        return want;
    };
    // Another file, and the directory read again by a search of its subdirectories, with
    // stats that the next search of its files would show.
    const auto readAgain = [&](const std::string& name) {
        File("SUB/" + name, "dddd");
        files[name] = 4;
        --host.age;
        const int reads = host.reads;
        directories("C:\\SUB\\*.*");
        EXPECT_EQ(host.reads, reads + 1);
        EXPECT_TRUE(host.asked.back());
    };

    EXPECT_EQ(directories("C:\\SUB\\*.*"), 2u);  // "." and ".."
    EXPECT_EQ(sizesKept(), taken());
    EXPECT_EQ(sizesKept(), files);  // spent by that search: the next one stats anew

    // Any change made through the layer, even to another directory's file, lets them go.
    readAgain("D.TXT");
    int handle = -1;
    std::size_t done = 0;
    ASSERT_EQ(dos->Create("C:\\OTHER.TXT", 0, handle), 0);
    ASSERT_EQ(dos->Write(handle, "x", 1, done), 0);
    ASSERT_EQ(dos->Close(handle), 0);
    EXPECT_EQ(sizesKept(), files);  // the table kept, its stats let go

    // So does time: they stand only for the moment after the read.
    readAgain("F.TXT");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(sizesKept(), files);

    // So does another directory read for a search: only the last one's are kept.
    readAgain("G.TXT");
    directories("C:\\ELSE\\*.*");
    EXPECT_EQ(sizesKept(), files);

    // A directory read to find a name, not to list it, asks for no stats.
    File("LONG/LONG NAME.TXT");
    const std::size_t asked = host.asked.size();
    std::uint8_t attribute = 0;
    EXPECT_EQ(dos->GetAttributes("C:\\LONG\\LONGNA~1.TXT", attribute), doscode::FileNotFound);
    ASSERT_EQ(host.asked.size(), asked + 1);
    EXPECT_FALSE(host.asked.back());
}

}  // namespace
}  // namespace kelp
