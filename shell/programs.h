#pragma once
// Finding and starting the programs that command lines name.
#include <signal.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/disk/dos.h"

namespace kelp {

// The host's shell, which runs the command lines that name no program of their own.
constexpr const char* HostShell = "/bin/sh";

// A child's standard input and output: the interpreter's own, or its redirections. A child
// runs in the interpreter's working directory, which the disk layer keeps on the current
// DOS directory through a handle opened beneath the drive's root, so no path is resolved
// again between the check and the start.
struct ChildPlace {
    int input = 0;
    int output = 1;
    // NAME=value entries added to (or replacing those of) the child's environment.
    std::vector<std::string> environment{};
    // A descriptor the child gets as PlaceDescriptor; -1 for none.
    int place = -1;
};

// The descriptor number under which a child gets ChildPlace::place.
constexpr int PlaceDescriptor = 3;

// While programs run, the interpreter ignores SIGINT and SIGQUIT (Ctrl-C is theirs) and
// SIGPIPE (a pipe's reader that ended leaves a built-in writing to nobody); for the
// lifetime of the object; a Ctrl-C that came meanwhile was theirs and is dropped at the
// end, one held pending from before stays pending. SIGTERM and SIGHUP are held and passed
// on to the programs waited for, and the interpreter ends by them once the object goes,
// after its programs. Children have all of these back at their defaults.
class ChildSignalsIgnored {
public:
    ChildSignalsIgnored();
    ~ChildSignalsIgnored();
    ChildSignalsIgnored(const ChildSignalsIgnored&) = delete;
    ChildSignalsIgnored& operator=(const ChildSignalsIgnored&) = delete;

    // Waits for a started program to end; its wait status. A termination or hang-up that
    // comes meanwhile goes on to all of `running`.
    std::optional<int> Wait(pid_t pid, const std::vector<pid_t>& running);

private:
    static constexpr std::array Signals{SIGINT, SIGQUIT, SIGPIPE};
    std::array<struct sigaction, Signals.size()> old_{};
    sigset_t oldMask_{};
    bool interruptedBefore_ = false;
    int passedOn_ = 0;  // the termination or hang-up passed on to the programs
};

// Starts a program without waiting for it (a file that is no executable format of the
// host runs as a /bin/sh script); nothing when it could not be started.
std::optional<pid_t> StartChild(const std::vector<std::string>& arguments, const ChildPlace& place);
// Starts a program in the foreground with the signals above ignored and waits for it.
// Returns the wait status, or nothing when the program could not be started.
std::optional<int> RunChild(const std::vector<std::string>& arguments, const ChildPlace& place);

// The error level a wait status gives: the exit code, or 128 and the signal that ended it.
int ExitCode(int status);

struct ProgramFile {
    std::string hostPath;
    bool batch = false;
    std::string root;  // the host directory it was found beneath (its drive's root)
};

// The host directory of the root of a DOS path's drive; empty for a drive without a disk.
std::string DriveRoot(Dos& dos, const std::string& dosPath);

// The program or batch file that a command word names, with or without a .exe, .com or
// .bat ending, never a system entry (a device, or a link that leaves the drive): first as
// a DOS path (the current directory, or the path the word gives),
// then in `ownDirectory` (a word without a path), then on the host PATH (a word without a
// path whose ending only says that it is a program). A program of `ownDirectory` that the
// host PATH gives under the very spelling of the word is not taken: the line is then one
// for the host shell, as when it is typed there.
std::optional<ProgramFile> FindProgram(Dos& dos, const std::string& word,
                                       const std::string& ownDirectory);

// Whether the word is one whose lookup the host shell can be asked about without
// expanding anything, and what that shell then knows it as: a program of the PATH, one of
// its own (built-in, keyword, function), nothing, or the asking was interrupted by Ctrl-C.
enum class HostLookup { Program, ShellOwn, Missing, Interrupted };
bool IsPlainWord(const std::string& word);
HostLookup LookUpInHostShell(const std::string& word);

}  // namespace kelp
