/*
 * Translates host errno values into DOS result codes, and DOS result codes into run-time error
 * numbers, as two separate steps. DosCodeFromErrno throws DosError for device and media failures,
 * so those yield no code to hand to RunTimeError. RunTimeError chooses its number from the file
 * operation as well as the code. Neither function keeps state.
 */
#include "platform/dos_errno.h"

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_error.h"

namespace kelp {

namespace {
constexpr int DeviceFailure = 57;
constexpr int DriveNotReady = 71;
constexpr int MediaError = 72;
}  // namespace

// The errno value is passed in, so the caller must save it before another library call overwrites
// it.
int DosCodeFromErrno(DosCall call, int error) {
    switch (error) {
    case EIO:
        throw DosError(DeviceFailure);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
        throw DosError(DriveNotReady);
    case EMEDIUMTYPE:
        throw DosError(MediaError);
    // ENOENT does not say whether the last name or a parent directory is missing, so the call
    // decides: Open gives FileNotFound even when a parent is absent.
    case ENOENT:
        return call == DosCall::Open || call == DosCall::Delete || call == DosCall::Rename ||
                       call == DosCall::Attributes
                   ? doscode::FileNotFound
                   : doscode::PathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return doscode::PathNotFound;
    case EMFILE:
    case ENFILE:
        return doscode::TooManyOpenFiles;
    case EBADF:
        return doscode::InvalidHandle;
    case EXDEV:
        return doscode::NotSameDevice;
    case EROFS:
        return doscode::WriteProtected;
    case ENOSPC:
    case EDQUOT:
        return doscode::DiskFull;
    case EBUSY:
        return call == DosCall::RemoveDirectory ? doscode::CurrentDirectory
                                                : doscode::AccessDenied;
    // Zero would land here too, so call this only after a failure.
    default:  // EACCES, EPERM, EEXIST, ENOTEMPTY, EISDIR, EINVAL, ...
        return doscode::AccessDenied;
    }
}

int RunTimeError(FileOperation operation, int dosCode) {
    constexpr int FileNotFound = 53, TooManyFiles = 67, FileExists = 58, DiskFull = 61,
                  DeviceUnavailable = 68, PermissionDenied = 70, NotSameDisk = 74,
                  AccessError = 75, PathNotFound = 76, IllegalFunction = 5, BadFileNumber = 52;
    // These codes ignore the operation and must be tested first: DiskFull during Write gives 61,
    // whereas the second switch would give 5.
    switch (dosCode) {
    case doscode::WriteProtected:
        return PermissionDenied;
    case doscode::DiskFull:
        return DiskFull;
    case doscode::TooManyOpenFiles:
        return TooManyFiles;
    case doscode::InvalidDrive:
        return DeviceUnavailable;
    case doscode::InvalidHandle:
        return BadFileNumber;
    default:
        break;
    }
    switch (operation) {
    case FileOperation::Open:
    case FileOperation::Delete:
        if (dosCode == doscode::FileNotFound || dosCode == doscode::NoMoreFiles)
            return FileNotFound;
        if (dosCode == doscode::PathNotFound) return PathNotFound;
        if (dosCode == doscode::AccessDenied) return AccessError;
        return IllegalFunction;
    case FileOperation::Write:
        return IllegalFunction;
    case FileOperation::Rename:
        if (dosCode == doscode::FileNotFound) return FileNotFound;
        if (dosCode == doscode::PathNotFound) return PathNotFound;
        // EEXIST arrives as AccessDenied through the default in DosCodeFromErrno, so both codes
        // give 58 here; EACCES does as well.
        if (dosCode == doscode::AccessDenied || dosCode == doscode::FileExists) return FileExists;
        if (dosCode == doscode::NotSameDevice) return NotSameDisk;
        return IllegalFunction;
    case FileOperation::MakeDirectory:
    case FileOperation::RemoveDirectory:
        // ENOTEMPTY becomes AccessDenied and gives 75, while EBUSY on RemoveDirectory becomes
        // CurrentDirectory and gives 76.
        return dosCode == doscode::AccessDenied || dosCode == doscode::FileExists ? AccessError
                                                                                  : PathNotFound;
    case FileOperation::ChangeDirectory:
        return PathNotFound;
    }
    return IllegalFunction;
}

}  // namespace kelp
