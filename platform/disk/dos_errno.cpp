/*
 * Translates failures in two steps: a host errno becomes a DOS code, and a DOS code becomes the
 * run-time error number for the operation that failed. Device and media faults skip the second
 * step, because the first function throws them as DosError with the number already chosen. Neither
 * function keeps state.
 */
#include "platform/disk/dos_errno.h"

#include <cerrno>

#include "platform/disk/dos.h"
#include "platform/dos_error.h"

namespace kelp {

// The call changes the answer only for ENOENT and EBUSY. An errno without its own case falls to
// AccessDenied.
int DosCodeFromErrno(DosCall call, int error) {
    switch (error) {
        case EIO: throw DosError(errnum::DeviceIOError, error);
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case ESTALE: throw DosError(errnum::DiskNotReady, error);
        case EMEDIUMTYPE: throw DosError(errnum::DiskMediaError, error);
        // These four calls name an entry that should be there, so the file is reported missing;
        // for the rest, such as Create, the path is.
        case ENOENT:
            return call == DosCall::Open || call == DosCall::Delete || call == DosCall::Rename ||
                           call == DosCall::Attributes
                       ? doscode::FileNotFound
                       : doscode::PathNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return doscode::PathNotFound;
        case EMFILE:
        case ENFILE: return doscode::TooManyOpenFiles;
        case EBADF: return doscode::InvalidHandle;
        case EXDEV: return doscode::NotSameDevice;
        case EROFS: return doscode::WriteProtected;
        case ENOSPC:
        case EDQUOT: return doscode::DiskFull;
        case EBUSY:
            return call == DosCall::RemoveDirectory ? doscode::CurrentDirectory
                                                    : doscode::AccessDenied;
        default:  // EACCES, EPERM, EEXIST, ENOTEMPTY, EISDIR, EINVAL, ...
            return doscode::AccessDenied;
    }
}

// Codes in the first switch mean the same for each operation; the others depend on it. Zero has no
// case and would come back as an error, so callers test for success first.
int RunTimeError(FileOperation operation, int dosCode) {
    switch (dosCode) {
        case doscode::WriteProtected: return errnum::PermissionDenied;
        case doscode::DiskFull: return errnum::DiskFull;
        case doscode::TooManyOpenFiles: return errnum::TooManyFiles;
        case doscode::InvalidDrive: return errnum::DeviceUnavailable;
        case doscode::InvalidHandle: return errnum::BadFileNumber;
        default: break;
    }
    switch (operation) {
        case FileOperation::Open:
        case FileOperation::Delete:
            if (dosCode == doscode::FileNotFound || dosCode == doscode::NoMoreFiles)
                return errnum::FileNotFound;
            if (dosCode == doscode::PathNotFound) return errnum::PathNotFound;
            if (dosCode == doscode::AccessDenied) return errnum::PathFileAccessError;
            return errnum::IllegalFunctionCall;
        case FileOperation::Write: return errnum::IllegalFunctionCall;
        case FileOperation::Rename:
            if (dosCode == doscode::FileNotFound) return errnum::FileNotFound;
            if (dosCode == doscode::PathNotFound) return errnum::PathNotFound;
            // Dos::Rename answers AccessDenied when the target is a different existing entry,
            // hence the "already exists" number.
            if (dosCode == doscode::AccessDenied || dosCode == doscode::FileExists)
                return errnum::FileAlreadyExists;
            if (dosCode == doscode::NotSameDevice) return errnum::RenameAcrossDisks;
            return errnum::IllegalFunctionCall;
        case FileOperation::MakeDirectory:
        case FileOperation::RemoveDirectory:
            // A directory that is not empty arrives here as AccessDenied, from ENOTEMPTY.
            return dosCode == doscode::AccessDenied || dosCode == doscode::FileExists
                       ? errnum::PathFileAccessError
                       : errnum::PathNotFound;
        case FileOperation::ChangeDirectory: return errnum::PathNotFound;
    }
    return errnum::IllegalFunctionCall;
}

}  // namespace kelp
