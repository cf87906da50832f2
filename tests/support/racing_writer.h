#pragma once
// Host calls with a racing writer: the file `name` is made in the target directory just
// before each rename that must not replace, as another program might make it between the
// check for an existing name and the rename.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_calls.h"

namespace kelp::test {

class RacingWriter : public RealHostCalls {
public:
    std::string name;
    bool kernelRename = true;  // false: a file system without a no-replace rename

    int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) override {
        if (std::string(to) == name) {
            const int fd = ::openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL, 0644);
            [[maybe_unused]] const ssize_t written = ::write(fd, "theirs", 6);
            ::close(fd);
        }
        if (!kernelRename) {
            errno = EINVAL;
            return -1;
        }
        return RealHostCalls::renameNoReplace(fromDir, from, toDir, to);
    }
};

}  // namespace kelp::test
