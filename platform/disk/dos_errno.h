#pragma once
// How host failures become DOS answers: the DOS code of a host errno for each service,
// and the run-time error number of a DOS code for each program-level operation.
namespace kelp {

enum class DosCall {
    Open,
    Create,
    Read,
    Write,
    Delete,
    Rename,
    MakeDirectory,
    RemoveDirectory,
    ChangeDirectory,
    Find,
    Attributes
};

// The DOS code of a failed host call; throws DosError for the faults that are critical
// errors on the PC (57 device failure, 71 drive not ready, 72 unreadable media).
int DosCodeFromErrno(DosCall call, int error);

enum class FileOperation {
    Open,
    Write,
    Delete,
    Rename,
    MakeDirectory,
    RemoveDirectory,
    ChangeDirectory
};

// The run-time error number (53, 58, 61, 64, 70-76, 5 ...) of a DOS code.
int RunTimeError(FileOperation operation, int dosCode);

}  // namespace kelp
