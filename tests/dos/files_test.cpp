
/*
 * Checks file access as programs see it: DosFiles works on top of a Dos and raises each tested
 * failure as a DosError carrying a run-time error number. The tests write through DosFiles and
 * then look at the host directory directly, so that a wrong name, a leftover or a lost file shows
 * up. Faults that are hard to produce come from a FaultyHost handed to the Dos, which has to
 * outlive it. One test fills a real, small file system in a child process instead.
 */
#include <functional>

#include "platform/disk/dos_files.h"
#include "platform/dos_error.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/private_tmpfs.h"

namespace kelp {
namespace {

// The run-time error number of `action`, or 0 when it succeeds.
int ErrorOf(const std::function<void()>& action) {
    // Only DosError is turned into a number; another exception passes through and fails the test.
    try {
        action();
    } catch (const DosError& e) {
        return e.number();
    }
    return 0;
}

std::vector<std::string> HostNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename());
    // A directory iterator gives entries in no specified order, so they are sorted to be compared
    // with a fixed list. Upper case sorts before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DosTest, LineInputEndsLinesAtCrLfOrLfAndTheFileAtCtrlZ) {
    // The lone CR inside "three\rstill" is data, the second of the two CR LF pairs in a row makes
    // an empty line, and "last" counts as a line without an ending.
    File("menu.lst", "one\r\ntwo\nthree\rstill\r\n\r\nlast");
    File("eof.txt",
         "a\r\nb\x1a"
         "hidden\r\n");
    File("empty.txt", "");
    auto dos = MakeDos();
    DosFiles files(*dos);
    int f = files.OpenFile("MENU.LST", FileMode::Input);
    std::vector<std::string> lines;
    while (!files.EndOfFile(f)) lines.push_back(files.LineInput(f));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three\rstill", "", "last"}));
    // Reading on at the end of the file is error 62, which is why callers ask EndOfFile first.
    EXPECT_EQ(ErrorOf([&] { files.LineInput(f); }), 62);
    files.CloseFile(f);

    f = files.OpenFile("eof.txt", FileMode::Input);
    EXPECT_EQ(files.LineInput(f), "a");
    EXPECT_EQ(files.LineInput(f), "b");
    // Ctrl-Z ends both the line "b" and the file, so the text after it is out of reach.
    EXPECT_TRUE(files.EndOfFile(f));
    files.CloseFile(f);

    f = files.OpenFile("EMPTY.TXT", FileMode::Input);
    EXPECT_TRUE(files.EndOfFile(f));
    EXPECT_EQ(ErrorOf([&] { files.LineInput(f); }), 62);
    files.CloseAllFiles();
}

TEST_F(DosTest, LongLinesCrossTheReadAheadIntact) {
    // With the CR LF between them the lines make 20002 bytes. The first ends at a CR LF at offset
    // 10000, the second at the end of the file.
    const std::string line(10000, 'x');
    File("long.txt", line + "\r\n" + line);
    auto dos = MakeDos();
    DosFiles files(*dos);
    const int f = files.OpenFile("LONG.TXT", FileMode::Input);
    EXPECT_EQ(files.LineInput(f), line);
    EXPECT_EQ(files.LineInput(f), line);
    EXPECT_TRUE(files.EndOfFile(f));
}

TEST_F(DosTest, OpeningFilesFailsWithRunTimeErrors) {
    Dir("dir");
    File("locked.txt");
    ReadOnly("locked.txt");
    auto dos = MakeDos();
    DosFiles files(*dos);
    struct Case {
        const char* path;
        FileMode mode;
        int error;
    };
    // A missing file is 53 but a missing directory 76, and a directory or a read-only file is 75.
    // Names with wildcards, control characters or characters that DOS does not allow give 64 in
    // each of the four modes.
    const Case cases[] = {
        {"MISSING.TXT", FileMode::Input, 53},   {"NODIR\\A.TXT", FileMode::Input, 76},
        {"NODIR\\A.TXT", FileMode::Output, 76}, {"DIR", FileMode::Input, 75},
        {"LOCKED.TXT", FileMode::Output, 75},   {"LOCKED.TXT", FileMode::Append, 75},
        {"A*.TXT", FileMode::Input, 64},        {"A?.TXT", FileMode::Output, 64},
        {"A+B.TXT", FileMode::Output, 64},      {"A;B", FileMode::Input, 64},
        {"C:\\A:B", FileMode::Output, 64},      {"A\x01.TXT", FileMode::Output, 64},
        {"[X].TXT", FileMode::Random, 64},      {"A|B", FileMode::Append, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { files.OpenFile(c.path, c.mode); }), c.error) << c.path;
    // The refused opens for output, append and random access must not have left a new file behind.
    EXPECT_EQ(HostNames(root), (std::vector<std::string>{"dir", "locked.txt"}));
}

