// Copy File(s) and Move File(s) through the screens, checked on disk.
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

#include "operations_fixture.h"
#include "platform/dos_error.h"
#include "tests/support/private_tmpfs.h"

namespace kelp {
namespace {

using test::LocalTime;

class CopyMoveTest : public OperationsTest {
protected:
    // C:\SRC with A.TXT, B.TXT, C.TXT, D.TXT, each of its own date and time.
    void SetUp() override {
        OperationsTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            const std::string name = std::string(1, static_cast<char>('A' + i)) + ".TXT";
            SetTime(MakeFile(c / "SRC" / name, "file " + name), LocalTime(1990 + i, 3, 4, 5, 6));
        }
    }
    static std::time_t ModifiedAt(const fs::path& file) {
        struct stat st {};
        return stat(file.c_str(), &st) == 0 ? st.st_mtime : 0;
    }
};

TEST_F(CopyMoveTest, CopiesTheMarkedFilesWithTheirTimesAndShowsTheListAgainUnmarked) {
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0, 1, 3});
    std::string title;
    terminal.look([&](const Screen& s) { title = StatusRow(s); });
    Drive(1);  // from C: to D:, whose root has no subdirectories: chosen at once
    std::vector<std::string> lines;
    std::string marks;
    terminal.look([&](const Screen& s) {
        for (int line = 0; line < 5; ++line) lines.push_back(FileLine(s, line));
        marks = TextAt(s, 2, 38, 1) + TextAt(s, 3, 38, 1) + TextAt(s, 5, 38, 1);
        title = title + "|" + StatusRow(s);
    });
    Run();
    EXPECT_EQ(title, "Select Destination Drive|Select File(s)");
    EXPECT_EQ(Names(d), (std::vector<std::string>{"A.TXT", "B.TXT", "D.TXT"}));
    for (const char* name : {"A.TXT", "B.TXT", "D.TXT"}) {
        EXPECT_EQ(Contents(d / name), std::string("file ") + name);
        EXPECT_EQ(ModifiedAt(d / name), ModifiedAt(c / "SRC" / name)) << name;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"A       TXT", "B       TXT", "C       TXT",
                                               "D       TXT", ""}));
    EXPECT_EQ(marks, "   ");
    EXPECT_EQ(Names(c / "SRC").size(), 4u);
}

TEST_F(CopyMoveTest, MoveDeletesTheSourcesAndTheReadListNoLongerShowsThem) {
    MakeFile(d / "B.TXT", "old B on D");
    ChooseFunction(op::Move);
    SourceDirectory(1);
    Mark({1, 2});
    Drive(1);
    std::vector<std::string> lines;
    terminal.look([&](const Screen& s) {
        for (int line = 0; line < 3; ++line) lines.push_back(FileLine(s, line));
    });
    Run();
    EXPECT_EQ(Names(c / "SRC"), (std::vector<std::string>{"A.TXT", "D.TXT"}));
    EXPECT_EQ(Names(d), (std::vector<std::string>{"B.TXT", "C.TXT"}));
    EXPECT_EQ(Contents(d / "B.TXT"), "file B.TXT");
    EXPECT_EQ(lines, (std::vector<std::string>{"A       TXT", "D       TXT", ""}));
}

TEST_F(CopyMoveTest, EscInTheDestinationDriveListCopiesNothing) {
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0});
    terminal.key(keys::Esc);
    std::string title;
    std::string path;
    terminal.look([&](const Screen& s) {
        title = StatusRow(s);
        path = Trimmed(TextAt(s, 21, 4, 34));
    });
    Run();
    EXPECT_EQ(title, "Select File(s)");
    EXPECT_EQ(path, "Path is..C:\\SRC\\");
    EXPECT_TRUE(Names(d).empty());
}

TEST_F(CopyMoveTest, EscAtTheDestinationRootGoesBackToTheDestinationDriveList) {
    fs::create_directories(d / "SUB");
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0});
    Drive(1);
    terminal.key(keys::Esc);  // at D:\ with its one subdirectory listed
    std::string title;
    terminal.look([&](const Screen& s) { title = StatusRow(s); });
    Drive(1);  // D: again, then its path line
    terminal.key(keys::Enter);
    Run();
    EXPECT_EQ(title, "Select Destination Drive");
    EXPECT_EQ(Names(d), (std::vector<std::string>{"A.TXT", "SUB"}));
}

