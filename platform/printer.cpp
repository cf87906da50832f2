/*
 * Sends print jobs to a file, a device or a shell command. The first Print of a job connects,
 * later ones write to the same descriptor, and EndJob closes it and waits for the command, if
 * there is one. A failed write disconnects too, so the next Print starts a new job. Failures reach
 * the caller as DosError.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/dos_error.h"
#include "platform/host_calls.h"
#include "platform/text_parts.h"

namespace kelp {

namespace {

constexpr char PipeMark = '|';
constexpr const char* DefaultCommand = "lp";

bool OnPath(const std::string& command) {
    const char* path = std::getenv("PATH");
    for (const std::string_view directory : TextParts(path != nullptr ? path : "", ':')) {
        // An empty PATH entry means the current directory, hence the dot.
        const std::string file =
            (directory.empty() ? std::string(".") : std::string(directory)) + "/" + command;
        if (::access(file.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A print command with the pipe as its input and its output thrown away, so that nothing
// it says reaches the screen.
pid_t StartCommand(const std::string& command, int input) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(input, STDIN_FILENO);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

}  // namespace

PrinterConfig PrinterConfig::fromEnvironment() {
    // A variable that is set but empty is taken as it is and means no printer; the search for a
    // default is skipped.
    if (const char* target = std::getenv("KELP_PRINTER")) return {target};
    return {OnPath(DefaultCommand) ? std::string(1, PipeMark) + DefaultCommand : ""};
}

HostPrinter::HostPrinter(PrinterConfig config, HostCalls& host)
    : config_(std::move(config)), host_(host) {}

HostPrinter::~HostPrinter() { Disconnect(); }

void HostPrinter::Connect() {
    const std::string& target = config_.target;
    if (target.empty()) throw DosError(errnum::DeviceTimeout);
    if (target[0] != PipeMark) {
        fd_ = host_.open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY, 0666);
        if (fd_ < 0) throw DosError(errnum::DeviceTimeout);
        return;
    }
    int ends[2];
    // Close-on-exec keeps the write end out of the command, which would otherwise hold its own
    // input open and never see it end. Copies made by dup2 do not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw DosError(errnum::DeviceTimeout);
    command_ = StartCommand(target.substr(1), ends[0]);
    ::close(ends[0]);
    fd_ = ends[1];
    if (command_ < 0) {
        command_ = 0;
        Disconnect();
        throw DosError(errnum::DeviceTimeout);
    }
}

bool HostPrinter::Disconnect() {
    bool ended = true;
    // The pipe must be closed before the wait below: a command that reads to the end of its input
    // finishes only then, and waiting first could block for good.
    if (fd_ >= 0 && host_.close(fd_) != 0) ended = false;
    fd_ = -1;
    if (command_ > 0) {
        int status = 0;
        // A signal may interrupt the wait, which is then taken up again.
        while (::waitpid(command_, &status, 0) < 0 && errno == EINTR) {}
        ended = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        command_ = 0;
    }
    return ended;
}

void HostPrinter::Print(std::string_view bytes) {
    // Connecting comes before SIGPIPE is ignored, because an ignored signal stays ignored across
    // fork and exec and the command would inherit that.
    if (fd_ < 0) Connect();
    // A command that stopped reading gives EPIPE here rather than ending the program.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    std::size_t done = 0;
    const int error = WriteAll(host_, fd_, bytes.data(), bytes.size(), done);
    ::sigaction(SIGPIPE, &old, nullptr);
    if (error == 0) return;
    Disconnect();
    throw DosError(error == EPIPE ? errnum::DeviceTimeout : errnum::DeviceFault);
}

void HostPrinter::EndJob() {
    if (fd_ < 0) return;
    if (!Disconnect()) throw DosError(errnum::DeviceTimeout);
}

void RecordingPrinter::Print(std::string_view bytes) {
    // A failing print leaves the recorded text as it was.
    if (failure != 0) throw DosError(failure);
    printed += bytes;
}

}  // namespace kelp
