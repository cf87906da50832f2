#pragma once
// A fresh temporary directory mapped as drive C:, with small files made by the test.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "helpers/copy_one_file.h"
#include "platform/disk/dos.h"
#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "tests/support/host_files.h"
#include "tests/support/host_time.h"
#include "tests/support/temp_directory.h"

namespace kelp {

namespace fs = std::filesystem;

using test::Contents;
using test::LocalTime;
using test::Names;

// The DOS name under which a directory of a drive lists a host file, found by identity
// rather than by spelling, so that the test holds whatever form the aliases take.
inline std::string DosNameOf(Dos& dos, const std::string& dosDirectory, const fs::path& hostFile) {
    struct stat st {};
    if (stat(hostFile.c_str(), &st) != 0) return "";
    FindState search;
    DirEntry entry;
    for (int code = dos.FindFirst(dosDirectory + "*.*", 0, search, entry); code == 0;
         code = dos.FindNext(search, entry)) {
        FileId id;
        if (dos.Identity(dosDirectory + entry.name, id) == 0 && id.inode == st.st_ino &&
            id.device == static_cast<std::uint64_t>(st.st_dev))
            return entry.name;
    }
    return "";
}

// One file moved as kelpcopy's list moves it: MoveOneFile, then the source deleted where
// it was copied rather than renamed.
inline void MoveAsTheListDoes(Dos& dos, CopyState& state, const std::string& source,
                              const std::string& destination) {
    std::string buffer(100, ' ');
    int result = 0;
    bool renamed = false;
    MoveOneFile(dos, state, source, destination, buffer, result, renamed);
    ASSERT_EQ(result, copycode::Copied) << source;
    if (!renamed) {
        ASSERT_EQ(dos.Delete(source), 0) << source;
    }
}

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(root); }
    void TearDown() override { dos.reset(); }

    // Drives C: on `root` plus `more`; `host` null = the real calls.
    Dos& Mount(std::vector<DriveMapping> more = {}, HostCalls* host = nullptr) {
        DosConfig config;
        config.drives = {{'C', root.string()}};
        config.drives.insert(config.drives.end(), more.begin(), more.end());
        config.startDirectory = root.string();
        dos = std::make_unique<Dos>(config, host);
        return *dos;
    }

    fs::path MakeFile(const std::string& path, const std::string& contents = "x") {
        const fs::path file = root / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }
    static void SetTime(const fs::path& file, std::time_t when, long nanoseconds = 0) {
        const timespec times[2] = {{when, nanoseconds}, {when, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    test::TemporaryDirectory temporary{"kelpdisk"};
    fs::path base = temporary.path();
    fs::path root = base / "c";
    std::unique_ptr<Dos> dos;
};

// Real host calls with one call made to fail, as a full disk or a failing device does.
class FaultyHostCalls : public RealHostCalls {
public:
    int writeErrno = 0;  // errno of every write (or kernel copy) after the first `goodWrites`
    int goodWrites = 0;
    int writes = 0;
    int readErrno = 0;             // errno of every read and kernel copy
    int rangeErrno = 0;            // errno of every kernel copy, as a file system without one
    std::size_t rangeLimit = 100;  // bytes at most per kernel copy, so that a copy takes several
    int syncErrno = 0;             // errno of every fdatasync
    int writeBackErrno = 0;        // errno of every writeback started or waited for
    int createErrno = 0;           // errno of every open that creates, named or unnamed
    int renameErrno = 0;           // errno of every rename
    bool writeThrows = false;      // the drive goes away during a write
    bool fakeFreeSpace = false;
    unsigned long long freeBytes = 0;
    // The flags of each writeback that went well.
    std::vector<unsigned> writeBacks;

    ssize_t write(int fd, const void* buffer, size_t count) override {
        if (writeThrows) throw DosError(71);
        if (writeErrno && writes++ >= goodWrites) return Fail(writeErrno);
        return RealHostCalls::write(fd, buffer, count);
    }
    ssize_t copyFileRange(int in, int out, size_t count) override {
        if (writeThrows) throw DosError(71);
        if (rangeErrno) return Fail(rangeErrno);
        if (readErrno) return Fail(readErrno);
        if (writeErrno && writes++ >= goodWrites) return Fail(writeErrno);
        return RealHostCalls::copyFileRange(in, out, std::min(count, rangeLimit));
    }
    int fdatasync(int fd) override {
        if (syncErrno) return Fail(syncErrno);
        return RealHostCalls::fdatasync(fd);
    }
    int syncFileRange(int fd, off_t offset, off_t count, unsigned flags) override {
        if (writeBackErrno) return Fail(writeBackErrno);
        const int answer = RealHostCalls::syncFileRange(fd, offset, count, flags);
        if (answer == 0) writeBacks.push_back(flags);
        return answer;
    }
    ssize_t read(int fd, void* buffer, size_t count) override {
        if (readErrno) return Fail(readErrno);
        return RealHostCalls::read(fd, buffer, count);
    }
    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if (createErrno && ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE))
            return Fail(createErrno);
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
    int renameat(int fromDir, const char* from, int toDir, const char* to) override {
        if (renameErrno) return Fail(renameErrno);
        return RealHostCalls::renameat(fromDir, from, toDir, to);
    }
    int fstatvfs(int fd, struct statvfs* st) override {
        const int answer = RealHostCalls::fstatvfs(fd, st);
        if (fakeFreeSpace) {
            st->f_bavail = freeBytes;
            st->f_bfree = freeBytes;
            st->f_frsize = 1;
            st->f_bsize = 1;
        }
        return answer;
    }

private:
    static int Fail(int error) {
        errno = error;
        return -1;
    }
};

}  // namespace kelp
