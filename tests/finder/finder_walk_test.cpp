// The walk over real trees: the hits of a fixture tree in their order, links, loops,
// depth, and directories that change or cannot be read while the walk runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <thread>

#include "helpers/list_directory.h"
#include "tests/finder/finder_fixture.h"

namespace kelp {
namespace {

// A tree of several levels and names of every form: valid 8.3 names, long names, names
// that differ only in case, hidden and read-only entries, a directory of 600 files.
void MakeFixtureTree(const fs::path& root) {
    const auto file = [&root](const std::string& path, std::size_t size = 1) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << std::string(size, 'x');
    };
    for (const char* top : {"", "DOS/", "UTIL/", "Program Files/", "dos2/", "DOS/SUB/",
                            "DOS/SUB/DEEP/", "Program Files/Kelp Suite/", "UTIL/X.Y/"}) {
        const std::string d = top;
        file(d + "README");
        file(d + "README.TXT", d.size() + 3);
        file(d + "read.me", 7);
        file(d + "Notes.txt");
        file(d + "notes.TXT");
        file(d + "a long name.data", 1234);
        file(d + ".hidden.txt");
        file(d + "RO.TXT");
        fs::permissions(root / (d + "RO.TXT"), fs::perms::owner_write, fs::perm_options::remove);
    }
    file(".git/README.TXT");
    file("UTIL/Tw/TWIN.TXT");  // directories whose names differ in case alone
    file("UTIL/TW/TWIN.TXT");
    file("UTIL/tw2/TWIN.TXT");
    file("DOS/.cache/F1.TXT");
    for (int i = 0; i < 600; ++i)
        file("MANY/F" + std::to_string(100 + i) + (i % 3 ? ".TXT" : ".DAT"),
             static_cast<std::size_t>(i));
    fs::create_directories(root / "EMPTY");
    // Every file and directory of the same fixed time, so that records can be compared.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        fs::last_write_time(entry.path(), when);
}

// The hits as the earlier finder found them: first every plain directory breadth-first
// through directory listings, then each directory searched for the name.
std::vector<Hit> ReferenceHits(Dos& dos, const std::string& name) {
    std::vector<std::string> directories = {"C:\\"};
    std::vector<std::string> table(2, std::string(39, ' '));
    for (std::size_t i = 0; i < directories.size(); ++i) {
        table[0] = directories[i] + "*.*" + '\0';
        ListDirectory(dos, attr::Directory, table);
        for (std::size_t j = 1; table[j][0] != '\0'; ++j) {
            const std::string entry = table[j].substr(0, table[j].find(' '));
            if (entry != "." && entry != "..") directories.push_back(directories[i] + entry + "\\");
            table[j] = std::string(39, ' ');
        }
    }
    std::vector<Hit> hits;
    for (const std::string& directory : directories) {
        table[0] = directory + name + '\0';
        ListDirectory(dos, 0, table);
        for (std::size_t j = 1; table[j][0] != '\0'; ++j) {
            hits.push_back({"Location.... " + directory, "Found file.. " + table[j]});
            table[j] = std::string(39, ' ');
        }
    }
    return hits;
}

// Records of hits without the character 0 at their end.
std::string Shown(const std::string& found) { return found.substr(0, found.find('\0')); }

class FinderWalkTest : public FinderTest {
protected:
    // Runs one search for `name` over C:, acknowledging `count` hits with the full record
    // of each, and checks that the search then ended by itself.
    std::vector<Hit> Search(const std::string& name, std::size_t count, HostCalls* host = nullptr) {
        StartSearch(name);
        std::vector<Hit> hits;
        for (std::size_t i = 0; i < count; ++i) {
            terminal.look([&hits](const Screen& s) {
                Hit hit = HitShown(s, 52);
                hit.found = Shown(hit.found);
                hits.push_back(hit);
            });
            terminal.key(" ");
        }
        if (count == 0) terminal.key(" ");  // the no-files message
        terminal.look([&name](const Screen& s) { EXPECT_EQ(Status(s), EscToExit) << name; });
        terminal.key(keys::Esc);
        EXPECT_TRUE(RunFinder(Config(), host)) << name;
        terminal = ScriptedTerminal();
        return hits;
    }
};

TEST_F(FinderWalkTest, HitsOfAFixtureTreeAreThoseOfTheTwoPassSearchInTheSameOrder) {
    MakeFixtureTree(root);
    // (The name field takes no `~`: aliases are matched through wildcards.)
    for (const std::string name :
         {"*.*", "*.TXT", "READ*.*", "README", "F1?1.*", "NOTES.TXT", "*.DAT", "PROG?ELO.*",
          "ALON*.*", "?LON*.DAT", "TWIN.TXT", "?????YNG.TXT", "NOMATCH"}) {
        Dos reference(Config());
        std::vector<Hit> expected = ReferenceHits(reference, name);
        for (Hit& hit : expected) hit.found = Shown(hit.found);
        const std::vector<Hit> hits = Search(name, expected.size());
        ASSERT_EQ(hits.size(), expected.size()) << name;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].location, expected[i].location) << name << " " << i;
            EXPECT_EQ(hits[i].found, expected[i].found) << name << " " << i;
        }
    }
}

