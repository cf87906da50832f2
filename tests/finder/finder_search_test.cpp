// The walk over a drive, the places found, and the errors of a search.
#include <cerrno>

#include "tests/finder/finder_fixture.h"

namespace kelp {
namespace {

// Searches real temporary directories and checks which hits appear, in which order, and what the
// status line says at each wait. Most tests queue a search with StartSearch, read each hit in a
// look before the key that passes on from it, and compare the collected hits once RunFinder has
// returned. Read errors come from a host object handed to RunFinder. The progress test builds its
// own machine instead, because it needs a terminal that types during the search and a clock that
// does not depend on real time.
constexpr std::uint8_t Yellow = 0x0E;
constexpr std::uint8_t BlinkingYellow = 0x8E;

std::string Found(const std::string& name) {
    // Pads to the 12 cells of a name, 25 characters with the label, as HitShown reads by default.
    // The name must not exceed 12 characters: the subtraction is unsigned and would wrap.
    return "Found file.. " + name + std::string(12 - name.size(), ' ');
}

TEST_F(FinderTest, WalkIsBreadthFirstAndLeavesHiddenPlacesAndLinkLoopsOut) {
    for (const char* file : {"F.TXT", "UTIL/F.TXT", "DOS/F.TXT", "DOS/SUB/F.TXT", "UTIL/X/F.TXT",
                             "DOS/SUB/DEEP/F.TXT", ".hidden/F.TXT", ".hidden/IN/F.TXT"})
        MakeFile(file);
    MakeFile("DOS/G.TXT");
    // Link targets are relative to the directory that holds the link, so both LOOP and UP lead
    // back to the root. Entering them would find the same files again under ever longer paths.
    fs::create_directory_symlink("../..", root / "DOS/SUB/LOOP");
    fs::create_directory_symlink("..", root / "UTIL/UP");
    fs::create_directory_symlink(base, root / "OUT");  // leaves the drive
    StartSearch("f.txt");
    std::vector<Hit> hits;
    // Eight files are called F.TXT, but the two below .hidden do not count. A seventh hit would
    // show up in the next look, which expects the finder back at its field.
    AcknowledgeHits(6, hits);
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Status(s), EscToExit);
        EXPECT_EQ(Field(s), "f.txt       ");
    });
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
    // Level by level: the root, its directories, theirs, and then DEEP. Directories of one level
    // come in name order below their parents, so DOS precedes UTIL although UTIL was made first.
    const std::vector<std::string> expected = {"C:\\",          "C:\\DOS\\",
                                               "C:\\UTIL\\",    "C:\\DOS\\SUB\\",
                                               "C:\\UTIL\\X\\", "C:\\DOS\\SUB\\DEEP\\"};
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].location, "Location.... " + expected[i]);
        EXPECT_EQ(hits[i].found, Found("F.TXT"));
    }
}

TEST_F(FinderTest, HitsOfThreeDirectoriesAreShownOneKeyEachWithTheirLocation) {
    MakeFile("D1/X1.TXT", "12345");
    MakeFile("D2/X2.TXT");
    MakeFile("D2/X3.TXT");
    MakeFile("D2/Y.TXT");
    MakeFile("D3/X4.TXT");
    StartSearch("X*.TXT");
    std::vector<Hit> hits;
    // No key follows this look, so the first look of AcknowledgeHits sees the same hit again.
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Status(s), EscToStop);
        EXPECT_EQ(AttributeAt(s, 24, 3), Yellow);
        // The size stands right-aligned in the eight cells behind label and name; the file holds
        // five bytes.
        EXPECT_EQ(TextAt(s, 17, 3, 52).substr(25, 8), "       5");
        EXPECT_FALSE(s.cursorVisible());
    });
    AcknowledgeHits(4, hits);
    terminal.look([](const Screen& s) {
        for (int row = 17; row <= 22; ++row) EXPECT_EQ(TextAt(s, row, 3, 67), std::string(67, ' '));
        EXPECT_EQ(Status(s), EscToExit);
        EXPECT_EQ(Field(s), "X*.TXT      ");
        EXPECT_EQ(s.cursorColumn(), 21);
    });
    // Enter at once repeats the same search.
    terminal.key(keys::Enter);
    // The repeated search starts from the beginning, so the fifth hit collected is X1.TXT again.
    // The first Esc then stops at the second hit and the next one leaves.
    AcknowledgeHits(1, hits);
    terminal.key(keys::Esc).key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
    const std::vector<std::pair<std::string, std::string>> expected = {{"C:\\D1\\", "X1.TXT"},
                                                                       {"C:\\D2\\", "X2.TXT"},
                                                                       {"C:\\D2\\", "X3.TXT"},
                                                                       {"C:\\D3\\", "X4.TXT"},
                                                                       {"C:\\D1\\", "X1.TXT"}};
    ASSERT_EQ(hits.size(), expected.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].location, "Location.... " + expected[i].first) << i;
        EXPECT_EQ(hits[i].found, Found(expected[i].second)) << i;
    }
}

