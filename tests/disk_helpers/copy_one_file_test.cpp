// Copying one file: result codes, what stays on disk after each, and the clean-up call.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "helpers/copy_one_file.h"
#include "platform/dos_error.h"
#include "tests/support/private_tmpfs.h"
#include "tests/support/racing_writer.h"

namespace kelp {
namespace {

// Every file and directory below a host directory with its contents, to show that a
// failed copy changed nothing and left no temporary file.
std::map<std::string, std::string> Tree(const fs::path& directory) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(directory)) {
        const std::string name = fs::relative(e.path(), directory).string();
        tree[name] = e.is_regular_file() ? Contents(e.path()) : "<dir>";
    }
    return tree;
}

bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

class CopyTest : public DiskTest {
protected:
    // C:\SRC\A.TXT, C:\SRC\SUB, C:\DST\OLD.TXT, C:\DST\RO.TXT (read-only), C:\DST\DIR.
    void SetUp() override {
        DiskTest::SetUp();
        MakeFile("SRC/A.TXT", "source");
        fs::create_directories(root / "SRC" / "SUB");
        MakeFile("DST/OLD.TXT", "old");
        fs::permissions(MakeFile("DST/RO.TXT", "ro"), fs::perms::owner_read);
        fs::create_directories(root / "DST" / "DIR");
    }

    int Copy(const std::string& source, const std::string& destination,
             std::size_t bufferSize = 100) {
        std::string buffer(bufferSize, ' ');
        int result = 0;
        CopyOneFile(*dos, state, source, destination, buffer, result);
        return result;
    }
    int CleanUp() {
        std::string buffer(100, ' ');
        int result = copycode::CleanUp;
        CopyOneFile(*dos, state, "", "", buffer, result);
        return result;
    }
    void ExpectNothingHeld() const {
        EXPECT_EQ(state.source, -1);
        EXPECT_EQ(state.sourceDirectory.fd(), -1);
        EXPECT_EQ(state.destinationDirectory.fd(), -1);
        EXPECT_FALSE(state.target.isOpen());
        EXPECT_TRUE(state.waiting.empty());
    }

    CopyState state;
};

TEST_F(CopyTest, CopiesBytesModificationTimeAndModeInChunksOfTheBuffer) {
    Mount();
    // 64 and 65: one byte short of a chunk and exactly one; 130: two, then a read of 0.
    for (const std::size_t size : {0, 1, 64, 65, 130, 1000}) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 % 256);
        const fs::path source = MakeFile("SRC/DATA.BIN", bytes);
        SetTime(source, LocalTime(1989, 3, 5, 0, 7), 123456789);
        fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::owner_exec);
        ASSERT_EQ(Copy("C:\\SRC\\DATA.BIN", "C:\\DST\\DATA.BIN", 65), copycode::Copied) << size;
        const fs::path copy = root / "DST" / "DATA.BIN";
        EXPECT_EQ(Contents(copy), bytes) << size;
        struct stat from {};
        struct stat to {};
        ASSERT_EQ(stat(source.c_str(), &from), 0);
        ASSERT_EQ(stat(copy.c_str(), &to), 0);
        EXPECT_EQ(to.st_mtim.tv_sec, from.st_mtim.tv_sec) << size;
        EXPECT_EQ(to.st_mtim.tv_nsec, 123456789) << size;
        EXPECT_EQ(to.st_mode & 0777, 0740u) << size;
        ExpectNothingHeld();
    }
    EXPECT_EQ(Names(root / "DST"),
              (std::vector<std::string>{"DATA.BIN", "DIR", "OLD.TXT", "RO.TXT"}));
}

TEST_F(CopyTest, ReplacesTheExistingEntryOfTheDestinationName) {
    MakeFile("DST/notes.txt", "old notes");
    MakeFile("SRC/NOTES.TXT", "new notes");
    Mount();
    EXPECT_EQ(Copy("C:\\SRC\\NOTES.TXT", "C:\\DST\\NOTES.TXT"), copycode::Copied);
    EXPECT_EQ(Contents(root / "DST" / "notes.txt"), "new notes");
    EXPECT_FALSE(fs::exists(root / "DST" / "NOTES.TXT"));
}

