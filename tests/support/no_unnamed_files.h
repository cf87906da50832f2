#pragma once
// Host calls of a file system without unnamed temporary files (O_TMPFILE refused), so that
// a test takes the named-temporary path of whole-file saves and copies.
#include <fcntl.h>

#include <cerrno>

#include "platform/host_calls.h"

namespace kelp::test {

class NoUnnamedFiles : public RealHostCalls {
public:
    int openat(int dirFd, const char* name, int flags, mode_t mode) override {
        if ((flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return RealHostCalls::openat(dirFd, name, flags, mode);
    }
};

}  // namespace kelp::test
