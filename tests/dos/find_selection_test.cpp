// Which entries a search returns when Dos looks at the host only for the entries that can
// be selected: an exact search, a file system that tells no entry types, a large directory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/dos/dos_fixture.h"

namespace kelp {

namespace {

using Found = std::tuple<std::string, int, std::uint64_t, std::uint16_t, std::uint16_t>;

std::vector<Found> Search(Dos& dos, const std::string& pattern, std::uint8_t attribute,
                          bool exact) {
    // FindFirst fills the state that FindNext carries on from. The loop ends at the first code
    // other than 0, so a search that fails outright and one that finds nothing both give an empty
    // list.
    std::vector<Found> found;
    FindState state;
    DirEntry e;
    for (int code = dos.FindFirst(pattern, attribute, state, e, exact); code == 0;
         code = dos.FindNext(state, e))
        found.emplace_back(e.name, e.attribute, e.size, e.time, e.date);
    return found;
}

std::vector<std::string> NamesOf(const std::vector<Found>& found) {
    std::vector<std::string> names;
    for (const auto& f : found) names.push_back(std::get<0>(f));
    return names;
}

// The real host, with every directory entry's type hidden as some file systems do.
class NoEntryTypes : public RealHostCalls {
public:
    int listTypes(int dirFd, Listing& listing) override {
        // The real listing goes into an object of its own and is copied name by name in the same
        // order with its types left out. The real answer is passed on, so a failure stays one.
        Listing told;
        const int answer = RealHostCalls::listTypes(dirFd, told);
        for (std::size_t i = 0; i < told.size(); ++i) listing.add(told.name(i), DT_UNKNOWN);
        return answer;
    }
};

// The real host, where every entry whose name ends in "3.DAT" is gone by the time it is
// stat'ed (removed after the listing).
class GoneBeforeStat : public RealHostCalls {
public:
    class Queue : public EntryStatQueue {
    public:
        explicit Queue(std::unique_ptr<EntryStatQueue> inner) : inner_(std::move(inner)) {}
        void give(std::vector<const char*> names) override {
            // Copied before the names are moved on, because take receives stats without names. The
            // copy holds pointers, so the name texts must stay in place until the batch has been
            // taken.
            given_.push_back(names);
            inner_->give(std::move(names));
        }
        void take(std::vector<EntryStat>& stats) override {
            inner_->take(stats);
            // Batches come back in the order they were given, so the oldest names belong to these
            // stats, index by index. An empty EntryStat stands for an entry that no longer exists.
            for (std::size_t i = 0; i < stats.size(); ++i)
                if (std::string_view(given_.front()[i]).ends_with("3.DAT")) stats[i] = {};
            // Dropping the batch lets the next take pair with the next give.
            given_.erase(given_.begin());
        }