TEST_F(CopyTest, NewDestinationTakesTheSourcesLongName) {
    MakeFile("SRC/my report 2026.txt", "report");
    fs::create_directories(root / "EMPTY");
    MakeFile("OTHER/my report 2025.txt", "older report");
    Mount();
    EXPECT_EQ(Copy("C:\\SRC\\MYRE~7TH.TXT", "C:\\EMPTY\\MYRE~7TH.TXT"), copycode::Copied);
    EXPECT_EQ(Names(root / "EMPTY"), std::vector<std::string>{"my report 2026.txt"});
    EXPECT_EQ(Contents(root / "EMPTY" / "my report 2026.txt"), "report");
    // Where an entry of that DOS name exists, that entry is replaced.
    EXPECT_EQ(Copy("C:\\SRC\\MYRE~7TH.TXT", "C:\\OTHER\\MYRE~XMO.TXT"), copycode::Copied);
    EXPECT_EQ(Names(root / "OTHER"), std::vector<std::string>{"my report 2025.txt"});
    EXPECT_EQ(Contents(root / "OTHER" / "my report 2025.txt"), "report");
    // Another destination name is kept as given.
    EXPECT_EQ(Copy("C:\\SRC\\MYRE~7TH.TXT", "C:\\EMPTY\\SHORT.TXT"), copycode::Copied);
    EXPECT_EQ(Contents(root / "EMPTY" / "SHORT.TXT"), "report");
}

TEST_F(CopyTest, MoveRenamesWithinOneFileSystemAndCopiesAcrossThem) {
    MakeFile("SRC/my notes.txt", "notes");
    SetTime(MakeFile("SRC/B.TXT", "b"), LocalTime(1999, 1, 2, 3, 4));
    char pattern[] = "/dev/shm/kelpmove-XXXXXX";
    const bool other = mkdtemp(pattern) != nullptr;
    struct stat here {};
    struct stat there {};
    const bool apart = other && stat(root.c_str(), &here) == 0 && stat(pattern, &there) == 0 &&
                       here.st_dev != there.st_dev;
    Dos& d = Mount({{'D', apart ? pattern : (base / "d").string()}});
    fs::create_directories(base / "d");
    std::string buffer(100, ' ');
    int result = -2;
    bool renamed = false;
    // Within C: the entry moves; the long name, bytes and time come along, the old
    // destination of that name is replaced.
    const std::string alias = DosNameOf(d, "C:\\SRC\\", root / "SRC" / "my notes.txt");
    MoveOneFile(d, state, "C:\\SRC\\" + alias, "C:\\DST\\" + alias, buffer, result, renamed);
    EXPECT_EQ(result, copycode::Copied);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(Contents(root / "DST" / "my notes.txt"), "notes");
    EXPECT_FALSE(fs::exists(root / "SRC" / "my notes.txt"));
    MoveOneFile(d, state, "C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT", buffer, result, renamed);
    EXPECT_EQ(result, copycode::Copied);
    EXPECT_EQ(Contents(root / "DST" / "OLD.TXT"), "source");
    // Refusals are those of a copy, and nothing moves.
    MoveOneFile(d, state, "C:\\SRC\\B.TXT", "C:\\DST\\RO.TXT", buffer, result, renamed);
    EXPECT_EQ(result, copycode::DestinationReadOnly);
    EXPECT_FALSE(renamed);
    EXPECT_TRUE(fs::exists(root / "SRC" / "B.TXT"));
    ExpectNothingHeld();
    if (!apart) GTEST_SKIP() << "no second file system to move across";
    // Across file systems it is a copy; the caller deletes the source.
    MoveOneFile(d, state, "C:\\SRC\\B.TXT", "D:\\B.TXT", buffer, result, renamed);
    EXPECT_EQ(result, copycode::Copied);
    EXPECT_FALSE(renamed);
    EXPECT_EQ(Contents(fs::path(pattern) / "B.TXT"), "b");
    EXPECT_TRUE(fs::exists(root / "SRC" / "B.TXT"));
    fs::remove_all(pattern);
}

struct RefusalCase {
    const char* what;
    std::string source;
    std::string destination;
    std::size_t bufferSize;
    int code;
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class CopyRefusal : public CopyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CopyRefusal, ReportsTheCodeAndTouchesNothing) {
    const RefusalCase& c = GetParam();
    Mount();
    const auto before = Tree(root);
    EXPECT_EQ(Copy(c.source, c.destination, c.bufferSize), c.code);
    EXPECT_EQ(Tree(root), before);
    ExpectNothingHeld();
}