TEST_F(FinderTest, EscOnTheFirstHitEndsTheSearchAndClearsTheWorkArea) {
    MakeFile("A.TXT");
    MakeFile("D/A.TXT");
    StartSearch("A.TXT");
    terminal.key(keys::Esc);
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Status(s), EscToExit);
        for (int row = 17; row <= 22; ++row) EXPECT_EQ(TextAt(s, row, 3, 67), std::string(67, ' '));
    });
    // The only Esc was spent on the hit. The finder is still waiting at its field when the script
    // runs out, hence false.
    EXPECT_FALSE(RunFinder(Config()));
    EXPECT_TRUE(terminal.finished());
}

TEST_F(FinderTest, NameFoundNowhereSaysSoUntilAKey) {
    MakeFile("D/README.TXT");
    MakeFile(".hidden/README");
    MakeFile("READ/ME.TXT");
    // None of the three places may match: README.TXT has an extension the name lacks, the plain
    // README lies in a hidden directory, and READ/ME.TXT only resembles it when joined.
    StartSearch("README");
    terminal.look([](const Screen& s) {
        EXPECT_EQ(Status(s), NoFilesFound);
        EXPECT_EQ(AttributeAt(s, 24, 3), Yellow);
    });
    terminal.key(" ");
    terminal.look([](const Screen& s) { EXPECT_EQ(Status(s), EscToExit); });
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
}

TEST_F(FinderTest, LongPathIsShownAsItsLast55Characters) {
    const std::string host = "DIR0001A/DIR0002A/DIR0003A/DIR0004A/DIR0005A/DIR0006A/XY";
    // Three characters for the drive, six times nine for the long names and three for the last
    // make 60. Cutting five leaves 55, starting at R0001A, and these fill the 68 cells of the row
    // together with the 13 of the label.
    const std::string path = "C:\\DIR0001A\\DIR0002A\\DIR0003A\\DIR0004A\\DIR0005A\\DIR0006A\\XY\\";
    ASSERT_EQ(path.size(), 60u);
    MakeFile(host + "/DEEP.TXT");
    StartSearch("DEEP.TXT");
    std::vector<Hit> hits;
    AcknowledgeHits(1, hits);
    terminal.key(keys::Esc);
    EXPECT_TRUE(RunFinder(Config()));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].location, "Location.... " + path.substr(5));
}

TEST_F(FinderTest, DriveWithoutADiskBlinksNotReadyAndTheDriveListStaysUsable) {
    struct Case {
        std::string what;
        int downs;  // to the drive without a disk
    };
    MakeDirectory("E");
    DosConfig config = Config();
    config.drives.push_back({'D', (base / "missing").string()});
    config.drives.push_back({'E', (root / "E").string()});
    // A: is where the list starts. Two steps down pass C: and reach D:, whose directory is never
    // made.
    const Case cases[] = {{"A: unmapped", 0}, {"D: mapped to a missing directory", 2}};
    for (const Case& c : cases) {
        for (int i = 0; i < c.downs; ++i) terminal.key(keys::Down);
        terminal.type("*.*").key(keys::Enter);
        terminal.look([&c](const Screen& s) {
            EXPECT_EQ(Status(s), DriveNotReady) << c.what;
            EXPECT_EQ(AttributeAt(s, 24, 3), BlinkingYellow) << c.what;
        });
        terminal.key(" ");
        terminal.look([&c](const Screen& s) {
            EXPECT_EQ(Status(s), EscToExit) << c.what;
            EXPECT_EQ(TextAt(s, 13, 75, 2), "A:") << c.what;
            EXPECT_EQ(TextAt(s, 15, 75, 2), "D:") << c.what;
            EXPECT_EQ(TextAt(s, 15, 3, 19), "Filename to find.. ") << c.what;
        });
        // The list still moves: the next drive down is chosen.
        terminal.key(keys::Down);
        // The highlight must have moved exactly one row. E: is mapped so that there is still a
        // drive below D: to move to.
        terminal.look([&c](const Screen& s) {
            EXPECT_EQ(AttributeAt(s, 14 + c.downs, 75), 0x70) << c.what;
            EXPECT_EQ(AttributeAt(s, 13 + c.downs, 75), 0x0F) << c.what;
        });
        terminal.key(keys::Esc);
        EXPECT_TRUE(RunFinder(config)) << c.what;
    }
}

// Host directories named LOCKED cannot be read; the failure is `error`.
class LockedDirectories : public RealHostCalls {
public:
    explicit LockedDirectories(int error) : error_(error) {}
    ssize_t readEntries(int dirFd, void* buffer, size_t size) override {
        // The calling thread's own table: the walk's readers may each have one.
        if (fs::read_symlink("/proc/thread-self/fd/" + std::to_string(dirFd)).filename() ==
            "LOCKED") {
            // Set after the link has been read, since the file system calls above may change errno
            // themselves.
            errno = error_;
            return -1;
        }
        return RealHostCalls::readEntries(dirFd, buffer, size);
    }

private:
    int error_;
};

