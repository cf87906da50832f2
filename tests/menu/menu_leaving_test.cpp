// Leaving the menu can never be refused: a menu.lst that cannot be written is shown once
// and then given up, a pick.bat that cannot be written ends the program in failure, and
// Ctrl-C ends the loop at once from wherever the menu waits.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_calls.h"
#include "tests/menu/menu_fixture.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

const std::string EscLoop = DosLines({"echo off", ":loop1", "kelpmenu", "cd\\", "goto loop2",
                                      "C:", "cd\\", "goto loop1", ":loop2", "cls"});
const std::string OldLoop = DosLines({"echo off", ":loop1", "kelpmenu", "cd\\", "old command"});

// Every open for writing fails as on a file system mounted read-only (or, with EACCES, as
// in a directory of mode 555 for an ordinary user).
class ReadOnlyFileSystem : public RealHostCalls {
public:
    explicit ReadOnlyFileSystem(int error = EROFS) : error_(error) {}
    int open(const char* path, int flags, mode_t mode) override {
        if (Writes(flags)) return Refused();
        return RealHostCalls::open(path, flags, mode);
    }
    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if (Writes(flags)) return Refused();
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
    int openBeneath(int dirFd, const char* path, int flags, mode_t mode) override {
        if (Writes(flags)) return Refused();
        return RealHostCalls::openBeneath(dirFd, path, flags, mode);
    }

private:
    static bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR)) != 0; }
    int Refused() const {
        errno = error_;
        return -1;
    }
    int error_;
};

// Every write fails as on a full disk.
class FullDisk : public RealHostCalls {
public:
    ssize_t write(int, const void*, size_t) override {
        errno = ENOSPC;
        return -1;
    }
};

class LeavingTest : public MenuTest {
protected:
    // The blinking error message of row 21 is on the screen; a key takes it away.
    void ExpectErrorThenKey() {
        terminal.look([](const Screen& s) {
            EXPECT_EQ(TextAt(s, 21, 7, 8), "Error # ");
            EXPECT_TRUE(AttributeAt(s, 21, 7) & 0x80);
        });
        terminal.key(" ");
    }
};

TEST_F(LeavingTest, AMenuFileThatCannotBeWrittenIsShownOnceAndTheNextEscLeaves) {
    struct Case {
        std::string what;
        std::function<void(const fs::path&)> make;  // makes menu.lst unwritable
        bool unreadable;                            // its reading fails too
        bool readOnlyFileSystem;
    };
    const Case cases[] = {
        {"read-only file", [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read); },
         false, false},
        {"directory", [](const fs::path& p) { fs::remove(p), fs::create_directory(p); }, true,
         false},
        {"fifo", [](const fs::path& p) { fs::remove(p), mkfifo(p.c_str(), 0644); }, true, false},
        // Not even pick.bat can be written there: the program ends in failure.
        {"read-only file system", [](const fs::path&) {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"menu.lst", "pick.bat"}) fs::remove_all(home() / name);
        SaveMenu();
        c.make(home() / "menu.lst");
        const std::string oldMenu = fs::is_regular_file(home() / "menu.lst") ? MenuFile() : "";
        WriteHostFile(home() / "pick.bat", OldLoop);
        if (c.unreadable) ExpectErrorThenKey();
        terminal.key(keys::Esc);
        ExpectErrorThenKey();
        terminal.look([](const Screen& s) { EXPECT_EQ(TextAt(s, 9, 31, 13), "DOS Functions"); });
        terminal.key(keys::Esc);
        ReadOnlyFileSystem readOnly;
        EXPECT_TRUE(RunMenu(c.readOnlyFileSystem ? &readOnly : nullptr));
        EXPECT_EQ(
            failure,
            c.readOnlyFileSystem
                ? "cannot write pick.bat (error 70: Read-only file system): the menu loop ends"
                : "");
        EXPECT_EQ(LoopBatch(), c.readOnlyFileSystem ? OldLoop : EscLoop);
        if (!oldMenu.empty()) {
            EXPECT_EQ(MenuFile(), oldMenu);
        }
        fs::permissions(home() / "menu.lst", fs::perms::all);
    }
}