const std::string LongName = "C:\\SRC\\" + std::string(54, 'A') + ".TXT";  // 65 characters

INSTANTIATE_TEST_SUITE_P(
    Codes, CopyRefusal,
    ::testing::Values(RefusalCase{"buffer_of_64", "C:\\SRC\\A.TXT", "C:\\DST\\A.TXT", 64,
                                  copycode::BufferTooShort},
                      RefusalCase{"source_name_of_65", LongName, "C:\\DST\\A.TXT", 100,
                                  copycode::SourcePathNotFound},
                      RefusalCase{"source_path_missing", "C:\\NONE\\A.TXT", "C:\\DST\\A.TXT", 100,
                                  copycode::SourcePathNotFound},
                      RefusalCase{"source_missing", "C:\\SRC\\NONE.TXT", "C:\\DST\\A.TXT", 100,
                                  copycode::SourceNotFound},
                      RefusalCase{"source_directory", "C:\\SRC\\SUB", "C:\\DST\\A.TXT", 100,
                                  copycode::SourceIsDirectory},
                      RefusalCase{"source_root", "C:\\", "C:\\DST\\A.TXT", 100,
                                  copycode::SourceIsDirectory},
                      RefusalCase{"destination_name_of_65", "C:\\SRC\\A.TXT", LongName, 100,
                                  copycode::DestinationPathNotFound},
                      RefusalCase{"destination_path_missing", "C:\\SRC\\A.TXT", "C:\\NONE\\A.TXT",
                                  100, copycode::DestinationPathNotFound},
                      RefusalCase{"destination_with_blank", "C:\\SRC\\A.TXT", "C:\\DST\\A B.TXT",
                                  100, copycode::DestinationNotFound},
                      RefusalCase{"destination_with_wildcard", "C:\\SRC\\A.TXT", "C:\\DST\\A*.TXT",
                                  100, copycode::DestinationNotFound},
                      RefusalCase{"destination_directory", "C:\\SRC\\A.TXT", "C:\\DST\\DIR", 100,
                                  copycode::DestinationIsDirectory},
                      RefusalCase{"destination_root", "C:\\SRC\\A.TXT", "C:\\", 100,
                                  copycode::DestinationIsDirectory},
                      // Also for root, whom the kernel would let write.
                      RefusalCase{"destination_read_only", "C:\\SRC\\A.TXT", "C:\\DST\\RO.TXT", 100,
                                  copycode::DestinationReadOnly}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.what; });

TEST_F(CopyTest, SameFileUnderAnotherNameIsRefusedAndKept) {
    MakeFile("SRC/my notes.txt", "notes");
    fs::create_hard_link(root / "SRC" / "A.TXT", root / "SRC" / "LINK.TXT");
    fs::create_directory_symlink("SRC", root / "VIA");
    Mount({{'D', (root / "SRC").string()}});
    const auto before = Tree(root);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"C:\\SRC\\A.TXT", "C:\\SRC\\A.TXT"},            // the very same name
        {"C:\\SRC\\A.TXT", "C:\\src\\a.txt"},            // case
        {"C:\\SRC\\A.TXT", "D:\\A.TXT"},                 // another drive letter on the directory
        {"C:\\SRC\\A.TXT", "C:\\SRC\\LINK.TXT"},         // a hard link
        {"C:\\SRC\\A.TXT", "C:\\VIA\\A.TXT"},            // a directory link
        {"C:\\SRC\\MYNO~72O.TXT", "D:\\myno~72o.txt"}};  // an alias
    for (const auto& [source, destination] : pairs) {
        EXPECT_EQ(Copy(source, destination), copycode::SameFile) << source << " " << destination;
        ExpectNothingHeld();
    }
    EXPECT_EQ(Tree(root), before);
}

// The destination as it was, no temporary file: after each failure injected at the seam.
class CopyFault : public CopyTest {
protected:
    void ExpectDestinationKept() {
        EXPECT_EQ(Names(root / "DST"), (std::vector<std::string>{"DIR", "OLD.TXT", "RO.TXT"}));
        EXPECT_EQ(Contents(root / "DST" / "OLD.TXT"), "old");
        ExpectNothingHeld();
    }
    FaultyHostCalls host;
};

