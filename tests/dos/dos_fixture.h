#pragma once
// A fresh temporary directory mapped as drive C:, with small helpers to make fixtures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/disk/dos.h"
#include "platform/host_calls.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"

namespace kelp {

using test::Contents;
using test::WriteHostFile;

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
protected:
    ~DosTest() override { fs::current_path(saved); }

    // A Dos with C: on the temporary directory, started in `start` below it.
    std::unique_ptr<Dos> MakeDos(const std::string& start = "", HostCalls* host = nullptr,
                                 const std::string& extra = "") {
        DosConfig config = DosConfig::parse("C=" + root.string() + extra, "1");
        config.startDirectory = (root / start).string();
        return std::make_unique<Dos>(config, host);
    }

    void File(const std::string& name, const std::string& bytes = "x") {
        fs::create_directories((root / name).parent_path());
        WriteHostFile(root / name, bytes);
    }
    void Dir(const std::string& name) { fs::create_directories(root / name); }
    void ReadOnly(const std::string& name) { chmod((root / name).c_str(), 0444); }

    // The names FindFirst/FindNext give for a pattern and search attribute.
    static std::vector<std::string> Names(Dos& dos, const std::string& pattern,
                                          std::uint8_t attribute = 0x16) {
        std::vector<std::string> names;
        FindState state;
        DirEntry entry;
        for (int code = dos.FindFirst(pattern, attribute, state, entry); code == 0;
             code = dos.FindNext(state, entry))
            names.push_back(entry.name);
        return names;
    }

    static DirEntry Entry(Dos& dos, const std::string& pattern, std::uint8_t attribute = 0x16) {
        FindState state;
        DirEntry entry;
        EXPECT_EQ(dos.FindFirst(pattern, attribute, state, entry), 0) << pattern;
        return entry;
    }

    test::TemporaryDirectory temporary{"kelp-dos"};
    fs::path root = temporary.path();
    fs::path saved = fs::current_path();
};

// The real host calls with faults injected by the test.
class FaultyHost : public RealHostCalls {
public:
    // Each call fails with this errno when it is set.
    int openError = 0, listError = 0, renameError = 0, mkdirError = 0, rmdirError = 0,
        unlinkError = 0;

    // Opens of files, not of the directories that resolution walks by.
    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if (!(flags & (O_PATH | O_DIRECTORY)) && fail(openError)) return -1;
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
    int listTypes(int dirFd, Listing& listing) override {
        return fail(listError) ? -1 : RealHostCalls::listTypes(dirFd, listing);
    }
    int renameat(int fromDir, const char* from, int toDir, const char* to) override {
        return fail(renameError) ? -1 : RealHostCalls::renameat(fromDir, from, toDir, to);
    }
    int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) override {
        return fail(renameError) ? -1 : RealHostCalls::renameNoReplace(fromDir, from, toDir, to);
    }
    int mkdirat(int dirFd, const char* name, mode_t mode) override {
        return fail(mkdirError) ? -1 : RealHostCalls::mkdirat(dirFd, name, mode);
    }
    int unlinkat(int dirFd, const char* name, int flags) override {
        if (fail(flags & AT_REMOVEDIR ? rmdirError : unlinkError)) return -1;
        return RealHostCalls::unlinkat(dirFd, name, flags);
    }

    int failWriteAt = 0;  // the n-th write fails with `writeError` (0 = never)
    int writeError = ENOSPC;
    int readError = 0;  // every read fails with this errno when set
    int writes = 0;

    ssize_t write(int fd, const void* buffer, size_t count) override {
        if (failWriteAt != 0 && ++writes >= failWriteAt) {
            errno = writeError;
            return -1;
        }
        return RealHostCalls::write(fd, buffer, count);
    }
    ssize_t read(int fd, void* buffer, size_t count) override {
        if (readError != 0) {
            errno = readError;
            return -1;
        }
        return RealHostCalls::read(fd, buffer, count);
    }

private:
    static bool fail(int error) {
        if (error == 0) return false;
        errno = error;
        return true;
    }
};

}  // namespace kelp
