#pragma once
// The one exception of the suite: a failing operation carries its error number (1-255),
// and the host's cause where there is one, to the program's one error handler.
#include <cstring>
#include <stdexcept>
#include <string>

namespace kelp {

class DosError : public std::runtime_error {
public:
    // `hostError` is the host's errno behind the number, 0 when there is none; what() gives
    // both, "error 75: Permission denied", for the one-line messages on the way out.
    explicit DosError(int number, int hostError = 0)
        : std::runtime_error("error " + std::to_string(number) +
                             (hostError != 0 ? std::string(": ") + std::strerror(hostError) : "")),
          number_(number),
          hostError_(hostError) {}
    int number() const { return number_; }
    int hostError() const { return hostError_; }

private:
    int number_;
    int hostError_;
};

// The run-time error numbers of the suite, named once.
namespace errnum {
constexpr int IllegalFunctionCall = 5;
constexpr int DeviceTimeout = 24;
constexpr int DeviceFault = 25;
constexpr int OutOfPaper = 27;
constexpr int BadFileNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIOError = 57;  // any other disk or device fault
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int InputPastEnd = 62;
constexpr int BadFileName = 64;
constexpr int TooManyFiles = 67;
constexpr int DeviceUnavailable = 68;
constexpr int PermissionDenied = 70;  // also a write-protected disk
constexpr int DiskNotReady = 71;
constexpr int DiskMediaError = 72;
constexpr int FeatureUnavailable = 73;
constexpr int RenameAcrossDisks = 74;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
}  // namespace errnum

}  // namespace kelp