TEST_F(CopyFault, FullDiskDuringTheWritesGivesDiskFull) {
    MakeFile("SRC/BIG.DAT", std::string(1000, 'b'));
    host.writeErrno = ENOSPC;
    host.goodWrites = 3;
    Mount({}, &host);
    EXPECT_EQ(Copy("C:\\SRC\\BIG.DAT", "C:\\DST\\OLD.TXT"), copycode::DiskFull);
    ExpectDestinationKept();
    EXPECT_EQ(Copy("C:\\SRC\\BIG.DAT", "C:\\DST\\BIG.DAT"), copycode::DiskFull);
    ExpectDestinationKept();
}

// What each host failure during a copy becomes: only a full disk is result 12; a
// write-protected disk raises 70 ("Drive Not Ready"), an I/O error 57. Kernel copies and
// read-and-write blocks alike; the destination survives every one of them.
struct FaultCase {
    const char* what;
    bool kernelCopy;  // false: the file system has no kernel copy, blocks are read
    int FaultyHostCalls::*fault;
    int error;
    int code;                 // the result, when nothing is raised
    int raised;               // the error number raised, or 0
    std::size_t size = 1000;  // of the source; a large one is sent to the disk as it is written
};

// Printed as its name, so that a test names its case in a stable way.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

class CopyFaults : public CopyTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CopyFaults, BecomeTheirResultOrErrorAndKeepTheDestination) {
    const FaultCase& c = GetParam();
    MakeFile("SRC/BIG.DAT", std::string(c.size, 'b'));
    FaultyHostCalls host;
    // Some blocks go well first; read blocks are large, so the 1000 bytes are one.
    host.goodWrites = c.kernelCopy ? 3 : 0;
    if (!c.kernelCopy) host.rangeErrno = EXDEV;
    host.*c.fault = c.error;
    Mount({}, &host);
    int raised = 0;
    int result = -2;
    try {
        result = Copy("C:\\SRC\\BIG.DAT", "C:\\DST\\OLD.TXT");
    } catch (const DosError& e) {
        raised = e.number();
        host.*c.fault = 0;
        EXPECT_EQ(CleanUp(), copycode::Copied);
    }
    EXPECT_EQ(raised, c.raised);
    if (c.raised == 0) {
        EXPECT_EQ(result, c.code);
    }
    EXPECT_EQ(Names(root / "DST"), (std::vector<std::string>{"DIR", "OLD.TXT", "RO.TXT"}));
    EXPECT_EQ(Contents(root / "DST" / "OLD.TXT"), "old");
    ExpectNothingHeld();
}

using F = FaultyHostCalls;
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFaults,
    ::testing::Values(
        FaultCase{"full_disk", true, &F::writeErrno, ENOSPC, copycode::DiskFull, 0},
        FaultCase{"quota", true, &F::writeErrno, EDQUOT, copycode::DiskFull, 0},
        FaultCase{"io_error_writing", true, &F::writeErrno, EIO, 0, 57},
        FaultCase{"read_only_disk_writing", true, &F::writeErrno, EROFS, 0, 70},
        FaultCase{"io_error_reading", true, &F::readErrno, EIO, 0, 57},
        FaultCase{"blocks_full_disk", false, &F::writeErrno, ENOSPC, copycode::DiskFull, 0},
        FaultCase{"blocks_io_error_writing", false, &F::writeErrno, EIO, 0, 57},
        FaultCase{"blocks_io_error_reading", false, &F::readErrno, EIO, 0, 57},
        FaultCase{"blocks_bad_read", false, &F::readErrno, EINVAL, copycode::SourceFailed, 0},
        FaultCase{"blocks_io_error_writing_back", false, &F::writeBackErrno, EIO, 0, 57, 9 << 20},
        FaultCase{"blocks_full_disk_writing_back", false, &F::writeBackErrno, ENOSPC,
                  copycode::DiskFull, 0, 9 << 20},
        FaultCase{"io_error_flushing", true, &F::syncErrno, EIO, 0, 57},
        FaultCase{"full_disk_flushing", true, &F::syncErrno, ENOSPC, copycode::DiskFull, 0},
        FaultCase{"read_only_disk_creating", true, &F::createErrno, EROFS, 0, 70},
        FaultCase{"read_only_disk_replacing", true, &F::renameErrno, EROFS, 0, 70},
        FaultCase{"io_error_replacing", true, &F::renameErrno, EIO, 0, 57}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.what; });