// The file-system flushes and the names given to files, in their order.
class FlushesAndLinks : public RealHostCalls {
public:
    std::vector<std::string> events;
    int fdatasync(int fd) override {
        events.push_back("fdatasync");
        return RealHostCalls::fdatasync(fd);
    }
    int syncfs(int fd) override {
        events.push_back("syncfs");
        return RealHostCalls::syncfs(fd);
    }
    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) override {
        const int linked = RealHostCalls::linkat(fromDir, from, toDir, to, flags);
        if (linked == 0) events.push_back(to);
        return linked;
    }
};

TEST_F(CopyMoveTest, ManyFilesAreFlushedOnceAndNamedOnlyAfterThat) {
    FlushesAndLinks host;
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0, 1, 2, 3});
    Drive(1);
    Run(&host);
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"syncfs", "A.TXT", "B.TXT", "C.TXT", "D.TXT"}));
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"})
        EXPECT_EQ(Contents(d / name), std::string("file ") + name);
}

TEST_F(CopyMoveTest, FreeSpaceIsAskedForByTheBatchNotByEveryFile) {
    // Every ask of the free space in the whole run: the lists before the copy too.
    struct CountingFreeSpace : RealHostCalls {
        int asks = 0;
        int fstatvfs(int fd, struct statvfs* st) override {
            ++asks;
            return RealHostCalls::fstatvfs(fd, st);
        }
    } one, four;
    const auto copy = [&](std::vector<int> marked, CountingFreeSpace& host) {
        ChooseFunction(op::Copy);
        SourceDirectory(1);
        Mark(marked);
        Drive(1);
        Run(&host);
    };
    copy({0}, one);
    fs::remove(d / "A.TXT");
    copy({0, 1, 2, 3}, four);
    EXPECT_EQ(four.asks, one.asks);
    EXPECT_EQ(Contents(d / "D.TXT"), "file D.TXT");
}

// The error trap's message for a copy, and the drive list after a key, the source
// drive highlighted.
struct Failure {
    std::string message;
    std::uint8_t attribute = 0;
    std::string afterClick;
    std::string afterKey;
    std::string highlighted;
};

class CopyFailureTest : public CopyMoveTest {
protected:
    Failure CopyAllTo(int destinationDowns, HostCalls* host = nullptr) {
        ChooseFunction(op::Copy);
        SourceDirectory(1);
        Mark({0, 1, 2, 3});
        Drive(destinationDowns);
        return RunToFailure(host);
    }
    // Runs on to the message, a click and a key after it.
    Failure RunToFailure(HostCalls* host = nullptr) {
        Failure f;
        LookAtStatus(f.message, f.attribute);
        terminal.click(0, 10, 60);
        terminal.look([&](const Screen& s) { f.afterClick = StatusRow(s); });
        terminal.key(" ");
        terminal.look([&](const Screen& s) {
            f.afterKey = StatusRow(s);
            f.highlighted = Trimmed(TextAt(s, 3, 55, 8));
        });
        Run(host);
        return f;
    }
};

TEST_F(CopyFailureTest, SameDirectoryAsDestinationIsFileAlreadyExists) {
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0});
    Drive(0);                                   // C:
    terminal.key(keys::Down).key(keys::Enter);  // C:\SRC, without subdirectories: chosen
    const Failure f = RunToFailure();
    EXPECT_EQ(f.message, "File Already Exists");
    EXPECT_EQ(f.attribute, BlinkingYellow);
    EXPECT_EQ(f.afterClick, "File Already Exists");  // a click does not end the wait
    EXPECT_EQ(f.afterKey, "Select Drive");
    EXPECT_EQ(f.highlighted, "Drive C:");
    EXPECT_EQ(Contents(c / "SRC" / "A.TXT"), "file A.TXT");
    EXPECT_EQ(Names(c / "SRC").size(), 4u);
}

TEST_F(CopyFailureTest, SameFileThroughAnotherDriveLetterIsFileAlreadyExists) {
    DosConfig config = Config();
    config.drives.push_back({'E', (c / "SRC").string()});
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0});
    Drive(2);  // E:, the same host directory as C:\SRC
    std::string message;
    std::uint8_t attribute = 0;
    LookAtStatus(message, attribute);
    RunOn(config);
    EXPECT_EQ(message, "File Already Exists");
    EXPECT_EQ(Contents(c / "SRC" / "A.TXT"), "file A.TXT");
}