TEST_F(FinderWalkTest, HitsOfAFixtureTreeAreThoseOfTheEarlierFinder) {
    MakeFixtureTree(root);
    // As the earlier finder showed them (dates and times aside; aliases from the host
    // name alone).
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"C:\\", "README.TXT         3"},
        {"C:\\DOS\\", "README.TXT         7"},
        {"C:\\PROG~ELO\\", "README.TXT        17"},
        {"C:\\UTIL\\", "README.TXT         8"},
        {"C:\\dos2\\", "README.TXT         8"},
        {"C:\\DOS\\SUB\\", "README.TXT        11"},
        {"C:\\PROG~ELO\\KELP~Z3H\\", "README.TXT        28"},
        {"C:\\UTIL\\X.Y\\", "README.TXT        12"},
        {"C:\\DOS\\SUB\\DEEP\\", "README.TXT        16"},
    };
    const std::vector<Hit> hits = Search("README.TXT", expected.size());
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].location, "Location.... " + expected[i].first) << i;
        EXPECT_EQ(hits[i].found.substr(0, 33), "Found file.. " + expected[i].second) << i;
    }
}

// The kernel's answer to an open beneath a directory while renames or mounts elsewhere in
// the system keep it from making sure that a ".." stayed below: EAGAIN, every time.
class RacedOpens : public RealHostCalls {
public:
    int openBeneath(int, const char*, int, mode_t) override { return raced(); }
    int openWithoutLinks(int, const char*, int) override { return raced(); }

private:
    static int raced() {
        errno = EAGAIN;
        return -1;
    }
};

TEST_F(FinderWalkTest, LinkedDirectoriesAreNotEnteredAndTheirFilesAreFoundOnceAtTheirRealPath) {
    MakeFile("REAL/F.TXT");
    MakeFile("REAL/SUB/F.TXT");
    MakeDirectory("A");
    fs::create_directory_symlink("../REAL", root / "A/LINK");  // inside the drive
    fs::create_directory_symlink("../REAL/SUB", root / "A/SUB2");
    fs::create_symlink("../REAL/F.TXT", root / "A/G.TXT");  // a file: still found
    fs::create_directory_symlink(base, root / "OUT");       // out of the drive
    RealHostCalls real;
    RacedOpens raced;  // the same hits when the kernel cannot resolve beneath the root
    for (HostCalls* host : std::initializer_list<HostCalls*>{&real, &raced}) {
        const std::vector<Hit> hits = Search("?.TXT", 3, host);
        ASSERT_EQ(hits.size(), 3u);
        EXPECT_EQ(hits[0].location, "Location.... C:\\A\\");
        EXPECT_EQ(hits[0].found.substr(0, 25), "Found file.. G.TXT       ");
        EXPECT_EQ(hits[1].location, "Location.... C:\\REAL\\");
        EXPECT_EQ(hits[2].location, "Location.... C:\\REAL\\SUB\\");
    }
}