// Large enough to be sent to the disk in steps while it is written, and waited for well
// behind; a file system that cannot (ENOSYS) leaves all of it to the final flush.
TEST_F(CopyFault, BlocksAreReadWhereTheKernelCannotCopy) {
    std::string bytes;
    for (int i = 0; i < 41 * 1024 * 1024 + 17; ++i) bytes += static_cast<char>(i * 13 % 251);
    MakeFile("SRC/BIG.DAT", bytes);
    host.rangeErrno = EXDEV;
    Mount({}, &host);
    for (const int writeBack : {0, ENOSYS}) {
        host.writeBackErrno = writeBack;
        EXPECT_EQ(Copy("C:\\SRC\\BIG.DAT", "C:\\DST\\BIG.DAT", 65), copycode::Copied);
        EXPECT_EQ(Contents(root / "DST" / "BIG.DAT"), bytes) << writeBack;
    }
    EXPECT_NE(
        std::find(host.writeBacks.begin(), host.writeBacks.end(),
                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER),
        host.writeBacks.end());
}

TEST_F(CopyFault, ProgressIsToldEveryBlockAndCanStopTheCopy) {
    MakeFile("SRC/BIG.DAT", std::string(1000, 'b'));
    Mount({}, &host);
    std::vector<std::uint64_t> told;
    std::string buffer(100, ' ');
    int result = 0;
    CopyOneFile(*dos, state, "C:\\SRC\\BIG.DAT", "C:\\DST\\BIG.DAT", buffer, result,
                [&](std::uint64_t done, std::uint64_t total) {
                    EXPECT_EQ(total, 1000u);
                    told.push_back(done);
                    return true;
                });
    EXPECT_EQ(result, copycode::Copied);
    ASSERT_GE(told.size(), 10u);
    EXPECT_EQ(told.front(), 0u);
    EXPECT_EQ(told.back(), 1000u);

    // Stopped after the third block: no target, no temporary file, the source as it was.
    CopyOneFile(*dos, state, "C:\\SRC\\BIG.DAT", "C:\\DST\\OLD.TXT", buffer, result,
                [](std::uint64_t done, std::uint64_t) { return done < 300; });
    EXPECT_EQ(result, copycode::Cancelled);
    EXPECT_EQ(Names(root / "DST"),
              (std::vector<std::string>{"BIG.DAT", "DIR", "OLD.TXT", "RO.TXT"}));
    EXPECT_EQ(Contents(root / "DST" / "OLD.TXT"), "old");
    EXPECT_EQ(Contents(root / "SRC" / "BIG.DAT"), std::string(1000, 'b'));
    ExpectNothingHeld();
}

TEST_F(CopyFault, RefusedCreateIsClassifiedByTheDestination) {
    host.createErrno = EACCES;
    Mount({}, &host);
    // A new name whose attributes cannot be read, and an existing writable file.
    EXPECT_EQ(Copy("C:\\SRC\\A.TXT", "C:\\DST\\A.TXT"), copycode::DestinationRefused);
    ExpectDestinationKept();
    EXPECT_EQ(Copy("C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT"), copycode::DestinationFailed);
    ExpectDestinationKept();
}

TEST_F(CopyFault, FailingReplacementKeepsTheDestination) {
    host.renameErrno = EACCES;
    Mount({}, &host);
    EXPECT_EQ(Copy("C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT"), copycode::DestinationFailed);
    ExpectDestinationKept();
}

TEST_F(CopyFault, CleanUpReleasesWhatACutOffCopyLeft) {
    Mount({}, &host);
    EXPECT_EQ(CleanUp(), copycode::Copied);  // nothing open: nothing to do
    ExpectNothingHeld();

    host.writeThrows = true;
    EXPECT_THROW(Copy("C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT"), DosError);
    const int left[] = {state.source, state.target.fd(), state.sourceDirectory.fd(),
                        state.destinationDirectory.fd()};
    for (const int fd : left) EXPECT_TRUE(IsOpen(fd));
    EXPECT_EQ(CleanUp(), copycode::Copied);
    for (const int fd : left) EXPECT_FALSE(IsOpen(fd));
    ExpectDestinationKept();

    // A new copy instead of the clean-up call releases the leftovers first.
    EXPECT_THROW(Copy("C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT"), DosError);
    host.writeThrows = false;
    EXPECT_EQ(Copy("C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT"), copycode::Copied);
    EXPECT_EQ(Names(root / "DST"), (std::vector<std::string>{"DIR", "OLD.TXT", "RO.TXT"}));
    EXPECT_EQ(Contents(root / "DST" / "OLD.TXT"), "source");
}

