/*
 * Checks the DOS file calls by running them on DOS paths and comparing both the returned code and
 * what is then on the host disk under root. Ordinary refusals come back as a return code, with 0
 * for success, and results such as handles, byte counts and attributes arrive through reference
 * arguments. Device failures take another way out and are thrown as DosError. Where a test needs
 * host files, it lays them out before the first DOS call.
 */
#include "platform/dos_error.h"
#include "tests/dos/dos_fixture.h"

namespace kelp {
namespace {

TEST_F(DosTest, HandlesReadWriteSeekAndClose) {
    auto dos = MakeDos();
    int handle = 0;
    ASSERT_EQ(dos->Create("C:\\NEW.TXT", 0, handle), 0);
    std::size_t done = 0;
    EXPECT_EQ(dos->Write(handle, "hello", 5, done), 0);
    EXPECT_EQ(done, 5u);
    std::uint64_t position = 0;
    // The write left the position at 5. Origin 0 counts from the start, so offset 1 lands on "e",
    // and the 8-byte read returns the 4 bytes left with code 0: a short read at the end is no
    // error.
    EXPECT_EQ(dos->Seek(handle, 1, 0, position), 0);
    char buffer[8] = {};
    EXPECT_EQ(dos->Read(handle, buffer, sizeof buffer, done), 0);
    EXPECT_EQ(std::string(buffer, done), "ello");
    // DOS packs time as hour, minute and seconds halved, so 12, 30 and 5 mean 12:30:10. The date
    // holds years since 1980, month and day: 46, 3 and 5. Odd seconds cannot be stored.
    EXPECT_EQ(dos->SetFileTime(handle, 12 << 11 | 30 << 5 | 5, 46 << 9 | 3 << 5 | 5), 0);
    std::uint16_t time = 0, date = 0;
    EXPECT_EQ(dos->GetFileTime(handle, time, date), 0);
    EXPECT_EQ(time, 12 << 11 | 30 << 5 | 5);
    EXPECT_EQ(date, 46 << 9 | 3 << 5 | 5);
    EXPECT_EQ(dos->Close(handle), 0);
    // The variable still holds the old number, so this checks that a closed handle is refused.
    EXPECT_EQ(dos->Close(handle), doscode::InvalidHandle);
    EXPECT_EQ(dos->Read(handle, buffer, 1, done), doscode::InvalidHandle);
    EXPECT_EQ(Contents(root / "NEW.TXT"), "hello");

    ASSERT_EQ(dos->Open("new.txt", AccessMode::Read, handle), 0);
    // Opening a writable file for reading is enough to have the write refused; the refusal comes
    // from the handle's mode, not the file.
    EXPECT_EQ(dos->Write(handle, "x", 1, done), doscode::AccessDenied);
    dos->Close(handle);
}

TEST_F(DosTest, OpenAndCreateAnswerAsDosDoes) {
    Dir("dir");
    File("locked.txt", "keep");
    ReadOnly("locked.txt");
    // Opening a FIFO for writing normally blocks until a reader appears, so the PIPE row also
    // shows that the calls return instead of hanging.
    mkfifo((root / "pipe").c_str(), 0644);
    auto dos = MakeDos();
    int handle = 0;
    struct Case {
        const char* path;
        int open;  // for writing
        int create;
    };
    // A missing file and a missing directory get different codes, and Create can cure only the
    // first. A wildcard is not expanded: it counts as a file not found, even for Create.
    const Case cases[] = {
        {"MISSING.TXT", doscode::FileNotFound, 0},
        {"NODIR\\A.TXT", doscode::PathNotFound, doscode::PathNotFound},
        {"DIR", doscode::AccessDenied, doscode::AccessDenied},
        {"C:\\", doscode::AccessDenied, doscode::AccessDenied},
        {"LOCKED.TXT", doscode::AccessDenied, doscode::AccessDenied},
        {"PIPE", doscode::AccessDenied, doscode::AccessDenied},
        {"A*.TXT", doscode::FileNotFound, doscode::FileNotFound},
    };
    for (const Case& c : cases) {
        // Open has to come before Create, which would make MISSING.TXT and turn the expected
        // FileNotFound into success.
        const int open = dos->Open(c.path, AccessMode::Write, handle);
        EXPECT_EQ(open, c.open) << c.path;
        if (open == 0) dos->Close(handle);
        const int create = dos->Create(c.path, 0, handle);
        EXPECT_EQ(create, c.create) << c.path;
        if (create == 0) dos->Close(handle);
    }
    // Read-only is enforced by the layer even for root; reading stays allowed.
    EXPECT_EQ(Contents(root / "locked.txt"), "keep");
    ASSERT_EQ(dos->Open("LOCKED.TXT", AccessMode::Read, handle), 0);
    dos->Close(handle);
    // Creating a read-only file still succeeds and gives a handle. Archive is set on top of the
    // attribute asked for.
    ASSERT_EQ(dos->Create("RO.TXT", attr::ReadOnly, handle), 0);
    dos->Close(handle);
    std::uint8_t attribute = 0;
    EXPECT_EQ(dos->GetAttributes("RO.TXT", attribute), 0);
    EXPECT_EQ(attribute, attr::ReadOnly | attr::Archive);
}

TEST_F(DosTest, DeleteRenameAndDirectoriesAnswerAsDosDoes) {
    Dir("full");
    File("full/x");
    Dir("empty");
    File("a.txt", "a");
    File("b.txt", "b");
    File("locked.txt");
    ReadOnly("locked.txt");
    Dir("d");
    auto dos = MakeDos("", nullptr, ",D=" + (root / "d").string());
    // This sets the current directory of D: without making D: the current drive, so names without
    // a letter below still resolve on C:.
    ASSERT_EQ(dos->ChangeDirectory("D:\\"), 0);
    struct Case {
        const char* what;
        int code;
        int expected;
    };
    // The calls run here, top to bottom, while the array is filled; the loop only compares. Every
    // row expects a refusal, so A.TXT is still in place for the later rows. One rename that
    // wrongly succeeded would upset the rows after it.
    const Case cases[] = {
        {"delete missing", dos->Delete("NONE.TXT"), doscode::FileNotFound},
        {"delete in missing dir", dos->Delete("NODIR\\A"), doscode::PathNotFound},
        {"delete read-only", dos->Delete("LOCKED.TXT"), doscode::AccessDenied},
        {"delete directory", dos->Delete("EMPTY"), doscode::AccessDenied},
        {"rename missing", dos->Rename("NONE.TXT", "X.TXT"), doscode::FileNotFound},
        {"rename onto existing", dos->Rename("A.TXT", "B.TXT"), doscode::AccessDenied},
        {"rename onto read-only", dos->Rename("A.TXT", "LOCKED.TXT"), doscode::AccessDenied},
        {"rename into missing dir", dos->Rename("A.TXT", "NODIR\\X"), doscode::PathNotFound},
        {"rename across drives", dos->Rename("A.TXT", "D:\\A.TXT"), doscode::NotSameDevice},
        {"make existing", dos->MakeDirectory("EMPTY"), doscode::AccessDenied},
        {"make over a file", dos->MakeDirectory("A.TXT"), doscode::AccessDenied},
        {"make in missing dir", dos->MakeDirectory("NODIR\\X"), doscode::PathNotFound},
        {"remove not empty", dos->RemoveDirectory("FULL"), doscode::AccessDenied},
        {"remove missing", dos->RemoveDirectory("NONE"), doscode::PathNotFound},
        {"remove a file", dos->RemoveDirectory("A.TXT"), doscode::PathNotFound},
        {"remove root", dos->RemoveDirectory("C:\\"), doscode::CurrentDirectory},
        {"remove current", dos->RemoveDirectory("D:\\"), doscode::CurrentDirectory},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
    EXPECT_EQ(Contents(root / "b.txt"), "b");
    EXPECT_TRUE(fs::exists(root / "locked.txt"));

    EXPECT_EQ(dos->Rename("A.TXT", "EMPTY\\MOVED.TXT"), 0);
    EXPECT_EQ(Contents(root / "empty/MOVED.TXT"), "a");
    // The names match without regard to case, so the check for an existing target must not count
    // the source itself, unlike A.TXT onto B.TXT above.
    EXPECT_EQ(dos->Rename("b.txt", "B.TXT"), 0);  // a new spelling of the same file
    EXPECT_TRUE(fs::exists(root / "B.TXT"));
    EXPECT_FALSE(fs::exists(root / "b.txt"));
    // Read-only blocks deleting, as the table shows, but not renaming.
    EXPECT_EQ(dos->Rename("LOCKED.TXT", "FREE.TXT"), 0);
    EXPECT_EQ(dos->Delete("EMPTY\\MOVED.TXT"), 0);
    // The directory must be emptied first, or the answer would be AccessDenied as for FULL.
    // "C:EMPTY" has no backslash and is taken from the current directory of C:.
    EXPECT_EQ(dos->RemoveDirectory("C:EMPTY"), 0);
    EXPECT_EQ(dos->MakeDirectory("NEW"), 0);
    EXPECT_TRUE(fs::is_directory(root / "NEW"));
}

// As on DOS, a final dot with nothing after it is no extension: "ABC." names ABC.
TEST_F(DosTest, ANameEndingInADotIsTheNameWithoutIt) {
    File("a.txt", "a");
    auto dos = MakeDos();
    EXPECT_EQ(dos->Rename("A.TXT", "ABC."), 0);
    EXPECT_TRUE(fs::exists(root / "ABC"));
    EXPECT_FALSE(fs::exists(root / "ABC."));
    EXPECT_EQ(dos->MakeDirectory("NEWDIR."), 0);
    EXPECT_TRUE(fs::is_directory(root / "NEWDIR"));
    int handle = 0;
    // The final dot is dropped from each part of the path, while ".." must keep its dots and still
    // lead back to the root.
    ASSERT_EQ(dos->Open("NEWDIR.\\..\\ABC.", AccessMode::Read, handle), 0);
    EXPECT_EQ(dos->Close(handle), 0);
}

TEST_F(DosTest, DeviceFailuresAreCriticalErrors) {
    File("data.bin", "0123456789");
    // Declared before dos so that it is destroyed after it. The faults are set only once the file
    // is open.
    FaultyHost host;
    auto dos = MakeDos("", &host);
    int handle = 0;
    ASSERT_EQ(dos->Open("DATA.BIN", AccessMode::ReadWrite, handle), 0);
    std::size_t done = 0;
    char buffer[4];
    host.readError = EIO;
    try {
        dos->Read(handle, buffer, sizeof buffer, done);
        ADD_FAILURE() << "read did not fail";
    } catch (const DosError& e) {
        EXPECT_EQ(e.number(), 57);
    }
    host.failWriteAt = 1;
    host.writeError = EIO;
    EXPECT_THROW(dos->Write(handle, "ab", 2, done), DosError);
    // A full disk is a short write, not a failure code.
    host.writeError = ENOSPC;
    // The code is 0 even though nothing was written, so a caller notices a full disk only by
    // comparing done with the 2 bytes asked for.
    EXPECT_EQ(dos->Write(handle, "ab", 2, done), 0);
    EXPECT_EQ(done, 0u);
    dos->Close(handle);
}

}  // namespace
}  // namespace kelp