// When not even pick.bat can be written, the second try ends the program in failure with
// a message for the terminal; the interpreter then ends the loop. The old files stay.
TEST_F(LeavingTest, APickBatThatCannotBeWrittenEndsTheProgramInFailureAtTheSecondTry) {
    FullDisk full;
    ReadOnlyFileSystem unwritableDirectory(EACCES);
    struct Case {
        std::string what;
        HostCalls* host;  // none: pick.bat is read-only
        std::string message;
    };
    const Case cases[] = {
        {"full disk", &full,
         "cannot write pick.bat (error 61: No space left on device): the menu loop ends"},
        {"read-only pick.bat", nullptr,
         "cannot write pick.bat (error 75: Permission denied): the menu loop ends"},
        {"directory without write permission", &unwritableDirectory,
         "cannot write pick.bat (error 75: Permission denied): the menu loop ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(home() / "pick.bat");
        SaveMenu();
        const std::string oldMenu = MenuFile();
        WriteHostFile(home() / "pick.bat", OldLoop);
        if (c.host == nullptr) fs::permissions(home() / "pick.bat", fs::perms::owner_read);
        terminal.key("\r");
        ExpectErrorThenKey();
        terminal.key("\r");
        EXPECT_TRUE(RunMenu(c.host));
        EXPECT_EQ(failure, c.message);
        EXPECT_EQ(LoopBatch(), OldLoop);
        if (c.host != nullptr) {
            EXPECT_EQ(MenuFile(), oldMenu);
        }
        fs::permissions(home() / "pick.bat", fs::perms::all);
    }
}

TEST_F(LeavingTest, CtrlCEndsTheLoopAtOnceFromWhereverTheMenuWaits) {
    struct Case {
        std::string where;
        std::vector<std::string> before;  // keys that bring the menu there
    };
    const Case cases[] = {
        {"menu", {}},
        {"title field", {keys::F1}},
        {"command field", {keys::F1, "\r"}},
        {"DOS command prompt", {keys::F4, "d", "i"}},
        {"set-up", {keys::F5, keys::Down}},
        {"set-up title field", {keys::F5, keys::End, keys::F1}},
        {"error message", {"\x1b"}},  // menu.lst read-only below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove(home() / "menu.lst");
        WriteHostFile(home() / "pick.bat", OldLoop);
        SaveMenu();
        const std::string oldMenu = MenuFile();
        const bool readOnly = c.where == "error message";
        if (readOnly) fs::permissions(home() / "menu.lst", fs::perms::owner_read);
        terminal.keys(c.before);
        if (readOnly)
            terminal.look([](const Screen& s) { EXPECT_EQ(TextAt(s, 21, 7, 8), "Error # "); });
        terminal.key(keys::CtrlC);
        EXPECT_TRUE(RunMenu());
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(terminal.finished());
        EXPECT_EQ(LoopBatch(), EscLoop);
        EXPECT_EQ(MenuFile(), oldMenu);
        EXPECT_EQ(TextAt(screen, 9, 31, 13), std::string(13, ' '));
        fs::permissions(home() / "menu.lst", fs::perms::all);
    }
}

TEST_F(LeavingTest, CtrlCGivesUpAMenuFileThatCannotBeWrittenAndFailsWithoutPickBat) {
    struct Case {
        std::string unwritable;
        std::string loop;     // pick.bat afterwards
        std::string message;  // for the terminal
    };
    const Case cases[] = {
        {"menu.lst", EscLoop, ""},
        {"pick.bat", OldLoop,
         "cannot write pick.bat (error 75: Permission denied): the menu loop ends"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unwritable);
        SaveMenu();
        WriteHostFile(home() / "pick.bat", OldLoop);
        fs::permissions(home() / c.unwritable, fs::perms::owner_read);
        terminal.key(keys::CtrlC);
        EXPECT_TRUE(RunMenu());
        EXPECT_EQ(failure, c.message);
        EXPECT_EQ(LoopBatch(), c.loop);
        fs::permissions(home() / c.unwritable, fs::perms::all);
    }
}

}  // namespace
}  // namespace kelp