TEST_F(DosTest, FilesWrittenAppendedAndReadRaw) {
    File("locked.txt", "read me");
    ReadOnly("locked.txt");
    auto dos = MakeDos();
    DosFiles files(*dos);
    int f = files.OpenFile("OUT.TXT", FileMode::Output);
    files.PrintToFile(f, "first", true);
    // The file is still open for output, so a second open is error 55. It is recognised as the
    // same file when spelled in another case or with its full path.
    EXPECT_EQ(ErrorOf([&] { files.OpenFile("out.txt", FileMode::Output); }), 55);
    EXPECT_EQ(ErrorOf([&] { files.OpenFile("C:\\OUT.TXT", FileMode::Random); }), 55);
    files.CloseFile(f);
    f = files.OpenFile("OUT.TXT", FileMode::Append);
    files.PrintToFile(f, "second", false);
    // "first" with its CR LF is 7 bytes and "second", printed without a line end, adds 6.
    EXPECT_EQ(files.FileLength(f), 13u);
    files.CloseFile(f);
    EXPECT_EQ(Contents(root / "OUT.TXT"), "first\r\nsecond");

    f = files.OpenFile("NEW.BIN", FileMode::Random);  // created empty
    EXPECT_EQ(files.FileLength(f), 0u);
    files.CloseFile(f);
    EXPECT_TRUE(fs::exists(root / "NEW.BIN"));
    f = files.OpenFile("OUT.TXT", FileMode::Random);
    // Offsets count from 0: byte 7 is the "s" of "second". A read that crosses the end is cut
    // short, so 10 bytes from offset 12 give just "d", and a read from beyond the end gives an
    // empty string rather than an error.
    EXPECT_EQ(files.ReadBytes(f, 7, 3), "sec");
    EXPECT_EQ(files.ReadBytes(f, 12, 10), "d");
    EXPECT_EQ(files.ReadBytes(f, 50, 10), "");
    files.CloseFile(f);
    f = files.OpenFile("LOCKED.TXT", FileMode::Random);  // a read-only file still shows
    EXPECT_EQ(files.ReadBytes(f, 0, 4), "read");
    files.CloseAllFiles();
}

TEST_F(DosTest, WholeFileReplacesTheOldOneOnlyWhenComplete) {
    File("menu.lst", "old menu");
    chmod((root / "menu.lst").c_str(), 0640);
    FaultyHost host;
    auto dos = MakeDos("", &host);
    DosFiles files(*dos);
    // Replacing the file must keep the host's spelling "menu.lst" and its mode 0640, which a newly
    // made file would not have by itself.
    files.WriteWholeFile("MENU.LST", "new menu");
    EXPECT_EQ(Contents(root / "menu.lst"), "new menu");
    EXPECT_EQ(fs::status(root / "menu.lst").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    files.WriteWholeFile("pick.bat", "echo off\r\n");
    EXPECT_EQ(Contents(root / "pick.bat"), "echo off\r\n");

    struct Case {
        int error;
        int number;
    };
    for (const Case c : {Case{ENOSPC, 61}, Case{EDQUOT, 61}, Case{EIO, 57}}) {
        // The count starts again in each round, so that failWriteAt refers to the first write of
        // this attempt and not to one of an earlier round.
        host.writes = 0;
        host.failWriteAt = 1;
        host.writeError = c.error;
        EXPECT_EQ(ErrorOf([&] { files.WriteWholeFile("MENU.LST", "cut off"); }), c.number);
        EXPECT_EQ(Contents(root / "menu.lst"), "new menu");
        // Besides the old contents, the list of names must be unchanged: a failed write leaves no
        // partly written file under another name.
        EXPECT_EQ(HostNames(root), (std::vector<std::string>{"menu.lst", "pick.bat"}));
    }
    host.failWriteAt = 0;
    ReadOnly("pick.bat");
    // The read-only mode of the old file must be respected, although a POSIX host asks only for
    // write access to the directory when a file is replaced by a rename.
    EXPECT_EQ(ErrorOf([&] { files.WriteWholeFile("PICK.BAT", "x"); }), 75);
    EXPECT_EQ(ErrorOf([&] { files.WriteWholeFile("NODIR\\PICK.BAT", "x"); }), 76);
    EXPECT_EQ(Contents(root / "pick.bat"), "echo off\r\n");
}

TEST_F(DosTest, DeleteRenameAndDirectoriesFailWithRunTimeErrors) {
    File("a.txt");
    File("b.txt");
    File("c.bak");
    File("d.bak");
    File("locked.bak");
    ReadOnly("locked.bak");
    Dir("full");
    File("full/x");
    Dir("d");
    auto dos = MakeDos("", nullptr, ",D=" + (root / "d").string());
    DosFiles files(*dos);
    struct Case {
        const char* what;
        std::function<void()> action;
        int error;
    };
    // These cases run before the successful operations below and must change nothing, as the later
    // ones still need the files. The code tells a bad target name (64) from a missing directory
    // (76), an existing target (58) and another drive (74).
    const Case cases[] = {
        {"delete none", [&] { files.DeleteFiles("*.XYZ"); }, 53},
        {"delete missing", [&] { files.DeleteFiles("NONE.TXT"); }, 53},
        {"delete in missing dir", [&] { files.DeleteFiles("NODIR\\*.*"); }, 76},
        {"delete read-only", [&] { files.DeleteFiles("LOCKED.BAK"); }, 75},
        {"rename missing", [&] { files.RenameFile("NONE.TXT", "X.TXT"); }, 53},
        {"rename onto existing", [&] { files.RenameFile("A.TXT", "B.TXT"); }, 58},
        {"rename to missing dir", [&] { files.RenameFile("A.TXT", "NODIR\\B.TXT"); }, 76},
        {"rename across drives", [&] { files.RenameFile("A.TXT", "D:\\A.TXT"); }, 74},
        {"rename to wildcard", [&] { files.RenameFile("A.TXT", "B*.TXT"); }, 64},
        {"rename to bad name", [&] { files.RenameFile("A.TXT", "A=B.TXT"); }, 64},
        {"make existing", [&] { files.MakeDirectory("FULL"); }, 75},
        {"make in missing dir", [&] { files.MakeDirectory("NODIR\\X"); }, 76},
        {"remove not empty", [&] { files.RemoveDirectory("FULL"); }, 75},
        {"remove missing", [&] { files.RemoveDirectory("NONE"); }, 76},
        {"remove root", [&] { files.RemoveDirectory("C:\\"); }, 76},
        {"change to missing", [&] { files.ChangeDirectory("NONE"); }, 76},
        {"change to unmapped", [&] { files.ChangeDirectory("Q:\\"); }, 71},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.action), c.error) << c.what;

    // The question mark stands for one character, so c.bak and d.bak go while locked.bak is not
    // matched. Were it matched, its read-only mode would give error 75.
    files.DeleteFiles("C:\\?.BAK");
    EXPECT_EQ(HostNames(root),
              (std::vector<std::string>{"a.txt", "b.txt", "d", "full", "locked.bak"}));
    files.RenameFile("A.TXT", "FULL\\A.TXT");
    files.MakeDirectory("NEW");
    files.MakeDirectory("NEW\\SUB");
    files.ChangeDirectory("NEW");
    // Resolved from the new current directory NEW: up to the root, into FULL, up again and down to
    // NEW\SUB.
    files.RemoveDirectory("..\\FULL\\..\\NEW\\SUB");
    EXPECT_EQ(ErrorOf([&] { files.RemoveDirectory("D:\\"); }), 76);  // D:'s current directory
    // "a.txt" is missing because the rename moved it into "full".
    EXPECT_EQ(HostNames(root),
              (std::vector<std::string>{"NEW", "b.txt", "d", "full", "locked.bak"}));
    EXPECT_TRUE(fs::is_empty(root / "NEW"));
}

TEST_F(DosTest, HostRefusalsReachTheProgramsAsTheirErrorNumbers) {
    File("a.txt");
    Dir("dir");
    FaultyHost host;
    auto dos = MakeDos("", &host);
    DosFiles files(*dos);
    struct Case {
        const char* what;
        // A pointer to the FaultyHost member that holds the errno to fail with, so that one table
        // can drive faults in different host calls.
        int FaultyHost::*call;
        int error;
        std::function<void()> action;
        int number;
    };
    const Case cases[] = {
        {"open refused", &FaultyHost::openError, EACCES,
         [&] { files.OpenFile("A.TXT", FileMode::Input); }, 75},
        {"open of a bad medium", &FaultyHost::openError, EMEDIUMTYPE,
         [&] { files.OpenFile("A.TXT", FileMode::Input); }, 72},
        // Spelled as on the host, so that only the directory itself is read.
        {"unreadable directory", &FaultyHost::listError, EACCES,
         [&] { files.DeleteFiles("dir\\*.*"); }, 75},
        {"directory read fault", &FaultyHost::listError, EIO,
         [&] { files.DeleteFiles("dir\\*.*"); }, 57},
        {"rename across devices", &FaultyHost::renameError, EXDEV,
         [&] { files.RenameFile("A.TXT", "DIR\\A.TXT"); }, 74},
        {"rename on a read-only disk", &FaultyHost::renameError, EROFS,
         [&] { files.RenameFile("A.TXT", "B.TXT"); }, 70},
        {"make directory on a full disk", &FaultyHost::mkdirError, ENOSPC,
         [&] { files.MakeDirectory("NEW"); }, 61},
        {"remove a busy directory", &FaultyHost::rmdirError, EBUSY,
         [&] { files.RemoveDirectory("DIR"); }, 76},
        {"delete refused", &FaultyHost::unlinkError, EPERM, [&] { files.DeleteFiles("A.TXT"); },
         75},
    };
    for (const Case& c : cases) {
        // One fault is set for one action and cleared right after, so that it cannot spill into
        // the next case.
        host.*c.call = c.error;
        EXPECT_EQ(ErrorOf(c.action), c.number) << c.what;
        host.*c.call = 0;
    }
    // A directory not read before: the cases above may have kept the names of "dir".
    Dir("unread");
    FindState state;
    DirEntry entry;
    host.listError = EACCES;
    // Dos itself answers with the DOS code; the number 75 seen in the table arises when DosFiles
    // raises that failure.
    EXPECT_EQ(dos->FindFirst("unread\\*.*", 0, state, entry), doscode::AccessDenied);
    host.listError = 0;
    // The refused renames and the refused delete have left the file in place.
    EXPECT_TRUE(fs::exists(root / "a.txt"));
}

// Disk full for real: a 64 KiB tmpfs in a private mount namespace of a child process.
TEST_F(DosTest, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    const fs::path disk = root / "disk";
    fs::create_directory(disk);
    // The child reports through its exit status, since its memory is its own and a failed
    // expectation there would not reach this process. Hence the checks are gathered into values
    // and returned as 0 or 1, with one further status for a mount that could not be made.
    const int status = test::ExitStatusOfChild([&] {
        if (!test::MountPrivateTmpfs(disk, "64k")) return test::NoPrivateTmpfs;
        WriteHostFile(disk / "menu.lst", "old");
        DosConfig config = DosConfig::parse("C=" + disk.string(), "1");
        config.startDirectory = disk.string();
        Dos dos(config);
        DosFiles files(dos);
        const int error =
            ErrorOf([&] { files.WriteWholeFile("MENU.LST", std::string(200000, 'x')); });
        int handle = 0;
        std::size_t done = 0;
        const std::string big(200000, 'y');
        // A DOS write to a full disk succeeds with fewer bytes than asked for. Of 200000 bytes at
        // most 65536 fit, so Write must return 0 with done below the size, unlike WriteWholeFile,
        // which gives error 61.
        const bool shortWrite = dos.Create("BIG", 0, handle) == 0 &&
                                dos.Write(handle, big.data(), big.size(), done) == 0 &&
                                done < big.size();
        // BIG has to be closed and deleted before the names are listed, or it would be taken for a
        // leftover of the failed whole-file write.
        dos.Close(handle);
        dos.Delete("BIG");
        const bool kept = Contents(disk / "menu.lst") == "old" &&
                          HostNames(disk) == std::vector<std::string>{"menu.lst"};
        return error == 61 && kept && shortWrite ? 0 : 1;
    });
    // A negative status means that the child gave no result, which must not be mistaken for a skip
    // or a failed check.
    ASSERT_GE(status, 0) << "the child did not run to its end";
    if (status == test::NoPrivateTmpfs) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kelp
