/*
 * Runs the DOS file layer over a small host directory tree and compares its answers with what a
 * DOS program expects: search results, attributes, error codes, resolved host paths and packed
 * timestamps. Tests typically lay out files and links under the drive's root, make the layer with
 * MakeDos, then query it by DOS paths. Some change the host tree behind a live layer, to see that
 * it does not answer from an outdated listing. The last one maps the drive onto the host's own
 * root instead.
 */
#include <sys/stat.h>
#include <sys/types.h>
#include <utime.h>

#include <ctime>

#include "tests/dos/dos_fixture.h"
#include "tests/support/host_time.h"

namespace kelp {
namespace {

// The widest search mask used here. Read-only and archive need no bit, since files carrying them
// are found with a mask of 0 too.
constexpr std::uint8_t All = attr::Hidden | attr::System | attr::Directory;

TEST_F(DosTest, FindListsInByteOrderWithDotEntriesOnlyInSubdirectories) {
    File("b.txt");
    File("B.TXT");
    File("a.txt");
    Dir("Sub");
    File("Sub/y");
    auto dos = MakeDos();
    // The order is that of the host names, not of the DOS names shown: b.txt comes last although
    // its alias B~QOZ.TXT would sort second. It needs the alias because B.TXT, its case twin, is
    // earlier in byte order and keeps its name.
    EXPECT_EQ(Names(*dos, "C:\\*.*"),
              (std::vector<std::string>{"B.TXT", "Sub", "a.txt", "B~QOZ.TXT"}));
    EXPECT_EQ(Names(*dos, "C:\\SUB\\*.*"), (std::vector<std::string>{".", "..", "y"}));
    // With a mask of 0 the dot entries drop out, being directories.
    EXPECT_EQ(Names(*dos, "sub/*.*", 0), (std::vector<std::string>{"y"}));
    EXPECT_EQ(Names(*dos, "\\*.TXT"), (std::vector<std::string>{"B.TXT", "a.txt", "B~QOZ.TXT"}));
    // No backslash follows the drive letter, so the pattern is taken from the current directory,
    // here the root.
    EXPECT_EQ(Names(*dos, "C:B*.*"), (std::vector<std::string>{"B.TXT", "B~QOZ.TXT"}));
    const DirEntry dot = Entry(*dos, "SUB\\*.*");
    EXPECT_EQ(dot.attribute, attr::Directory);
}

TEST_F(DosTest, FindAnswersForMissingEmptyAndUnmatchedDirectories) {
    Dir("empty");
    File("file.txt");
    auto dos = MakeDos();
    FindState state;
    DirEntry entry;
    EXPECT_EQ(dos->FindFirst("C:\\NOWHERE\\*.*", 0, state, entry), doscode::PathNotFound);
    EXPECT_EQ(dos->FindFirst("C:\\FILE.TXT\\*.*", 0, state, entry), doscode::PathNotFound);
    // The directory exists, so having nothing to show is not a path error. A file used as a
    // directory, as above, is one.
    EXPECT_EQ(dos->FindFirst("C:\\EMPTY\\*.*", 0, state, entry), doscode::NoMoreFiles);
    EXPECT_EQ(dos->FindFirst("C:\\*.BAT", All, state, entry), doscode::NoMoreFiles);
    EXPECT_EQ(dos->FindNext(state, entry), doscode::NoMoreFiles);
    // The directory bit lets "." and ".." through, so even an empty subdirectory gives two entries
    // before the search ends.
    EXPECT_EQ(dos->FindFirst("C:\\EMPTY\\*.*", attr::Directory, state, entry), 0);
    EXPECT_EQ(dos->FindNext(state, entry), 0);
    EXPECT_EQ(dos->FindNext(state, entry), doscode::NoMoreFiles);
}

TEST_F(DosTest, AttributesTellDirectoriesHiddenReadOnlyAndSystemEntries) {
    Dir("dir");
    File(".hidden");
    File("plain.txt");
    File("locked.txt");
    ReadOnly("locked.txt");
    Dir(".git");
    mkfifo((root / "pipe").c_str(), 0644);
    fs::create_symlink("/etc", root / "outside");
    // The target would lie inside the drive but does not exist. Such a link is shown as a system
    // entry, just like one leading outside.
    fs::create_symlink(root / "nothing", root / "dangling");
    fs::create_symlink("plain.txt", root / "inside");
    fs::create_directory_symlink("dir", root / "dirlink");
    auto dos = MakeDos();
    struct Case {
        const char* name;
        std::uint8_t attribute;
    };
    const Case cases[] = {
        {"dir", attr::Directory},
        {"HIDD~EG5", attr::Hidden | attr::Archive},
        {"plain.txt", attr::Archive},
        {"locked.txt", attr::ReadOnly | attr::Archive},
        {"GIT~ZNJ", attr::Hidden | attr::Directory},
        {"pipe", attr::System},
        {"outside", attr::System},
        {"dangling", attr::System},
        {"inside", attr::Archive},
        {"dirlink", attr::Directory},
    };
    for (const Case& c : cases) {
        std::uint8_t attribute = 0;
        ASSERT_EQ(dos->GetAttributes(c.name, attribute), 0) << c.name;
        EXPECT_EQ(attribute, c.attribute) << c.name;
        // A search must report the same attribute as the direct query.
        EXPECT_EQ(Entry(*dos, std::string("C:\\") + c.name, All).attribute, c.attribute) << c.name;
    }
    // Plain searches see plain, read-only and archive files only.
    EXPECT_EQ(Names(*dos, "*.*", 0),
              (std::vector<std::string>{"inside", "locked.txt", "plain.txt"}));
    // The size is that of the target. The link's own size would be 9, the length of "plain.txt".
    EXPECT_EQ(Entry(*dos, "INSIDE", 0).size, 1u);
    std::uint8_t rootAttribute = 0;
    EXPECT_EQ(dos->GetAttributes("C:\\", rootAttribute), 0);
    EXPECT_EQ(rootAttribute, attr::Directory);
}

TEST_F(DosTest, PathsNeverLeaveTheDrive) {
    Dir("in/deep");
    File("in/deep/f.txt");
    fs::create_directory_symlink("/etc", root / "out");
    fs::create_directory_symlink(root / "in", root / "back");
    auto dos = MakeDos("in");
    std::string host;
    // Surplus ".." steps stop at the root instead of climbing into the host's directories above
    // it.
    EXPECT_EQ(dos->HostPath("..\\..\\..\\..\\X.TXT", host), 0);
    EXPECT_EQ(host, (root / "X.TXT").string());
    EXPECT_EQ(dos->ChangeDirectory("..\\.."), 0);
    EXPECT_EQ(dos->CurrentDirectory(0), "");
    FindState state;
    DirEntry entry;
    // Searching, changing directory and opening must each refuse the link to /etc, as if no such
    // directory existed.
    EXPECT_EQ(dos->FindFirst("C:\\OUT\\*.*", All, state, entry), doscode::PathNotFound);
    EXPECT_EQ(dos->ChangeDirectory("OUT"), doscode::PathNotFound);
    int handle = 0;
    EXPECT_EQ(dos->Open("OUT\\PASSWD", AccessMode::Read, handle), doscode::PathNotFound);
    // A link inside the drive leads where it points.
    EXPECT_EQ(Names(*dos, "BACK\\DEEP\\*.*", 0), (std::vector<std::string>{"f.txt"}));
}

TEST_F(DosTest, LookupsIgnoreCaseAndTakeAliases) {
    File("Report.Txt", "1");
    File("README", "2");
    File("Readme", "3");
    File("quarterly report.txt", "4");
    auto dos = MakeDos();
    struct Case {
        const char* path;
        const char* host;
    };
    // An exact spelling wins, so README and Readme each find their own file. "readme" matches
    // neither exactly and goes to README, the first in byte order; the other twin is also
    // reachable by its alias.
    const Case cases[] = {
        {"REPORT.TXT", "Report.Txt"},
        {"report.txt", "Report.Txt"},
        {"README", "README"},
        {"Readme", "Readme"},
        {"readme", "README"},
        {"READ~XGN", "Readme"},
        {"quar~zkk.txt", "quarterly report.txt"},
        {"QUARTERLY REPORT.TXT", "quarterly report.txt"},
    };
    for (const Case& c : cases) {
        std::string host;
        EXPECT_EQ(dos->HostPath(c.path, host), 0) << c.path;
        EXPECT_EQ(host, (root / c.host).string()) << c.path;
    }
    std::string host;
    // A missing last name still resolves, spelled as typed, so that a file can be created there. A
    // missing directory before it is an error.
    EXPECT_EQ(dos->HostPath("NEW.TXT", host), 0);
    EXPECT_EQ(host, (root / "NEW.TXT").string());
    EXPECT_EQ(dos->HostPath("NODIR\\NEW.TXT", host), doscode::PathNotFound);
    FileId a, b;
    EXPECT_EQ(dos->Identity("report.txt", a), 0);
    EXPECT_EQ(dos->Identity("C:\\REPORT.TXT", b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(dos->Identity("NONE.TXT", a), doscode::FileNotFound);
    EXPECT_EQ(dos->Identity("NODIR\\NONE.TXT", a), doscode::PathNotFound);
}

TEST_F(DosTest, DescendingIntoAListedDirectoryFindsWhatIsThereNow) {
    File("sub/old.txt");
    File("SUB/twin.txt");
    File("keep/k.txt");
    auto dos = MakeDos();
    EXPECT_EQ(Names(*dos, "C:\\*.*"), (std::vector<std::string>{"SUB", "keep", "SUB~KZ9"}));
    EXPECT_EQ(Names(*dos, "C:\\SUB~KZ9\\*.*", 0), std::vector<std::string>{"old.txt"});
    // The exact host spelling picks the lower-case directory, although its twin SUB holds the
    // plain DOS name.
    EXPECT_EQ(Names(*dos, "C:\\sub\\*.*", 0), std::vector<std::string>{"old.txt"});
    EXPECT_EQ(Names(*dos, "C:\\SUB\\*.*", 0), std::vector<std::string>{"twin.txt"});
    // Replaced after the listing: by another directory, then by a link out of the drive.
    fs::rename(root / "sub", root / "gone");
    File("sub/new.txt");
    // The alias depends on the name, so the new directory answers to the old alias, but its
    // contents must be the new ones.
    EXPECT_EQ(Names(*dos, "C:\\SUB~KZ9\\*.*", 0), std::vector<std::string>{"new.txt"});
    // Lists the root while keep is still a real directory, so that the swap for a link comes after
    // the layer has seen it.
    Names(*dos, "C:\\*.*");
    fs::remove_all(root / "keep");
    fs::create_directory_symlink("/etc", root / "keep");
    FindState state;
    DirEntry entry;
    EXPECT_EQ(dos->FindFirst("C:\\keep\\*.*", 0, state, entry), doscode::PathNotFound);
}

TEST_F(DosTest, TimesComeFromTheModificationTimeClampedToTheDosRange) {
    File("old");
    File("now");
    File("far");
    auto stamp = [&](const char* name, int year, int month, int day, int hour, int minute,
                     int second) {
        // A failed assertion leaves only this lambda, not the test.
        ASSERT_TRUE(test::SetLocalTime(root / name, year, month, day, hour, minute, second))
            << name;
    };
    stamp("old", 1975, 6, 1, 12, 0, 0);
    stamp("now", 2026, 3, 5, 13, 7, 9);
    stamp("far", 2150, 1, 1, 0, 0, 0);
    auto dos = MakeDos();
    struct Case {
        const char* name;
        std::uint16_t date, time;
    };
    // A date packs years since 1980, month and day; a time packs hours, minutes and two-second
    // units. So 2026 gives 46, and 9 seconds give 4. The year 1975 is raised to 1 January 1980 at
    // midnight, and 2150 is lowered to 31 December 2107, 23:59:58.
    const Case cases[] = {
        {"old", 1 << 5 | 1, 0},
        {"now", (46 << 9) | (3 << 5) | 5, (13 << 11) | (7 << 5) | 4},
        {"far", (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& c : cases) {
        const DirEntry e = Entry(*dos, c.name, 0);
        EXPECT_EQ(e.date, c.date) << c.name;
        EXPECT_EQ(e.time, c.time) << c.name;
    }
}

TEST_F(DosTest, PseudoFileSystemMountPointsAreSystemDirectories) {
    DosConfig config = DosConfig::parse("C=/", "1");
    config.startDirectory = "/";
    Dos dos(config);
    std::uint8_t attribute = 0;
    if (dos.GetAttributes("C:\\proc", attribute) != 0) GTEST_SKIP() << "no /proc";
    EXPECT_EQ(attribute, attr::Directory | attr::System);
    EXPECT_EQ(Entry(dos, "C:\\proc", All).attribute, attr::Directory | attr::System);
    // The system bit keeps the mount point out of a search that asks for directories alone.
    EXPECT_EQ(Names(dos, "C:\\proc", attr::Directory), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelp
