// command /c: a second interpreter, which shares the machine's drives and directories with
// its caller. The caller hands it a descriptor of an unnamed file in memory; the second
// interpreter writes its final drive and directories into it, and the caller takes them.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/dos_error.h"
#include "shell/batch_syntax.h"
#include "shell/shell.h"

namespace kelp {

namespace {

// What a second interpreter is given in its environment: the place descriptor's number,
// and the running for loop's value as DOS and as host name.
constexpr const char* PlaceVariable = "KELP_PLACE_FD";
constexpr const char* ForNameVariable = "KELP_FOR_NAME";
constexpr const char* ForHostVariable = "KELP_FOR_HOST_NAME";
constexpr int DriveCount = 26;

// The value of an environment variable, which is taken out of the environment so that
// the programs started later do not see it.
std::string TakeVariable(const char* name) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    ::unsetenv(name);
    return text;
}

std::string Contents(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t count = ::pread(fd, buffer, sizeof buffer, at);
        if (count <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
}

}  // namespace

std::string Shell::ForHostShell(const std::string& line) const {
    const std::string quoted = QuotedForHostShell(forValue_.host);
    if (forValue_.dos.empty() || quoted == forValue_.dos) return line;
    std::string result;
    for (std::size_t at = 0;;) {
        const auto found = line.find(forValue_.dos, at);
        result += line.substr(at, found - at);
        if (found == std::string::npos) return result;
        result += quoted;
        at = found + forValue_.dos.size();
    }
}

void Shell::SecondInterpreter(const std::string& line) {
    const UniqueFd place(::memfd_create("kelpshell-place", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    // Any number but the one it gets in the child, which a dup2 onto itself would keep
    // closed at the start.
    const UniqueFd moved(place ? ::fcntl(place.get(), F_DUPFD_CLOEXEC, PlaceDescriptor + 1) : -1);
    ChildPlace child{setup_.input, setup_.output};
    child.place = moved.get();
    if (moved)
        child.environment.push_back(std::string(PlaceVariable) + "=" +
                                    std::to_string(PlaceDescriptor));
    if (!forValue_.dos.empty()) {
        child.environment.push_back(std::string(ForNameVariable) + "=" + forValue_.dos);
        child.environment.push_back(std::string(ForHostVariable) + "=" + forValue_.host);
    }
    AfterChild(RunChild({setup_.shellProgram, "/c", line}, child));
    if (moved) TakeSecondPlace(moved.get());
}

int Shell::TakeCallerPlace() {
    forValue_.dos = TakeVariable(ForNameVariable);
    forValue_.host = TakeVariable(ForHostVariable);
    if (forValue_.host.empty()) forValue_.host = forValue_.dos;
    const std::string number = TakeVariable(PlaceVariable);
    if (number != std::to_string(PlaceDescriptor)) return -1;
    // Only the caller's file in memory is written to, never a descriptor that merely has
    // the number (seals are known to such files alone).
    if (::fcntl(PlaceDescriptor, F_GET_SEALS) < 0) return -1;
    ::fcntl(PlaceDescriptor, F_SETFD, FD_CLOEXEC);
    return PlaceDescriptor;
}

void Shell::GiveCallerPlace(int place) {
    if (place < 0) return;
    // The current drive's letter, then each drive with a disk and its directory.
    std::string text(1, static_cast<char>('A' + dos_.CurrentDrive()));
    text += '\n';
    for (int drive = 0; drive < DriveCount; ++drive) {
        if (!dos_.FreeSpace(drive + 1)) continue;
        text += std::string(1, static_cast<char>('A' + drive)) + ":\\" +
                dos_.CurrentDirectory(drive + 1) + "\n";
    }
    std::size_t done = 0;
    WriteAll(dos_.host(), place, text.data(), text.size(), done);
}

void Shell::TakeSecondPlace(int place) {
    std::istringstream lines(Contents(place));
    std::string current;
    if (!std::getline(lines, current) || current.size() != 1) return;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[1] != ':') continue;
        const int drive = line[0] - 'A' + 1;
        if (dos_.CurrentDirectory(drive) == line.substr(3)) continue;
        try {
            dos_.ChangeDirectory(line);  // one since removed stays where it was
        } catch (const DosError&) {
            // Its disk has gone meanwhile: nothing to change there.
        }
    }
    if (const int drive = current[0] - 'A'; drive != dos_.CurrentDrive()) dos_.SelectDrive(drive);
}

}  // namespace kelp
