// The walk over real trees: the hits of a fixture tree in their order, links, loops,
// depth, and directories that change or cannot be read while the walk runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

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
    file("DOS/.cache/F1.TXT");
    for (int i = 0; i < 600; ++i)
        file("MANY/F" + std::to_string(100 + i) + (i % 3 ? ".TXT" : ".DAT"), static_cast<std::size_t>(i));
    fs::create_directories(root / "EMPTY");
    // Every file and directory of the same fixed time, so that records can be compared.
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const auto& entry : fs::recursive_directory_iterator(root)) fs::last_write_time(entry.path(), when);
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
                std::string location = TextAt(s, 19, 3, 68);
                location.erase(location.find_last_not_of(' ') + 1);
                hits.push_back({location, Shown(TextAt(s, 17, 3, 52))});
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
    for (const std::string name : {"*.*", "*.TXT", "READ*.*", "README", "F1?1.*", "NOTES.TXT",
                                   "*.DAT", "PROG~ELO.*", "ALON~*.*", "?LON*.DAT", "NOMATCH"}) {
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

}  // namespace
}  // namespace kelp
