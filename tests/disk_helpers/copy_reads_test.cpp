// Copying or moving many files into a large directory reads that directory a bounded
// number of times, not once or more for every file: the layer keeps its names current
// across its own changes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "disk_fixture.h"
#include "helpers/copy_one_file.h"

namespace kelp {
namespace {

// The real calls, counting the reads of one directory's entries, the looks at its name
// (each resolution of a path through it takes one) and every open and look at a name.
class CountedReads : public RealHostCalls {
public:
    fs::path watched;
    int reads = 0;
    int looks = 0;
    int opensAndLooks = 0;

    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        const std::string last = watched.filename().string();
        if (const std::string_view seen(name); seen == last || seen.ends_with("/" + last)) ++looks;
        ++opensAndLooks;
        return RealHostCalls::fstatat(dirFd, name, st, flags);
    }
    int open(const char* path, int flags, mode_t mode) override {
        ++opensAndLooks;
        return RealHostCalls::open(path, flags, mode);
    }
    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        ++opensAndLooks;
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
    int openBeneath(int dirFd, const char* path, int flags, mode_t mode) override {
        ++opensAndLooks;
        return RealHostCalls::openBeneath(dirFd, path, flags, mode);
    }

    int listTypes(int dirFd, Listing& listing) override {
        count(dirFd);
        return RealHostCalls::listTypes(dirFd, listing);
    }

private:
    void count(int dirFd) {
        struct stat a {
        }, b{};
        if (::fstat(dirFd, &a) == 0 && ::stat(watched.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev)
            ++reads;
    }
};

// A directory changed in the last seconds is read for each look at it until the layer
// changes it itself or has seen the file system's clock past its times: a few times for
// the first files, then never again.
constexpr int FirstReads = 4;

class CopyReadsTest : public DiskTest {
protected:
    // SRC holds `files` files, DST a few dozen of long names, both just made.
    std::vector<std::string> MakeTree(int files, bool longNames) {
        for (int i = 0; i < 40; ++i) MakeFile("DST/an older report " + std::to_string(i) + ".txt");
        std::vector<std::string> hosts;
        for (int i = 0; i < files; ++i) {
            hosts.push_back(longNames ? "new report " + std::to_string(i) + ".txt"
                                      : "f" + std::to_string(i) + ".txt");
            MakeFile("SRC/" + hosts.back(), std::to_string(i));
        }
        return hosts;
    }
    // Copies each of the files `names` (DOS names) of `from` to `to`, batched (put in place
    // together at the end) or each put in place at once.
    void CopyNames(Dos& d, const std::vector<std::string>& names, bool batched,
                   const std::string& from, const std::string& to) {
        CopyState state;
        state.batched = batched;
        for (const std::string& name : names) {
            std::string buffer(100, ' ');
            int result = 0;
            CopyOneFile(d, state, from + name, to + name, buffer, result);
            ASSERT_EQ(result, copycode::Copied) << name;
        }
        if (!batched) return;
        std::size_t placed = 0;
        ASSERT_EQ(PlaceCopies(d, state, placed), copycode::Copied);
        EXPECT_EQ(placed, names.size());
    }
    // The same for the files `hosts` of SRC, copied to DST under their DOS names.
    void CopyAll(Dos& d, const std::vector<std::string>& hosts, bool batched) {
        std::vector<std::string> names;
        for (const std::string& hostName : hosts)
            names.push_back(DosNameOf(d, "C:\\SRC\\", root / "SRC" / hostName));
        CopyNames(d, names, batched, "C:\\SRC\\", "C:\\DST\\");
    }
    CountedReads host;
};

TEST_F(CopyReadsTest, CopyingFilesReadsTheDestinationABoundedNumberOfTimes) {
    constexpr int Files = 30;
    for (const bool longNames : {false, true}) {
        SCOPED_TRACE(longNames ? "long names" : "8.3 names");
        fs::remove_all(root);
        const std::vector<std::string> hosts = MakeTree(Files, longNames);
        host.watched = root / "DST";
        host.reads = 0;
        Dos& d = Mount({}, &host);
        ASSERT_NO_FATAL_FAILURE(CopyAll(d, hosts, false));
        EXPECT_EQ(Names(root / "DST").size(), 40u + Files);
        EXPECT_LE(host.reads, FirstReads);
    }
}

TEST_F(CopyReadsTest, ABatchOfCopiesResolvesTheDestinationOncePerFile) {
    constexpr int Files = 30;
    const std::vector<std::string> hosts = MakeTree(Files, false);
    host.watched = root / "DST";
    Dos& d = Mount({}, &host);
    ASSERT_NO_FATAL_FAILURE(CopyAll(d, hosts, true));
    EXPECT_EQ(Names(root / "DST").size(), 40u + Files);
    // One for each file, one to put the batch in place.
    EXPECT_LE(host.looks, Files + 1);
}

TEST_F(CopyReadsTest, ABatchIntoADirectoryAnotherProgramJustChangedReadsItOnce) {
    constexpr int Files = 30;
    const std::vector<std::string> hosts = MakeTree(Files, true);
    host.watched = root / "DST";
    Dos& d = Mount({}, &host);
    ASSERT_TRUE(test::ClockPastTimesOf(root / "DST"));
    ASSERT_NO_FATAL_FAILURE(CopyAll(d, hosts, true));
    EXPECT_EQ(Names(root / "DST").size(), 40u + Files);
    EXPECT_EQ(host.reads, 1);
}

// A batch finds the source's and the destination's directories once beneath the drive's
// root, not for every file: copying from and to directories eight levels down takes the
// opens and looks of one level down, but for those few.
TEST_F(CopyReadsTest, ABatchResolvesItsDirectoriesOnceHoweverDeepTheyAre) {
    constexpr int Files = 20;
    constexpr int Shallow = 1, Deep = 8;
    int calls[2] = {};
    for (const int depth : {Shallow, Deep}) {
        fs::remove_all(root);
        std::string from = "C:\\", to = "C:\\", hostFrom, hostTo;
        for (int level = 0; level < depth; ++level) {
            from += "SRC" + std::to_string(level) + "\\";
            to += "DST" + std::to_string(level) + "\\";
            hostFrom += "SRC" + std::to_string(level) + "/";
            hostTo += "DST" + std::to_string(level) + "/";
        }
        fs::create_directories(root / hostTo);
        std::vector<std::string> names;
        for (int i = 0; i < Files; ++i) {
            names.push_back("F" + std::to_string(i) + ".TXT");
            MakeFile(hostFrom + names.back(), std::to_string(i));
        }
        Dos& d = Mount({}, &host);
        host.opensAndLooks = 0;
        ASSERT_NO_FATAL_FAILURE(CopyNames(d, names, true, from, to));
        EXPECT_EQ(Names(root / hostTo).size(), static_cast<std::size_t>(Files));
        calls[depth == Deep] = host.opensAndLooks;
    }
    EXPECT_LT(calls[1] - calls[0], Files * (Deep - Shallow)) << calls[0] << " " << calls[1];
}

TEST_F(CopyReadsTest, MovingFilesReadsSourceAndDestinationABoundedNumberOfTimes) {
    constexpr int Files = 30;
    const std::vector<std::string> hosts = MakeTree(Files, true);
    Dos& d = Mount({}, &host);
    std::vector<std::string> names;
    for (const std::string& hostName : hosts)
        names.push_back(DosNameOf(d, "C:\\SRC\\", root / "SRC" / hostName));
    for (const char* watched : {"SRC", "DST"}) {
        SCOPED_TRACE(watched);
        host.watched = root / watched;
        host.reads = 0;
        CopyState state;
        for (int i = 0; i < Files / 2; ++i) {
            const std::string& name =
                names[static_cast<std::size_t>(watched[0] == 'D' ? i + Files / 2 : i)];
            ASSERT_NO_FATAL_FAILURE(
                MoveAsTheListDoes(d, state, "C:\\SRC\\" + name, "C:\\DST\\" + name));
        }
        EXPECT_LE(host.reads, FirstReads);
    }
    EXPECT_TRUE(Names(root / "SRC").empty());
}

}  // namespace
}  // namespace kelp