TEST_F(FinderTest, UnreadableDirectoryGivesNothingAndTheWalkGoesOn) {
    MakeFile("A/LOCKED/F.TXT");
    // Readable itself, but its name is only known from the entries of LOCKED, so the walk never
    // gets there and B gives the only hit.
    MakeFile("A/LOCKED/IN/F.TXT");
    MakeFile("B/F.TXT");
    for (int error : {EACCES, EIO}) {
        LockedDirectories host(error);
        StartSearch("F.TXT");
        std::vector<Hit> hits;
        AcknowledgeHits(1, hits);
        terminal.look([](const Screen& s) { EXPECT_EQ(Status(s), EscToExit); });
        terminal.key(keys::Esc);
        EXPECT_TRUE(RunFinder(Config(), &host)) << error;
        ASSERT_EQ(hits.size(), 1u) << error;
        EXPECT_EQ(hits[0].location, "Location.... C:\\B\\") << error;
    }
}

// A terminal that types one key when the finder shows how far a long search got, once
// the walk has handed out a directory (a slow build may show 0 first).
class KeyDuringSearch : public ScriptedTerminal {
public:
    explicit KeyDuringSearch(std::string key) : key_(std::move(key)) {}
    void idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
              std::chrono::milliseconds timeout) override {
        // A zero timeout tells a quick look for keys from a real wait. Once progress is filled the
        // condition fails, so the key is typed a single time.
        if (timeout.count() == 0 && progress.empty() && Status(screen) != NothingRead) {
            progress = Status(screen);
            progressAttribute = AttributeAt(screen, 24, 3);
            keyboard.push(key_);
        }
        ScriptedTerminal::idle(screen, keyboard, mouse, timeout);
    }
    std::string progress;
    std::uint8_t progressAttribute = 0;

private:
    // Padded to the 40 cells that Status reads, or the comparison could never match.
    inline static const std::string NothingRead =
        "Searching... 0 directories read" + std::string(9, ' ');
    std::string key_;
};

// A search clock on which every look comes a progress interval after the last one, so
// that each look for Esc shows the progress: none of the counts is passed over.
KelpFind::SearchClock SteppingClock() {
    // The lambda owns its time and moves it on by 200 ms at each call, so the result does not
    // depend on the speed of the machine.
    return [now = std::chrono::steady_clock::time_point{}]() mutable {
        return now += std::chrono::milliseconds(200);
    };
}

// The descriptors open in the tables of all threads (the walk's readers may each have
// one of their own).
std::ptrdiff_t OpenDescriptors() {
    std::ptrdiff_t open = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        open += std::distance(fs::directory_iterator(task.path() / "fd"), fs::directory_iterator());
    return open;
}

TEST_F(FinderTest, LongSearchShowsProgressAndStopsOnEscOnlyLeavingNoDirectoryOpen) {
    MakeFile("D1/F.TXT");
    // Directories enough to keep the walk busy behind D1, which holds the only match.
    for (int i = 0; i < 40; ++i) MakeFile("D2/S" + std::to_string(i) + "/IN/G.TXT");
    struct Case {
        std::string key;
        bool stops;
    };
    const Case cases[] = {{keys::Esc, true}, {"x", false}};
    for (const Case& c : cases) {
        KeyDuringSearch typing(c.key);
        typing.key(keys::Down).type("F.TXT").key(keys::Enter);
        std::string found;
        // After Esc this look meets the field again with an empty work area; after x, which must
        // not stop the search, it meets the hit.
        typing.look([&found](const Screen& s) { found = TextAt(s, 17, 3, 25); });
        typing.key(keys::Esc);
        // When the search went on, the first Esc is used up by the hit and a second is needed to
        // leave.
        if (!c.stops) typing.key(keys::Esc);
        Dos drives(Config());
        // Readers started later would add their descriptors to the second count and look like
        // directories left open.
        DirectoryWalk(drives, 2, "F.TXT");  // the readers made first, as they are kept
        const std::ptrdiff_t descriptors = OpenDescriptors();
        Machine pc(typing, clock, drives);
        KelpFind(pc, std::chrono::milliseconds(0), SteppingClock()).Run();
        EXPECT_EQ(OpenDescriptors(), descriptors) << c.key;
        EXPECT_EQ(typing.progress, "Searching... 1 directories read" + std::string(9, ' '));
        EXPECT_EQ(typing.progressAttribute, Yellow);
        EXPECT_EQ(found, c.stops ? std::string(25, ' ') : Found("F.TXT")) << c.key;
    }
}

}  // namespace
}  // namespace kelp
