// A drive is a boundary: hostile trees (links out of it, a directory swapped for such a
// link between two calls) never let a service read, list or write outside it, with the
// kernel's resolution beneath the root and with the walk that stands in for it.
#include <fcntl.h>

#include <functional>

#include "platform/disk/dos_files.h"
#include "platform/dos_error.h"
#include "tests/dos/dos_fixture.h"

namespace kelp {
namespace {

// A kernel without openat2: resolution beneath the root walks one name at a time.
class NoOpenat2 : public RealHostCalls {
public:
    int openBeneath(int, const char*, int, mode_t) override {
        errno = ENOSYS;
        return -1;
    }
};

class ConfinementTest : public DosTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WriteHostFile(outside / "f.txt", "secret");
        fs::create_directory(outside / "deep");
    }

    std::unique_ptr<Dos> Make(const std::string& start = "") {
        return MakeDos(start, GetParam() ? &walking : nullptr);
    }

    // What the outside directory holds, to see that nothing was added or changed.
    std::vector<std::string> OutsideNow() const {
        std::vector<std::string> seen;
        for (const auto& e : fs::recursive_directory_iterator(outside))
            seen.push_back(e.path().lexically_relative(outside).string() +
                           (e.is_regular_file() ? "=" + Contents(e.path()) : ""));
        std::sort(seen.begin(), seen.end());
        return seen;
    }

    test::TemporaryDirectory outsideDirectory{"kelp-outside"};
    fs::path outside = outsideDirectory.path();
    NoOpenat2 walking;
};

TEST_P(ConfinementTest, ACurrentDirectorySwappedForALinkOutOfTheDriveReachesNothingThere) {
    File("sub/f.txt", "inside");
    auto dos = Make();
    ASSERT_EQ(dos->ChangeDirectory("SUB"), 0);
    // Listed before the swap, so that the listing caches know the directory.
    EXPECT_EQ(Names(*dos, "C:\\*.*"), std::vector<std::string>{"sub"});
    EXPECT_EQ(Names(*dos, "*.*", 0), std::vector<std::string>{"f.txt"});
    const auto before = OutsideNow();

    fs::rename(root / "sub", root / "old");
    fs::create_directory_symlink(outside, root / "sub");

    int handle = 0, fd = -1;
    std::uint8_t attribute = 0;
    FindState state;
    DirEntry entry;
    FileId id;
    for (const std::string at : {"", "C:\\SUB\\"}) {
        EXPECT_NE(dos->Open(at + "F.TXT", AccessMode::Read, handle), 0) << at;
        EXPECT_NE(dos->OpenHostFile(at + "F.TXT", O_RDONLY, fd), 0) << at;
        EXPECT_EQ(dos->FindFirst(at + "*.*", 0x16, state, entry), doscode::PathNotFound) << at;
        EXPECT_NE(dos->GetAttributes(at + "F.TXT", attribute), 0) << at;
        EXPECT_NE(dos->Identity(at + "F.TXT", id), 0) << at;
        EXPECT_NE(dos->Create(at + "NEW.TXT", 0, handle), 0) << at;
        EXPECT_NE(dos->OpenHostFile(at + "NEW.TXT", O_WRONLY | O_CREAT | O_TRUNC, fd), 0) << at;
        EXPECT_NE(dos->OpenHostFile(at + "F.TXT", O_WRONLY | O_APPEND, fd), 0) << at;
        EXPECT_NE(dos->Delete(at + "F.TXT"), 0) << at;
        EXPECT_NE(dos->Rename(at + "F.TXT", at + "G.TXT"), 0) << at;
        EXPECT_NE(dos->MakeDirectory(at + "MADE"), 0) << at;
        EXPECT_NE(dos->RemoveDirectory(at + "DEEP"), 0) << at;
        EXPECT_NE(dos->ChangeDirectory(at + "DEEP"), 0) << at;
        EXPECT_NE(dos->OpenDirectory(at + "DEEP", fd), 0) << at;
        DosFiles files(*dos);
        EXPECT_THROW(files.WriteWholeFile(at + "MENU.LST", "menu"), DosError) << at;
    }
    EXPECT_EQ(dos->OpenDirectory("C:\\SUB", fd), doscode::PathNotFound);
    EXPECT_EQ(OutsideNow(), before);
    // The drive itself still answers, and the moved directory is there under its new name.
    EXPECT_EQ(Names(*dos, "C:\\OLD\\*.*", 0), std::vector<std::string>{"f.txt"});
}