// Host calls whose writes fail with one errno after the first few kernel copies.
class FailingWrites : public RealHostCalls {
public:
    explicit FailingWrites(int error, int good = 1) : error_(error), good_(good) {}
    ssize_t copyFileRange(int in, int out, size_t count) override {
        if (calls_++ >= good_) {
            errno = error_;
            return -1;
        }
        return RealHostCalls::copyFileRange(in, out, std::min<size_t>(count, 4));
    }

private:
    int error_;
    int good_;
    int calls_ = 0;
};

TEST_F(CopyFailureTest, FailingDisksShowTheirMessagesAndLeaveNoPartialFile) {
    const struct {
        int error;
        const char* message;
    } cases[] = {{ENOSPC, "Disk Full"},
                 {EDQUOT, "Disk Full"},
                 {EROFS, "Drive Not Ready"},
                 {EIO, "Undefined Error"}};
    for (const auto& k : cases) {
        FailingWrites host(k.error, 4);  // A.TXT (10 bytes: 3 copies and the end) goes through
        fs::remove_all(d);
        fs::create_directories(d);
        MakeFile(d / "B.TXT", "old B");
        terminal = ScriptedTerminal();
        const Failure f = CopyAllTo(1, &host);
        EXPECT_EQ(f.message, k.message) << k.error;
        EXPECT_EQ(f.afterKey, "Select Drive") << k.error;
        EXPECT_EQ(Names(d), (std::vector<std::string>{"A.TXT", "B.TXT"})) << k.error;
        EXPECT_EQ(Contents(d / "B.TXT"), "old B") << k.error;
    }
}

// In a child with its own mount namespace: a 64k tmpfs as D:, and a move of a small file
// and then one of 200k onto it. Exit 0 when the screen said "Disk Full", the small file
// moved, the big one stayed and D: holds nothing partial; 77: no mount here.
int FullDiskChild(const fs::path& c, const fs::path& d) {
    if (!test::MountPrivateTmpfs(d, "64k")) return test::NoPrivateTmpfs;
    DosConfig config;
    config.drives = {{'C', c.string()}, {'D', d.string()}};
    config.startDirectory = c.string();
    Dos dos(config);
    ScriptedTerminal terminal;
    FixedClock clock;
    terminal.key(keys::Tab);
    for (int i = 0; i < op::Move; ++i) terminal.key(keys::Down);
    terminal.key(keys::Tab).key(keys::Down).key(keys::Enter);   // C:
    terminal.key(keys::Down).key(keys::Enter);                  // C:\BIG
    terminal.key(keys::Plus).key(keys::Plus).key(keys::Enter);  // both files
    terminal.key(keys::Down).key(keys::Enter);                  // D:
    std::string message;
    terminal.look([&](const Screen& s) { message = StatusRow(s); });
    Machine machine(terminal, clock, dos);
    try {
        KelpCopy(machine).Run();
    } catch (const ScriptEnded&) {}
    if (message != "Disk Full") return 1;
    if (Names(d) != std::vector<std::string>{"A.TXT"}) return 2;
    if (Names(c / "BIG") != std::vector<std::string>{"B.DAT"}) return 3;
    return 0;
}

TEST_F(CopyMoveTest, RealFullDiskShowsDiskFullAndKeepsWhatWasDone) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    MakeFile(c / "BIG" / "A.TXT", "small");
    MakeFile(c / "BIG" / "B.DAT", std::string(200 * 1024, 'z'));
    const int status = test::ExitStatusOfChild([&] { return FullDiskChild(c, d); });
    ASSERT_GE(status, 0) << "the child did not run to its end";
    if (status == test::NoPrivateTmpfs) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0)
        << "1: no Disk Full, 2: D: not as expected, 3: the sources not as expected";
}