TEST_F(FinderWalkTest, LinkLoopsEndTheWalkWithEachPlaceOnce) {
    MakeFile("A/F.TXT");
    MakeFile("A/B/F.TXT");
    fs::create_directory_symlink("..", root / "A/B/UP");
    fs::create_directory_symlink(".", root / "A/SELF");
    fs::create_directory_symlink("/", root / "A/B/TOP");
    fs::create_directory_symlink("LOOP2", root / "LOOP1");
    fs::create_directory_symlink("LOOP1", root / "LOOP2");
    const std::vector<Hit> hits = Search("F.TXT", 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].location, "Location.... C:\\A\\");
    EXPECT_EQ(hits[1].location, "Location.... C:\\A\\B\\");
}

// A file system that gives no types, and the stats of the walk's readers failing (memory
// short): only the thread that shows the hits can stat them.
class UntypedEntries : public RealHostCalls {
public:
    ssize_t readEntries(int dirFd, void* buffer, size_t size) override {
        const ssize_t n = RealHostCalls::readEntries(dirFd, buffer, size);
        for (ssize_t at = 0; at < n;) {
            auto* d = reinterpret_cast<dirent64*>(static_cast<char*>(buffer) + at);
            d->d_type = DT_UNKNOWN;
            at += d->d_reclen;
        }
        return n;
    }
    int fstatat(int dirFd, const char* name, struct stat* st, int flags) override {
        if (std::this_thread::get_id() != shower_) {
            errno = ENOMEM;
            return -1;
        }
        return RealHostCalls::fstatat(dirFd, name, st, flags);
    }

private:
    const std::thread::id shower_ = std::this_thread::get_id();
};

TEST_F(FinderWalkTest, EntriesWhoseTypeCannotBeToldAreStillFoundByTheirOwnStat) {
    MakeFile("F.TXT");
    MakeFile("G.DAT");
    UntypedEntries host;
    const std::vector<Hit> hits = Search("F.TXT", 1, &host);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].location, "Location.... C:\\");
    EXPECT_EQ(hits[0].found.substr(0, 25), "Found file.. F.TXT       ");
}

// A chain of directories too deep for one host path, made one name at a time with two
// descriptors open, and removed from the top: each level below takes its parent's place.
class DeepTree {
public:
    DeepTree(const fs::path& root, int levels, const std::string& name)
        : root_(open(root.c_str(), O_RDONLY | O_DIRECTORY)), name_(name) {
        bottom_ = dup(root_);
        for (int i = 0; i < levels; ++i) {
            mkdirat(bottom_, name.c_str(), 0755);
            const int next = openat(bottom_, name.c_str(), O_RDONLY | O_DIRECTORY);
            close(bottom_);
            bottom_ = next;
        }
    }
    // A file made at the bottom, removed with the tree; whether it was made.
    bool makeFile(const std::string& name) {
        const int file = openat(bottom_, name.c_str(), O_WRONLY | O_CREAT, 0644);
        if (file < 0) return false;
        close(file);
        files_.push_back(name);
        return true;
    }
    ~DeepTree() {
        for (const std::string& file : files_) unlinkat(bottom_, file.c_str(), 0);
        close(bottom_);
        const std::string below = name_ + "/" + name_, spare = name_ + ".up";
        while (renameat(root_, below.c_str(), root_, spare.c_str()) == 0) {
            unlinkat(root_, name_.c_str(), AT_REMOVEDIR);
            renameat(root_, spare.c_str(), root_, name_.c_str());
        }
        unlinkat(root_, name_.c_str(), AT_REMOVEDIR);
        close(root_);
    }

private:
    int root_;
    std::vector<std::string> files_;
    int bottom_;
    std::string name_;
};

// The resident memory of this process in bytes.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST_F(FinderWalkTest, TreeOf450LevelsIsSearchedToItsBottom) {
    const std::string level = "DIRECTRY.LVL";
    DeepTree deep(root, 450, level);
    ASSERT_TRUE(deep.makeFile("BOTTOM.TXT"));
    std::vector<Hit> hits = Search("BOTTOM.TXT", 1);
    ASSERT_EQ(hits.size(), 1u);
    std::string path = "C:\\";
    for (int i = 0; i < 450; ++i) path += level + "\\";
    ASSERT_GT(path.size(), 4096u);
    EXPECT_EQ(hits[0].location, "Location.... " + path.substr(path.size() - 55));
    EXPECT_EQ(hits[0].found.substr(0, 25), "Found file.. BOTTOM.TXT  ");
}

