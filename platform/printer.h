#pragma once
// The printer: a character device that takes the bytes of print jobs. A printer that is
// not there, cannot be reached or refuses a job raises DosError 24 (device timeout, as a
// switched-off printer did); one that fails while taking the bytes raises 25.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace kelp {

class HostCalls;

class Printer {
public:
    virtual ~Printer() = default;
    // Sends bytes; the first bytes of a job connect the printer.
    virtual void Print(std::string_view bytes) = 0;
    // Ends the job: what was printed has reached the printer (a print command has ended
    // well). Nothing to end is no error.
    virtual void EndJob() = 0;
};

// Where jobs go: empty for no printer; "|command" to pipe them into `/bin/sh -c command`;
// anything else a file or device that they are appended to.
struct PrinterConfig {
    std::string target;
    // From KELP_PRINTER; unset, "|lp" when an lp command is on the PATH, else no printer.
    static PrinterConfig fromEnvironment();
};

// The printer of the host, as the configuration says. A job left open is ended when the
// printer goes.
class HostPrinter : public Printer {
public:
    HostPrinter(PrinterConfig config, HostCalls& host);
    ~HostPrinter() override;
    HostPrinter(const HostPrinter&) = delete;
    HostPrinter& operator=(const HostPrinter&) = delete;

    void Print(std::string_view bytes) override;
    void EndJob() override;

private:
    void Connect();
    // Closes the job; true when its command (if any) ended well.
    bool Disconnect();

    PrinterConfig config_;
    HostCalls& host_;
    int fd_ = -1;        // the file, device or pipe of the open job
    pid_t command_ = 0;  // the print command of a piped job
};

// The printer of screen tests: keeps what was printed and counts the jobs ended;
// `failure` set makes every print raise that error number.
class RecordingPrinter : public Printer {
public:
    void Print(std::string_view bytes) override;
    void EndJob() override { ++jobs; }

    std::string printed;
    int jobs = 0;
    int failure = 0;
};

}  // namespace kelp