    private:
        std::unique_ptr<EntryStatQueue> inner_;
        std::vector<std::vector<const char*>> given_;
    };
    std::unique_ptr<EntryStatQueue> statQueue(int dirFd) override {
        return std::make_unique<Queue>(RealHostCalls::statQueue(dirFd));
    }
};

}  // namespace

class FindSelectionTest : public DosTest {
protected:
    // One entry of every kind in D: plain, read-only and hidden files and directories, a
    // fifo, and links that stay inside the drive or leave it.
    void MakeEveryKind() {
        // The tests below rely on how these entries turn into attributes. A leading dot makes an
        // entry hidden, the fifo and the link to "/" become System entries, and links to a.txt and
        // sub count as the file and the directory they lead to.
        File("d/a.txt", "abc");
        File("d/ro.txt");
        ReadOnly("d/ro.txt");
        File("d/.h");
        Dir("d/sub");
        Dir("d/.hid");
        Dir("d/rodir");
        chmod((root / "d/rodir").c_str(), 0555);
        ASSERT_EQ(mkfifo((root / "d/pipe").c_str(), 0644), 0);
        fs::create_symlink("a.txt", root / "d/ln");
        fs::create_directory_symlink("sub", root / "d/dl");
        fs::create_symlink("/", root / "d/out");
    }
};

TEST_F(FindSelectionTest, ExactSearchGivesWhatTheDosSelectionKeepsOfThatAttribute) {
    MakeEveryKind();
    auto dos = MakeDos();
    const std::uint8_t attributes[] = {0,
                                       attr::ReadOnly,
                                       attr::Hidden,
                                       attr::System,
                                       attr::Directory,
                                       attr::Directory | attr::Hidden,
                                       attr::Directory | attr::System,
                                       attr::Hidden | attr::System | attr::Directory};
    for (const char* pattern : {"D\\*.*", "D\\*", "D\\S*.*", "D\\*.TXT", "D\\?L"}) {
        for (std::uint8_t attribute : attributes) {
            // The expected result is built from the ordinary search, which also returns entries
            // with attributes beyond those asked for. Archive is masked out before comparing
            // because plain files carry it, and without that attribute 0 would match none of them.
            std::vector<Found> kept;
            for (const Found& f : Search(*dos, pattern, attribute, false))
                if ((std::get<1>(f) & ~attr::Archive) == attribute) kept.push_back(f);
            EXPECT_EQ(Search(*dos, pattern, attribute, true), kept)
                << pattern << " attribute " << int(attribute);
        }
    }
    EXPECT_EQ(NamesOf(Search(*dos, "D\\*.*", 0, true)), (std::vector<std::string>{"a.txt", "ln"}));
    // "rodir" is listed under Directory alone: a directory without write permission is not given
    // the ReadOnly attribute.
    EXPECT_EQ(NamesOf(Search(*dos, "D\\*.*", attr::Directory, true)),
              (std::vector<std::string>{".", "..", "dl", "rodir", "sub"}));
    EXPECT_EQ(NamesOf(Search(*dos, "D\\*.*", attr::System, true)),
              (std::vector<std::string>{"out", "pipe"}));
}

TEST_F(FindSelectionTest, EntriesWithoutATypeFromTheHostAreFoundAlike) {
    MakeEveryKind();
    auto dos = MakeDos();
    NoEntryTypes host;
    auto untyped = MakeDos("", &host);
    // 0x16 is Hidden, System and Directory together (0x02 + 0x04 + 0x10), the widest of these
    // searches. Without types from the host, telling directories, fifos and links apart has to
    // rest on their stats.
    for (std::uint8_t attribute : {0, 0x10, 0x16}) {
        for (bool exact : {false, true}) {
            EXPECT_EQ(Search(*untyped, "D\\*.*", attribute, exact),
                      Search(*dos, "D\\*.*", attribute, exact))
                << int(attribute) << " exact " << exact;
        }
    }
}

TEST_F(FindSelectionTest, LargeDirectoryGivesEveryEntryInByteOrderWithItsOwnSize) {
    constexpr int Files = 1500;
    std::vector<std::string> expected;
    for (int i = 0; i < Files; ++i) {
        const std::string name = "F" + std::to_string(i) + ".DAT";
        File("big/" + name, std::string(static_cast<std::size_t>(i % 97), 'x'));
        // Numbers ending in 3 become read-only below, and an exact search for attribute 0 leaves
        // them out: 150 of 1500, so 1350 names remain.
        if (i % 10 != 3) expected.push_back(name);
    }
    for (int i = 3; i < Files; i += 10) ReadOnly("big/F" + std::to_string(i) + ".DAT");
    Dir("big/SUBDIR");
    // Byte order, not number order: F10.DAT comes before F2.DAT.
    std::sort(expected.begin(), expected.end());
    auto dos = MakeDos();
    const std::vector<Found> found = Search(*dos, "BIG\\*.*", 0, true);
    ASSERT_EQ(NamesOf(found), expected);
    for (const Found& f : found) {
        const std::string& name = std::get<0>(f);
        EXPECT_EQ(std::get<1>(f), attr::Archive) << name;
        // The size gives away a stat that was matched to the wrong name. For F150.DAT, stoi stops
        // at the dot and reads 150, and 150 % 97 is 53 bytes.
        EXPECT_EQ(std::get<2>(f), static_cast<std::uint64_t>(std::stoi(name.substr(1)) % 97))
            << name;
    }
    // The read-only files are back in this search, since it is not exact.
    EXPECT_EQ(Search(*dos, "BIG\\*.*", 0x16, false).size(), Files + 3u);  // . .. SUBDIR
}

// Many batches of stats, among entries that are no candidates (a directory, names the
// pattern leaves out) and entries gone before their stat: each entry keeps its own size.
TEST_F(FindSelectionTest, LargeDirectoryKeepsEachEntrysOwnStatAcrossBatches) {
    constexpr int Files = 3000;
    for (int i = 0; i < Files; ++i)
        File("big/F" + std::to_string(i) + ".DAT", std::string(static_cast<std::size_t>(i % 89), 'x'));
    // Its name falls among those of the files, yet as a directory it is no candidate for attribute
    // 0. Were it counted, the stats after it would shift by one entry.
    Dir("big/F5.DAT.D");
    const std::vector<std::pair<const char*, bool (*)(int)>> patterns = {
        {"BIG\\*.*", [](int) { return true; }},
        {"BIG\\F1*.DAT", [](int i) { return std::to_string(i)[0] == '1'; }},
        {"BIG\\F??.*", [](int i) { return i < 100; }},
    };
    for (const bool gone : {false, true}) {
        GoneBeforeStat host;
        auto dos = MakeDos("", gone ? &host : nullptr);
        for (const auto& [pattern, selected] : patterns) {
            std::vector<std::string> expected;
            // A number ends in 3 just when the name ends in "3.DAT", the entries that
            // GoneBeforeStat takes away. They must be left out without disturbing their
            // neighbours' sizes.
            for (int i = 0; i < Files; ++i)
                if (selected(i) && !(gone && i % 10 == 3))
                    expected.push_back("F" + std::to_string(i) + ".DAT");
            std::sort(expected.begin(), expected.end());
            const std::vector<Found> found = Search(*dos, pattern, 0, true);
            ASSERT_EQ(NamesOf(found), expected) << pattern << " gone " << gone;
            for (const Found& f : found)
                EXPECT_EQ(std::get<2>(f),
                          static_cast<std::uint64_t>(std::stoi(std::get<0>(f).substr(1)) % 89))
                    << std::get<0>(f);
        }
    }
}

TEST_F(FindSelectionTest, SearchesLeaveNoDirectoryOpen) {
    MakeEveryKind();
    auto dos = MakeDos();
    const auto openFiles = [] {
        // The iterator holds a descriptor of its own while it counts. It does so in both counts,
        // so the comparison is not affected.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto before = openFiles();
    // The patterns cover a search with many results, one with none, an empty subdirectory and a
    // single name, because a search can end, and has to close its directory, in each of these
    // ways.
    for (const char* pattern : {"D\\*.*", "D\\NOTHING.*", "D\\SUB\\*.*", "D\\A.TXT"})
        for (std::uint8_t attribute : {0, 0x10, 0x16})
            for (bool exact : {false, true}) Search(*dos, pattern, attribute, exact);
    EXPECT_EQ(openFiles(), before);
}

}  // namespace kelp