TEST_F(FinderWalkTest, MemoryOfADeepWalkFollowsItsDepth) {
    // 1,200 levels of 12 characters: a full path kept by each level would hold 10 MB and
    // more; the walk's own names hold some 300 KB.
    const std::string level = "DIRECTRY.LVL";
    DeepTree deep(root, 1200, level);
    ASSERT_TRUE(deep.makeFile("BOTTOM.TXT"));
    std::size_t before = 0, atBottom = 0;
    terminal.look([&](const Screen&) { before = ResidentBytes(); });
    StartSearch("BOTTOM.TXT");
    std::string found;
    terminal.look([&](const Screen& s) {
        atBottom = ResidentBytes();
        found = HitShown(s).found;
    });
    terminal.key(keys::Esc).key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
    EXPECT_EQ(found, "Found file.. BOTTOM.TXT  ");
    EXPECT_LT(atBottom - std::min(atBottom, before), std::size_t{5} << 20);
}

// Counts the opens of directories and files below an open directory.
class CountedOpens : public RealHostCalls {
public:
    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        ++opens;
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
    int openBeneath(int dirFd, const char* path, int flags, mode_t mode) override {
        ++opens;
        return RealHostCalls::openBeneath(dirFd, path, flags, mode);
    }
    int openWithoutLinks(int dirFd, const char* path, int flags) override {
        ++opens;
        return RealHostCalls::openWithoutLinks(dirFd, path, flags);
    }
    std::atomic<int> opens{0};
};

// Walks C: for F.TXT under a limit of 96 open files (soft 64); 0 when it found `hits` in
// `directories` with about one open a directory and raised the soft limit.
int WalkUnderLowLimit(const DosConfig& config, int directories, int hits) {
    const rlimit low{64, 96};
    setrlimit(RLIMIT_NOFILE, &low);
    CountedOpens host;
    Dos dos(config, &host);
    DirectoryWalk walk(dos, 2, "F.TXT");
    int walked = 0, found = 0;
    DirEntry hit;
    while (walk.Next(std::chrono::seconds(5)) == DirectoryWalk::Step::Directory) {
        ++walked;
        while (walk.NextHit(hit)) ++found;
    }
    rlimit now{};
    getrlimit(RLIMIT_NOFILE, &now);
    std::fprintf(stderr, "%d directories, %d hits, %d opens, soft limit %llu\n", walked, found,
                 host.opens.load(), static_cast<unsigned long long>(now.rlim_cur));
    // Each directory once, and each with a hit once more for its stat.
    const bool fewOpens = host.opens <= directories + hits + 8;
    return walked == directories && found == hits && fewOpens && now.rlim_cur == 96 ? 0 : 1;
}

TEST_F(FinderWalkTest, TreeWiderThanTheOpenFileLimitIsWalkedWithAboutOneOpenADirectory) {
    // 60 chains of 6 levels, a file at the bottom of each: more directories wait for their
    // children than can be held open.
    for (int chain = 0; chain < 60; ++chain)
        MakeFile("C" + std::to_string(chain) + "/1/2/3/4/5/F.TXT");
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no readers of others
    EXPECT_EXIT(std::exit(WalkUnderLowLimit(Config(), 361, 60)), ::testing::ExitedWithCode(0), "");
}

TEST_F(FinderWalkTest, DirectoriesRemovedWhileTheWalkRunsGiveNothingAndTheWalkGoesOn) {
    for (const char* file : {"A/F.TXT", "B/F.TXT", "C/F.TXT", "B/SUB/F.TXT", "D/DEEP/F.TXT"})
        MakeFile(file);
    StartSearch("F.TXT");
    std::vector<Hit> hits;
    for (int i = 0; i < 2; ++i) {
        terminal.look([&hits, this](const Screen& s) {
            hits.push_back(HitShown(s));
            // While the first place is shown: whatever was read ahead of it or not yet.
            for (const char* gone : {"C", "B/SUB", "D"}) fs::remove_all(root / gone);
        });
        terminal.key(" ");
    }
    terminal.look([](const Screen& s) { EXPECT_EQ(Status(s), EscToExit); });
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].location, "Location.... C:\\A\\");
    EXPECT_EQ(hits[1].location, "Location.... C:\\B\\");
}

}  // namespace
}  // namespace kelp
