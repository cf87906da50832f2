#pragma once
// Disk full for real: a small tmpfs in a private mount namespace of a forked child, so that
// only that child sees it (root only; elsewhere the child says so and the test skips).
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kelp::test {

// The exit status of a child that could not have its private tmpfs.
constexpr int NoPrivateTmpfs = 77;

// In the child: a mount namespace of its own and a tmpfs of `size` ("64k") at `mountPoint`.
inline bool MountPrivateTmpfs(const std::filesystem::path& mountPoint, const std::string& size) {
    const std::string options = "size=" + size;
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("kelptest", mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// The exit status of `child` (returning an int) run in a forked process; -1 when it could
// not be started or did not exit.
template <typename Child>
int ExitStatusOfChild(Child child) {
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace kelp::test
