/*
 * Checks how setting text becomes a table of drive letters over host directories, and how a Dos
 * built on that table keeps its place in it. DosConfig::parse reads the text or throws
 * SettingError. The Dos then derives its starting drive and directory from the host's and moves
 * the host's working directory along as the current drive or directory changes. Refused paths come
 * back as DOS codes, while a drive with no directory behind it throws DosError 71. The tests share
 * the process's working directory, which several of them change.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <functional>

#include "platform/disk/dos_files.h"
#include "platform/dos_error.h"
#include "platform/setting_error.h"
#include "tests/dos/dos_fixture.h"

namespace kelp {
namespace {

// Blanks around entries, letters and paths are dropped, letters are raised to upper case, host
// paths are normalized and the result is in letter order. So " d = /tmp/../tmp/ , c=/ " gives C at
// "/" and then D at "/tmp". An empty entry between two commas is skipped, and an empty or blank
// text falls back to C=/ with one floppy.
TEST(DriveTable, IsReadFromItsSettingText) {
    struct Case {
        const char* drives;
        const char* floppies;
        std::vector<std::pair<char, std::string>> mapped;
        int floppyCount;
    };
    const Case cases[] = {
        {"", "", {{'C', "/"}}, 1},
        {"A=/media/usb,C=/,D=/home/me/work",
         "2",
         {{'A', "/media/usb"}, {'C', "/"}, {'D', "/home/me/work"}},
         2},
        {" d = /tmp/../tmp/ , c=/ ", " 2 ", {{'C', "/"}, {'D', "/tmp"}}, 2},
        {"C=/,,F=/usr//share/.,", "1", {{'C', "/"}, {'F', "/usr/share"}}, 1},
        {" ", " ", {{'C', "/"}}, 1},
    };
    for (const Case& c : cases) {
        const DosConfig config = DosConfig::parse(c.drives, c.floppies);
        std::vector<std::pair<char, std::string>> mapped;
        for (const auto& d : config.drives) mapped.emplace_back(d.letter, d.hostRoot);
        EXPECT_EQ(mapped, c.mapped) << c.drives;
        EXPECT_EQ(config.floppies, c.floppyCount) << c.floppies;
    }
}

// A value that cannot be read is refused, naming the entry, and never widened to C=/.
TEST(DriveTable, RefusesAValueItCannotRead) {
    const auto entry = [](const std::string& text) {
        return "KELP_DRIVES: cannot read \"" + text +
               "\" (each entry is LETTER=DIRECTORY, as C=/home/me)";
    };
    struct Case {
        const char* drives;
        const char* floppies;
        std::string message;
    };
    // Only the entry at fault is quoted, without the blank before it: "C=/, D:/srv/x" names
    // "D:/srv/x". Commas with no entry among them are refused as a whole, unlike the single empty
    // entry skipped in the test above. Control characters are shown as '?', so that a setting
    // cannot send escapes to the terminal through its own error message.
    const Case cases[] = {
        {"bogus", "", entry("bogus")},
        {"C:/srv/x", "", entry("C:/srv/x")},
        {"C=/, D:/srv/x", "", entry("D:/srv/x")},
        {"=/srv", "", entry("=/srv")},
        {"CC=/y", "", entry("CC=/y")},
        {"7=/z", "", entry("7=/z")},
        {"C=/,E=", "", entry("E=")},
        {",,,", "", entry(",,,")},
        {"C=/tmp,c=/", "",
         "KELP_DRIVES: cannot read \"c=/\" (a drive letter mapped a second time)"},
        {"C=/", "3", "KELP_FLOPPIES: cannot read \"3\" (1 or 2)"},
        {"C=/", "one", "KELP_FLOPPIES: cannot read \"one\" (1 or 2)"},
        {"\x1b]0;x\x07", "", entry("?]0;x?")},
    };
    for (const Case& c : cases) {
        try {
            DosConfig::parse(c.drives, c.floppies);
            // Reached only when parse returns normally; without it an accepted bad value would
            // pass unnoticed.
            ADD_FAILURE() << c.drives << " " << c.floppies << " was read";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// SelectDrive takes a number counted from A=0 and answers with a count of drives. With C alone the
// count is raised to 5; with G mapped it is 7, as G is the seventh letter.
TEST_F(DosTest, LogicalDrivesAreTheHighestMappedLetterAtLeastFive) {
    EXPECT_EQ(MakeDos()->SelectDrive(2), 5);
    EXPECT_EQ(MakeDos("", nullptr, ",G=" + root.string())->SelectDrive(2), 7);
}

TEST_F(DosTest, StartsOnTheDriveAndDirectoryOfTheWorkingDirectory) {
    Dir("srv/menu");
    Dir("Long Directory Name/sub");
    Dir("other");
    struct Case {
        const char* start;
        const char* directory;
    };
    const Case cases[] = {
        {"", ""}, {"srv/menu", "srv\\menu"}, {"Long Directory Name/sub", "LONG~SLJ\\sub"}};
    for (const Case& c : cases) {
        auto dos = MakeDos(c.start);
        // CurrentDrive counts from A=0, so C is 2, while CurrentDirectory counts from A=1, so C is
        // 3 and 0 stands for the current drive. A name that fits 8.3 keeps its host spelling;
        // "Long Directory Name" does not fit and is shown by its alias.
        EXPECT_EQ(dos->CurrentDrive(), 2) << c.start;
        EXPECT_EQ(dos->CurrentDirectory(0), c.directory) << c.start;
        EXPECT_EQ(dos->CurrentDirectory(3), c.directory) << c.start;
    }
    // The longest drive root wins; outside every drive, the first drive's root.
    DosConfig config = DosConfig::parse(
        "C=" + root.string() + ",E=" + (root / "srv").string() + ",D=" + (root / "other").string(),
        "1");
    // This directory lies below both C's root and E's root. E's is the longer, so the start is
    // drive 4 (E) and the directory is "menu", not "srv\menu".
    config.startDirectory = (root / "srv/menu").string();
    Dos nested(config);
    EXPECT_EQ(nested.CurrentDrive(), 4);
    EXPECT_EQ(nested.CurrentDirectory(0), "menu");
    config.startDirectory = "/";
    Dos outside(config);
    EXPECT_EQ(outside.CurrentDrive(), 2);
    EXPECT_EQ(outside.CurrentDirectory(0), "");
}

TEST_F(DosTest, EachDriveKeepsItsOwnCurrentDirectoryAndMovesTheHostThere) {
    Dir("one/two");
    Dir("d/sub");
    auto dos = MakeDos("one", nullptr, ",D=" + (root / "d").string());
    // Naming another drive changes the directory remembered for that drive, not the current one: D
    // moves to "sub" while drive 0, still C, stays in "one".
    EXPECT_EQ(dos->ChangeDirectory("D:SUB"), 0);
    EXPECT_EQ(dos->CurrentDirectory(4), "sub");
    EXPECT_EQ(dos->CurrentDirectory(0), "one");
    EXPECT_EQ(dos->ChangeDirectory("TWO"), 0);
    EXPECT_EQ(fs::current_path(), root / "one/two");
    // Selecting D takes the host to the directory D remembered from the change above. The answer
    // is 5 because D, the fourth letter, is below the minimum.
    EXPECT_EQ(dos->SelectDrive(3), 5);
    EXPECT_EQ(dos->CurrentDrive(), 3);
    EXPECT_EQ(fs::current_path(), root / "d/sub");
    EXPECT_EQ(dos->CurrentDirectory(0), "sub");
    EXPECT_EQ(dos->CurrentDirectory(3), "one\\two");
    EXPECT_EQ(dos->ChangeDirectory("\\"), 0);
    EXPECT_EQ(fs::current_path(), root / "d");
    // Resolved against C's own directory although D is current: "one\two" becomes "one".
    EXPECT_EQ(dos->ChangeDirectory("C:.."), 0);
    EXPECT_EQ(dos->CurrentDirectory(3), "one");
    // An unmapped drive is not selected.
    dos->SelectDrive(20);
    EXPECT_EQ(dos->CurrentDrive(), 3);
}

TEST_F(DosTest, ChangeDirectoryRefusesWhatIsNoDirectoryAndKeepsTheState) {
    Dir("locked");
    File("file.txt");
    auto dos = MakeDos();
    // A missing name and a name that is a file give the same code; a drive that is no letter has a
    // code of its own.
    EXPECT_EQ(dos->ChangeDirectory("NOWHERE"), doscode::PathNotFound);
    EXPECT_EQ(dos->ChangeDirectory("FILE.TXT"), doscode::PathNotFound);
    EXPECT_EQ(dos->ChangeDirectory("1:\\"), doscode::InvalidDrive);
    // The host refusing to enter leaves DOS where it was.
    struct NoEntry : RealHostCalls {
        // Fails as the system call does, with -1 and errno set, so that the refusal comes after
        // the path has been found. The directory itself is an ordinary one.
        int fchdir(int) override {
            errno = EACCES;
            return -1;
        }
    } host;
    auto refusing = MakeDos("", &host);
    EXPECT_EQ(refusing->ChangeDirectory("LOCKED"), doscode::PathNotFound);
    EXPECT_EQ(refusing->CurrentDirectory(0), "");
}

TEST_F(DosTest, ADirectoryMadeBesideTheHomeDirectoryNeverTakesItsAlias) {
    Dir("Menu Folder");
    auto dos = MakeDos("Menu Folder");
    EXPECT_EQ(dos->CurrentDirectory(0), "MENU~8E6");
    Dir("Menu Fo Archive");
    Dir("Menu");
    fs::rename(root / "Menu", root / "Menu Fold");
    auto later = MakeDos();
    // The order is not that of the aliases, where 8E6 would come first. It agrees with the byte
    // order of the host names: "Menu Fo Archive", "Menu Fold", "Menu Folder". The newcomers share
    // the alias stem MENU but get other endings, so MENU~8E6 still leads to the directory that had
    // it before.
    EXPECT_EQ(Names(*later, "C:\\MENU~*.*"),
              (std::vector<std::string>{"MENU~BSV", "MENU~PU5", "MENU~8E6"}));
    EXPECT_EQ(later->ChangeDirectory("\\MENU~8E6"), 0);
    EXPECT_EQ(fs::current_path(), root / "Menu Folder");
}

// A directory whose parent cannot be listed (0711 for an ordinary user) still has an 8.3
// name: the alias of its host name, never the host name with its newline and escapes.
TEST_F(DosTest, ADirectoryInAnUnlistableParentIsShownByAnAliasOfItsNameAlone) {
    struct Unlistable : RealHostCalls {
        static bool Locked(int dirFd) {
            // The call receives only a descriptor, so the directory's name is read back from the
            // link that Linux keeps for it under /proc/self/fd.
            return fs::read_symlink("/proc/self/fd/" + std::to_string(dirFd)).filename() ==
                   "locked";
        }
        int listTypes(int dirFd, Listing& listing) override {
            if (Locked(dirFd)) return errno = EACCES, -1;
            return RealHostCalls::listTypes(dirFd, listing);
        }
    } host;
    const std::string hostile = "x\ntouch INJECTED\x1b[2J";
    Dir("locked/" + hostile);
    auto dos = MakeDos("locked/" + hostile, &host);
    // The stem XTOU is made of the "x" and the "tou" on either side of the newline, which is left
    // out.
    EXPECT_EQ(dos->CurrentDirectory(0), "locked\\XTOU~24W");
    // And the directory is still the one to be in.
    File("locked/" + hostile + "/f.txt");
    std::uint8_t attribute = 0;
    EXPECT_EQ(dos->GetAttributes("F.TXT", attribute), 0);
}

TEST_F(DosTest, AStartOutsideEveryDriveOrInADeletedDirectoryIsToldAndNotTakenForTheRoot) {
    Dir("sub");
    // An empty refusal means that the start is usable.
    EXPECT_EQ(MakeDos("sub")->StartRefusal("kelpmenu"), "");
    EXPECT_FALSE(MakeDos("sub")->CurrentDirectoryGone());

    test::TemporaryDirectory elsewhere{"kelp-elsewhere"};
    const std::string table = "C=" + root.string();
    EXPECT_EQ(MakeDos(elsewhere.path().string())->StartRefusal("kelpmenu"),
              "kelpmenu: " + elsewhere.path().string() +
                  " lies outside every drive of KELP_DRIVES (" + table + "); nothing is written");

    const std::string gone =
        "kelpshell: the current directory is gone (deleted); nothing is written";
    Dir("deleted");
    fs::current_path(root / "deleted");
    fs::remove(root / "deleted");
    // Two ways to start in a deleted directory: with no start directory given, where the process's
    // own working directory is the one that is gone, and with the path of the deleted directory
    // spelled out. Both must give the same message.
    for (const std::string& start : {std::string(), (root / "deleted").string()}) {
        DosConfig config = DosConfig::parse(table, "1");
        config.startDirectory = start;
        Dos dos(config);
        EXPECT_TRUE(dos.CurrentDirectoryGone()) << start;
        EXPECT_EQ(dos.StartRefusal("kelpshell"), gone) << start;
    }
}

TEST_F(DosTest, ACurrentDirectoryDeletedWhileRunningIsGoneAndNothingIsWrittenElsewhere) {
    Dir("menu");
    auto dos = MakeDos("menu");
    fs::remove(root / "menu");
    EXPECT_TRUE(dos->CurrentDirectoryGone());
    DosFiles files(*dos);
    // A bare file name depends on the current directory. With that directory gone the write must
    // throw, and the empty root shows that the file did not land there instead.
    EXPECT_THROW(files.WriteWholeFile("MENU.LST", "menu"), DosError);
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(DosTest, ChangeDirectoryTakesDosNamesAndKeepsThem) {
    Dir("My Projects/src");
    auto dos = MakeDos();
    // The alias is matched without regard to case, and the current directory is then shown in its
    // proper spelling: the alias in upper case, and "src" as the host has it rather than the SRC
    // that was typed.
    EXPECT_EQ(dos->ChangeDirectory("\\mypr~u6b\\SRC"), 0);
    EXPECT_EQ(dos->CurrentDirectory(0), "MYPR~U6B\\src");
    EXPECT_EQ(fs::current_path(), root / "My Projects/src");
}

TEST_F(DosTest, DriveWithoutDiskIsNotReadyOnEveryAccess) {
    auto dos = MakeDos("", nullptr, ",D=" + (root / "missing").string());
    int handle = 0;
    FindState state;
    DirEntry entry;
    std::uint8_t attribute = 0;
    std::string host;
    FileId id;
    const std::vector<std::function<void()>> accesses = {
        [&] { dos->FindFirst("D:\\*.*", 0, state, entry); },
        [&] { dos->Open("D:\\A.TXT", AccessMode::Read, handle); },
        [&] { dos->Create("D:\\A.TXT", 0, handle); },
        [&] { dos->Delete("D:A.TXT"); },
        [&] { dos->Rename("D:\\A", "D:\\B"); },
        [&] { dos->MakeDirectory("D:\\X"); },
        [&] { dos->RemoveDirectory("D:\\X"); },
        [&] { dos->GetAttributes("D:\\X", attribute); },
        [&] { dos->ChangeDirectory("D:\\"); },
        [&] { dos->HostPath("D:\\X", host); },
        [&] { dos->Identity("Q:\\X", id); },  // not mapped at all
    };
    // These calls must throw, even those that otherwise report failure by a returned code. The
    // index in the message tells which access went wrong.
    for (std::size_t i = 0; i < accesses.size(); ++i) {
        try {
            accesses[i]();
            ADD_FAILURE() << "access " << i << " did not fail";
        } catch (const DosError& e) {
            EXPECT_EQ(e.number(), 71) << "access " << i;
        }
    }
    // Free space is a query and answers with no value instead of throwing, for D mapped to a
    // missing directory (4) as for the unmapped Q (17).
    EXPECT_EQ(dos->FreeSpace(4), std::nullopt);
    EXPECT_EQ(dos->FreeSpace(17), std::nullopt);
    EXPECT_GT(dos->FreeSpace(3).value_or(0), 0u);
}

// The real calls, with a free space that other programs' writes cannot move.
class FixedFreeSpace : public RealHostCalls {
public:
    int fstatvfs(int fd, struct statvfs* st) override {
        const int answer = RealHostCalls::fstatvfs(fd, st);
        // Replaces just the count of available blocks; the block size and the result are still
        // those of the real call.
        st->f_bavail = 12345;
        return answer;
    }
};

TEST_F(DosTest, DriveZeroIsTheCurrentDrive) {
    FixedFreeSpace host;
    auto dos = MakeDos("", &host, ",D=" + (root / "missing").string());
    // Two answers without a value would compare equal, so the value must be there before the
    // comparison means anything.
    ASSERT_TRUE(dos->FreeSpace(3).has_value());
    EXPECT_EQ(dos->FreeSpace(0), dos->FreeSpace(3));
}

TEST_F(DosTest, DriveWhoseRootVanishesIsNotReady) {
    Dir("gone");
    auto dos = MakeDos("", nullptr, ",D=" + (root / "gone").string());
    // Reads the drive once while its root still exists, so that the search after the removal shows
    // that an earlier success is not relied on.
    Names(*dos, "D:*.*");
    fs::remove(root / "gone");
    EXPECT_THROW(Names(*dos, "D:*.*"), DosError);
    EXPECT_EQ(dos->FreeSpace(4), std::nullopt);
}

}  // namespace
}  // namespace kelp