TEST_F(CopyFault, DeviceFaultsPassThroughAndCleanUpClosesTheSource) {
    Mount({{'D', (base / "missing").string()}}, &host);
    // A drive without a disk is found before anything is opened.
    EXPECT_THROW(Copy("C:\\SRC\\A.TXT", "D:\\A.TXT"), DosError);
    ExpectNothingHeld();

    host.createErrno = EIO;
    EXPECT_THROW(Copy("C:\\SRC\\A.TXT", "C:\\DST\\OLD.TXT"), DosError);
    const int source = state.source;
    EXPECT_TRUE(IsOpen(source));
    EXPECT_EQ(CleanUp(), copycode::Copied);
    EXPECT_FALSE(IsOpen(source));
    ExpectDestinationKept();
}

// C: the source's directory (the current one), D: a mount point.
DosConfig SourceAndMountDrives(const fs::path& source, const fs::path& mountPoint) {
    DosConfig config;
    config.drives = {{'C', source.parent_path().string()}, {'D', mountPoint.string()}};
    config.startDirectory = source.parent_path().string();
    return config;
}

// In a child with its own mount namespace: a 64k tmpfs as D:, a 200k copy onto D:\OLD.DAT.
// Exit status 0 when the copy gave disk full and D: holds only the old file; 77: no mount.
int FullTmpfsChild(const fs::path& source, const fs::path& mountPoint) {
    if (!test::MountPrivateTmpfs(mountPoint, "64k")) return test::NoPrivateTmpfs;
    std::ofstream(mountPoint / "OLD.DAT") << "old";
    Dos d(SourceAndMountDrives(source, mountPoint));
    CopyState state;
    std::string buffer(16384, ' ');
    int result = 0;
    CopyOneFile(d, state, "C:\\BIG.DAT", "D:\\OLD.DAT", buffer, result);
    if (result != copycode::DiskFull) return 1;
    if (Names(mountPoint) != std::vector<std::string>{"OLD.DAT"}) return 2;
    if (Contents(mountPoint / "OLD.DAT") != "old") return 3;
    return 0;
}

TEST_F(CopyTest, RealFullDiskKeepsTheOldDestination) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path source = MakeFile("BIG.DAT", std::string(200 * 1024, 'z'));
    const fs::path mountPoint = base / "small";
    fs::create_directories(mountPoint);
    const int status = test::ExitStatusOfChild([&] { return FullTmpfsChild(source, mountPoint); });
    ASSERT_GE(status, 0) << "the child did not run to its end";
    if (status == test::NoPrivateTmpfs) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0) << "1: not disk full, 2: files left, 3: old file changed";
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

constexpr off_t GiB = off_t{1} << 30;

// The stretches of data of a host file, by SEEK_DATA and SEEK_HOLE, with their bytes.
std::vector<std::pair<off_t, std::string>> DataOf(const fs::path& file) {
    std::vector<std::pair<off_t, std::string>> stretches;
    const int fd = open(file.c_str(), O_RDONLY);
    for (off_t at = 0;;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        at = lseek(fd, data, SEEK_HOLE);
        std::string bytes(static_cast<std::size_t>(at - data), '\0');
        if (pread(fd, bytes.data(), bytes.size(), data) != static_cast<ssize_t>(bytes.size()))
            bytes = "<unreadable>";
        stretches.emplace_back(data, bytes);
    }
    close(fd);
    return stretches;
}

