/*
 * Checks the two steps that turn a host errno into what a program sees. DosCodeFromErrno maps the
 * errno to a DOS code according to the call that failed, and RunTimeError maps that code to an
 * error number according to the operation. The first test runs both steps together, the second the
 * first step alone.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/disk/dos.h"
#include "platform/disk/dos_errno.h"
#include "platform/dos_error.h"

namespace kelp {
namespace {

// The run-time error a program sees for a host failure of one operation.
int RunTimeOf(DosCall call, FileOperation operation, int error) {
    // RunTimeError may return the number or throw it inside a DosError; both ways end in the same
    // result, so the table below need not tell them apart.
    try {
        return RunTimeError(operation, DosCodeFromErrno(call, error));
    } catch (const DosError& e) {
        return e.number();
    }
}

TEST(HostFailure, BecomesTheRunTimeErrorOfItsOperation) {
    struct Case {
        DosCall call;
        FileOperation operation;
        int error;
        int number;
    };
    using C = DosCall;
    using O = FileOperation;
    // The call matters as much as the errno. ENOENT is 53 when a file is opened but 76 when it is
    // created, since then it is the directory that is missing. EEXIST is 58 for a rename and 75
    // for a new directory.
    const Case cases[] = {
        {C::Open, O::Open, ENOENT, 53},
        {C::Open, O::Open, ENOTDIR, 76},
        {C::Open, O::Open, EACCES, 75},
        {C::Open, O::Open, EROFS, 70},
        {C::Open, O::Open, EMFILE, 67},
        {C::Open, O::Open, EIO, 57},
        {C::Open, O::Open, ENOMEDIUM, 71},
        {C::Open, O::Open, EMEDIUMTYPE, 72},
        {C::Create, O::Open, ENOENT, 76},
        {C::Create, O::Open, ENOSPC, 61},
        {C::Write, O::Write, ENOSPC, 61},
        {C::Write, O::Write, EDQUOT, 61},
        {C::Write, O::Write, EIO, 57},
        {C::Write, O::Write, EROFS, 70},
        {C::Delete, O::Delete, ENOENT, 53},
        {C::Delete, O::Delete, EACCES, 75},
        {C::Delete, O::Delete, EPERM, 75},
        {C::Rename, O::Rename, ENOENT, 53},
        {C::Rename, O::Rename, ENOTDIR, 76},
        {C::Rename, O::Rename, EEXIST, 58},
        {C::Rename, O::Rename, ENOTEMPTY, 58},
        {C::Rename, O::Rename, EXDEV, 74},
        {C::Rename, O::Rename, EINVAL, 58},
        {C::Rename, O::Rename, EROFS, 70},
        {C::MakeDirectory, O::MakeDirectory, EEXIST, 75},
        {C::MakeDirectory, O::MakeDirectory, ENOENT, 76},
        {C::MakeDirectory, O::MakeDirectory, ENOSPC, 61},
        {C::RemoveDirectory, O::RemoveDirectory, ENOTEMPTY, 75},
        {C::RemoveDirectory, O::RemoveDirectory, EEXIST, 75},
        {C::RemoveDirectory, O::RemoveDirectory, EBUSY, 76},
        {C::RemoveDirectory, O::RemoveDirectory, ENOENT, 76},
        {C::ChangeDirectory, O::ChangeDirectory, ENOENT, 76},
        {C::ChangeDirectory, O::ChangeDirectory, EACCES, 76},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunTimeOf(c.call, c.operation, c.error), c.number)
            << "errno " << c.error << " operation " << static_cast<int>(c.operation);
}

TEST(HostFailure, GivesTheDosCodesOfTheServices) {
    struct Case {
        DosCall call;
        int error;
        int code;
    };
    // Here too the call decides: ENOENT is FileNotFound for Open and PathNotFound for Find. EBUSY
    // on removing a directory is reported as an attempt on the current directory.
    const Case cases[] = {
        {DosCall::Open, ENOENT, doscode::FileNotFound},
        {DosCall::Find, ENOENT, doscode::PathNotFound},
        {DosCall::Find, EACCES, doscode::AccessDenied},
        {DosCall::Rename, EXDEV, doscode::NotSameDevice},
        {DosCall::Read, EBADF, doscode::InvalidHandle},
        {DosCall::RemoveDirectory, EBUSY, doscode::CurrentDirectory},
        {DosCall::Create, EISDIR, doscode::AccessDenied},
        {DosCall::Create, ENFILE, doscode::TooManyOpenFiles},
    };
    for (const Case& c : cases) EXPECT_EQ(DosCodeFromErrno(c.call, c.error), c.code) << c.error;
}

}  // namespace
}  // namespace kelp
