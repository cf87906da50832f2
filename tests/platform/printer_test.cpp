// The host printer: a file or device appended to, a command piped into, and the device
// errors of a printer that is not there or refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "platform/printer.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_directory.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using test::Contents;

// The error number a print job raises, or 0.
int JobError(Printer& printer, const std::string& bytes) {
    // An error may surface in Print or only in EndJob, so both are inside the try. When Print
    // throws, EndJob is skipped, and the next job on the same printer starts without it.
    try {
        printer.Print(bytes);
        printer.EndJob();
        return 0;
    } catch (const DosError& e) {
        return e.number();
    }
}

// Only write is replaced. Opening the target still goes to the real host and succeeds, so the
// error a test sees can come only from the write.
class WriteFails : public RealHostCalls {
public:
    ssize_t write(int, const void*, size_t) override {
        errno = EIO;
        return -1;
    }
};

// Sets an environment variable for one test and puts the old value back.
class Setting {
public:
    Setting(const char* name, const char* value) : name_(name) {
        // The value is copied before setenv runs, since setenv or unsetenv may invalidate the
        // pointer that getenv gave.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Setting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable was not set at all, which differs from set to "": the destructor
    // then unsets it again.
    std::optional<std::string> old_;
};

// The order of the members matters: dir is initialised from temporary, which must be built first.
class PrinterTest : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary{"kelpprint"};
    fs::path dir = temporary.path();
    RealHostCalls host;
};

TEST_F(PrinterTest, FileTargetIsAppendedToJobAfterJob) {
    const fs::path file = dir / "printout";
    // The unnamed stream is closed at the end of the statement, so its text is in the file before
    // the printer appends.
    std::ofstream(file) << "before\r\n";
    HostPrinter printer({file.string()}, host);
    EXPECT_EQ(JobError(printer, "one\r\n"), 0);
    EXPECT_EQ(JobError(printer, "two\r\n"), 0);
    EXPECT_EQ(Contents(file), "before\r\none\r\ntwo\r\n");
}

TEST_F(PrinterTest, CommandTargetGetsTheJobOnItsInput) {
    const fs::path file = dir / "piped";
    HostPrinter printer({"|cat > '" + file.string() + "'; echo said something"}, host);
    printer.Print("line 1\r\n");
    printer.Print(std::string(200000, 'x'));  // more than a pipe holds
    // The file is read right after this, so EndJob must not return before cat has written
    // everything.
    printer.EndJob();
    EXPECT_EQ(Contents(file), "line 1\r\n" + std::string(200000, 'x'));
}

TEST_F(PrinterTest, MissingFailingOrUnreachablePrintersAreDeviceErrors) {
    struct Case {
        const char* what;
        std::string target;
        int error;
    };
    const Case cases[] = {
        {"none configured", "", errnum::DeviceTimeout},
        {"a command that fails", "|cat > /dev/null; exit 3", errnum::DeviceTimeout},
        {"a command that is not there", "|no-such-print-command-here", errnum::DeviceTimeout},
        {"a command that reads nothing", "|exit 0", 0},  // what it did with it is its own
        {"a file that cannot be opened", (dir / "missing" / "out").string(), errnum::DeviceTimeout},
    };
    for (const Case& c : cases) {
        HostPrinter printer({c.target}, host);
        const int error = JobError(printer, "text\r\n");
        // A command that exits without reading may be gone before or after the text is written, so
        // the case with error 0 accepts either outcome.
        if (c.error == 0)
            EXPECT_TRUE(error == 0 || error == errnum::DeviceTimeout) << c.what;
        else
            EXPECT_EQ(error, c.error) << c.what;
        // The job is over either way: the next one starts afresh.
        EXPECT_EQ(JobError(printer, "again\r\n"), error) << c.what;
    }
}

TEST_F(PrinterTest, WriteFaultIsDeviceFault) {
    // The target can be opened here, unlike the missing directory above, so the number is
    // DeviceFault and not DeviceTimeout.
    WriteFails failing;
    HostPrinter printer({(dir / "out").string()}, failing);
    EXPECT_EQ(JobError(printer, "text\r\n"), errnum::DeviceFault);
}

TEST_F(PrinterTest, DefaultIsLpWhenItIsOnThePath) {
    {
        const Setting printer("KELP_PRINTER", nullptr);
        // PATH holds only the still empty scratch directory, so an lp installed on the host cannot
        // be found.
        const Setting path("PATH", dir.c_str());
        EXPECT_EQ(PrinterConfig::fromEnvironment().target, "");
        std::ofstream(dir / "lp") << "#!/bin/sh\n";
        // A stream creates files without execute permission; this makes lp a runnable command.
        fs::permissions(dir / "lp", fs::perms::owner_all);
        EXPECT_EQ(PrinterConfig::fromEnvironment().target, "|lp");
    }
    const Setting printer("KELP_PRINTER", "/dev/usb/lp0");
    EXPECT_EQ(PrinterConfig::fromEnvironment().target, "/dev/usb/lp0");
}

}  // namespace
}  // namespace kelp