TEST_P(ConfinementTest, LinksThatLeadOutAreSystemEntriesThatNothingPassesThrough) {
    Dir("in/deep");
    File("in/deep/f.txt", "inside");
    const std::string up = "../../" + outside.filename().string();
    const std::string through = root.string() + "/in/../../" + outside.filename().string();
    fs::create_directory_symlink(up, root / "in" / "up");               // relative, climbing out
    fs::create_directory_symlink(outside, root / "abs");                // absolute, outside
    fs::create_directory_symlink(through, root / "through");            // the root, then out
    fs::create_directory_symlink("abs", root / "chain");                // a link to a link out
    fs::create_symlink(outside / "f.txt", root / "file");               // a file outside
    fs::create_directory_symlink(root / "in" / "deep", root / "back");  // absolute, inside
    fs::create_directory_symlink("in/../in/deep", root / "relative");   // relative, inside
    auto dos = Make();
    const auto before = OutsideNow();
    for (const std::string link : {"IN\\UP", "ABS", "THROUGH", "CHAIN", "FILE"}) {
        std::uint8_t attribute = 0;
        ASSERT_EQ(dos->GetAttributes(link, attribute), 0) << link;
        EXPECT_EQ(attribute, attr::System) << link;
        int handle = 0, fd = -1;
        FindState state;
        DirEntry entry;
        EXPECT_EQ(dos->FindFirst(link + "\\*.*", 0x16, state, entry), doscode::PathNotFound)
            << link;
        EXPECT_NE(dos->Open(link + "\\F.TXT", AccessMode::Read, handle), 0) << link;
        EXPECT_NE(dos->Open(link, AccessMode::Read, handle), 0) << link;
        EXPECT_NE(dos->OpenHostFile(link, O_WRONLY | O_TRUNC, fd), 0) << link;
        EXPECT_NE(dos->Create(link + "\\NEW.TXT", 0, handle), 0) << link;
        EXPECT_NE(dos->ChangeDirectory(link), 0) << link;
        EXPECT_NE(dos->OpenDirectory(link, fd), 0) << link;
        std::string host;
        EXPECT_EQ(dos->HostPath(link, host), doscode::AccessDenied) << link;
    }
    EXPECT_EQ(OutsideNow(), before);
    // Links that stay inside lead where they point.
    for (const std::string link : {"BACK", "RELATIVE"}) {
        EXPECT_EQ(Names(*dos, link + "\\*.*", 0), std::vector<std::string>{"f.txt"}) << link;
        int handle = 0;
        ASSERT_EQ(dos->Open(link + "\\F.TXT", AccessMode::Read, handle), 0) << link;
        char byte = 0;
        std::size_t done = 0;
        EXPECT_EQ(dos->Read(handle, &byte, 1, done), 0);
        EXPECT_EQ(byte, 'i') << link;
        dos->Close(handle);
    }
}

TEST_P(ConfinementTest, AFifoOrALinkOutInAFilesPlaceIsNeitherOpenedNorWrittenThrough) {
    File("a.txt", "inside");
    File("b.txt", "inside");
    auto dos = Make();
    std::uint8_t attribute = 0;
    ASSERT_EQ(dos->GetAttributes("A.TXT", attribute), 0);
    fs::remove(root / "a.txt");
    ASSERT_EQ(mkfifo((root / "a.txt").c_str(), 0644), 0);
    fs::remove(root / "b.txt");
    fs::create_symlink(outside / "f.txt", root / "b.txt");
    int fd = -1;
    // Neither blocks on the fifo nor writes through the link.
    EXPECT_EQ(dos->OpenHostFile("A.TXT", O_RDONLY, fd), doscode::AccessDenied);
    EXPECT_EQ(dos->OpenHostFile("A.TXT", O_WRONLY | O_TRUNC, fd), doscode::AccessDenied);
    EXPECT_EQ(dos->OpenHostFile("B.TXT", O_WRONLY | O_TRUNC, fd), doscode::AccessDenied);
    EXPECT_EQ(Contents(outside / "f.txt"), "secret");
}

INSTANTIATE_TEST_SUITE_P(Resolution, ConfinementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "WalkedByName" : "ByTheKernel";
                         });

}  // namespace
}  // namespace kelp