// In a child with its own mount namespace: a 2 GiB file with 12 KiB of data in three
// stretches and a hole at each end, copied onto a 1 MiB tmpfs. 0 when the copy is whole,
// its holes kept, and the progress went to the file's length; 77: no mount.
int SparseChild(const fs::path& source, const fs::path& mountPoint) {
    if (!test::MountPrivateTmpfs(mountPoint, "1m")) return test::NoPrivateTmpfs;
    Dos d(SourceAndMountDrives(source, mountPoint));
    CopyState state;
    std::string buffer(16384, ' ');
    int result = 0;
    std::uint64_t last = 0;
    CopyOneFile(d, state, "C:\\SPARSE.DAT", "D:\\SPARSE.DAT", buffer, result,
                [&](std::uint64_t done, std::uint64_t total) {
                    last = done;
                    return total == static_cast<std::uint64_t>(2 * GiB);
                });
    if (result != copycode::Copied) return 1;
    struct stat st {};
    if (stat((mountPoint / "SPARSE.DAT").c_str(), &st) != 0 || st.st_size != 2 * GiB) return 2;
    if (DataOf(mountPoint / "SPARSE.DAT") != DataOf(source)) return 3;
    if (last != static_cast<std::uint64_t>(2 * GiB)) return 4;
    return 0;
}

TEST_F(CopyTest, ASparseFileKeepsItsHolesAndFitsASmallDrive) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path source = base / "sparse" / "SPARSE.DAT";
    fs::create_directories(source.parent_path());
    {
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        for (const off_t at : {off_t{4096}, GiB, GiB + 3 * 4096}) {
            const std::string bytes(4096, static_cast<char>('a' + at % 7));
            ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), 4096);
        }
        ASSERT_EQ(ftruncate(fd, 2 * GiB), 0);
        close(fd);
    }
    if (DataOf(source).size() != 3) GTEST_SKIP() << "no holes on this file system";
    const fs::path mountPoint = base / "small";
    fs::create_directories(mountPoint);
    const int status = test::ExitStatusOfChild([&] { return SparseChild(source, mountPoint); });
    ASSERT_GE(status, 0) << "the child did not run to its end";
    if (status == test::NoPrivateTmpfs) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0)
        << "1: not copied, 2: length, 3: data or holes differ, 4: progress short of the length";
}

class RenameRace : public CopyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RenameRace, AMoveNeverReplacesANameMadeSinceItsCheck) {
    test::RacingWriter host;
    host.name = "NEW.TXT";
    host.kernelRename = GetParam();
    Mount({}, &host);
    std::string buffer(100, ' ');
    int result = 0;
    bool renamed = true;
    MoveOneFile(*dos, state, "C:\\SRC\\A.TXT", "C:\\DST\\NEW.TXT", buffer, result, renamed);
    EXPECT_EQ(result, copycode::DestinationTaken);
    EXPECT_FALSE(renamed);
    EXPECT_EQ(Contents(root / "DST" / "NEW.TXT"), "theirs");
    EXPECT_EQ(Contents(root / "SRC" / "A.TXT"), "source");
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(KernelRename, RenameRace, ::testing::Bool());

// The destination's directory leaves the drive while the copy runs: moved out and a link
// put in its place, or moved aside within the drive and another made in its place.
class LeavingDirectory : public CopyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeavingDirectory, ThrowsTheCopyAway) {
    const bool linkedOut = GetParam();
    Mount();
    const fs::path away = linkedOut ? base / "outside" : root / "ASIDE";
    std::string buffer(100, ' ');
    int result = 0;
    bool moved = false;
    MakeFile("SRC/BIG.DAT", std::string(1000, 'b'));
    CopyOneFile(*dos, state, "C:\\SRC\\BIG.DAT", "C:\\DST\\BIG.DAT", buffer, result,
                [&](std::uint64_t, std::uint64_t) {
                    if (!moved) {
                        fs::rename(root / "DST", away);
                        if (linkedOut)
                            fs::create_directory_symlink(away, root / "DST");
                        else
                            fs::create_directory(root / "DST");
                        moved = true;
                    }
                    return true;
                });
    EXPECT_EQ(result, copycode::DestinationPathNotFound);
    EXPECT_EQ(Names(away), (std::vector<std::string>{"DIR", "OLD.TXT", "RO.TXT"}));
    if (!linkedOut) {
        EXPECT_TRUE(fs::is_empty(root / "DST"));
    }
    ExpectNothingHeld();
}

INSTANTIATE_TEST_SUITE_P(LinkedOut, LeavingDirectory, ::testing::Bool());

}  // namespace
}  // namespace kelp