// Slow kernel copies of a few bytes each, 20 ms each on the copy's clock; at the call
// `escAt` the progress row is read and Esc is pressed; the call `failAt` fails as a disk
// pulled out would.
class SlowCopies : public RealHostCalls {
public:
    Machine* machine = nullptr;
    int escAt = -1;
    int failAt = -1;
    int calls = 0;
    std::string progress;
    std::chrono::steady_clock::time_point now;
    KelpCopy::CopyClock Clock() {
        return [this] { return now; };
    }
    ssize_t copyFileRange(int in, int out, size_t count) override {
        now += std::chrono::milliseconds(20);
        if (++calls == escAt && machine) {
            progress = Trimmed(TextAt(machine->screen, 23, 4, 34));
            machine->keyboard.push(keys::Esc);
        }
        if (calls == failAt) {
            errno = EIO;
            return -1;
        }
        return RealHostCalls::copyFileRange(in, out, std::min<size_t>(count, 100));
    }
    // As if C: and D: were two file systems: a move has to copy.
    int renameat(int fromDir, const char* from, int toDir, const char* to) override {
        if (!Temporary(from)) return Apart();
        return RealHostCalls::renameat(fromDir, from, toDir, to);
    }
    int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) override {
        if (!Temporary(from)) return Apart();
        return RealHostCalls::renameNoReplace(fromDir, from, toDir, to);
    }

private:
    static bool Temporary(const char* name) { return std::string(name).rfind(".kelp-", 0) == 0; }
    static int Apart() {
        errno = EXDEV;
        return -1;
    }
};

TEST_F(CopyMoveTest, LongMoveShowsItsProgressAndEscStopsItLeavingNothingPartial) {
    MakeFile(c / "SRC" / "A.TXT", std::string(3000, 'a'));  // 30 slow copies: 0.6 s
    MakeFile(c / "SRC" / "B.TXT", std::string(3000, 'b'));
    SlowCopies host;
    host.escAt = 40;  // the ninth copy of B.TXT, after 800 of its bytes
    copyClock = host.Clock();
    // The machine exists at the first wait: hand it over then.
    terminal.look([&](const Screen&) { host.machine = machine.get(); });
    ChooseFunction(op::Move);
    SourceDirectory(1);
    Mark({0, 1, 2});
    Drive(1);
    std::string after;
    std::vector<std::string> shown;
    terminal.look([&](const Screen& s) {
        after = Trimmed(TextAt(s, 23, 4, 34));
        for (int line = 0; line < 4; ++line) shown.push_back(FileLine(s, line));
    });
    Run(&host);
    EXPECT_EQ(host.progress, "File 2 of 3  26%   Esc - Stop");
    EXPECT_EQ(after, "");  // the progress row is cleared at the end
    EXPECT_EQ(Names(d), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(Contents(d / "A.TXT"), std::string(3000, 'a'));
    EXPECT_EQ(Names(c / "SRC"), (std::vector<std::string>{"B.TXT", "C.TXT", "D.TXT"}));
    EXPECT_EQ(Contents(c / "SRC" / "B.TXT"), std::string(3000, 'b'));
    EXPECT_EQ(shown, (std::vector<std::string>{"B       TXT", "C       TXT", "D       TXT", ""}));
}

TEST_F(CopyMoveTest, ALongCopyThatFailsLeavesNoProgressRowBehind) {
    MakeFile(c / "SRC" / "A.TXT", std::string(3000, 'a'));  // 30 slow copies: 0.6 s
    MakeFile(c / "SRC" / "B.TXT", std::string(3000, 'b'));
    SlowCopies host;
    host.failAt = 40;  // in the middle of B.TXT
    copyClock = host.Clock();
    ChooseFunction(op::Copy);
    SourceDirectory(1);
    Mark({0, 1});
    Drive(1);
    std::string message;
    std::string progress;
    terminal.look([&](const Screen& s) {
        message = StatusRow(s);
        progress = Trimmed(TextAt(s, 23, 3, 34));
    });
    terminal.key(" ");
    std::string afterKey;
    terminal.look(
        [&](const Screen& s) { afterKey = StatusRow(s) + "|" + Trimmed(TextAt(s, 23, 3, 34)); });
    Run(&host);
    EXPECT_EQ(message, "Undefined Error");
    EXPECT_EQ(progress, "");
    EXPECT_EQ(afterKey, "Select Drive|");
    EXPECT_EQ(Names(d), std::vector<std::string>{"A.TXT"});
}

}  // namespace
}  // namespace kelp
