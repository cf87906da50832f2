#include "shell/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos_error.h"
#include "platform/terminal_signals.h"
#include "shell/interrupt.h"
#include "shell/words.h"

extern char** environ;

namespace kelp {

namespace {

constexpr std::array ProgramEndings{".COM", ".EXE", ".BAT"};
constexpr std::string_view ShellSyntax = "=$`'\"();|&<>*?[]{}~#!";

// Spawn attributes and file actions, released on every way out.
class SpawnSetup {
public:
    explicit SpawnSetup(const ChildPlace& place) {
        posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_init(&actions_);
        if (place.input != STDIN_FILENO)
            posix_spawn_file_actions_adddup2(&actions_, place.input, STDIN_FILENO);
        if (place.output != STDOUT_FILENO)
            posix_spawn_file_actions_adddup2(&actions_, place.output, STDOUT_FILENO);
        if (place.place >= 0)
            posix_spawn_file_actions_adddup2(&actions_, place.place, PlaceDescriptor);
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const auto name = text.substr(0, text.find('=') + 1);
            bool replaced = false;
            for (const auto& added : place.environment)
                replaced = replaced || added.compare(0, name.size(), name) == 0;
            if (!replaced) environment_.push_back(*entry);
        }
        for (const auto& added : place.environment)
            environment_.push_back(const_cast<char*>(added.c_str()));
        environment_.push_back(nullptr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int Spawn(pid_t& pid, const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        return posix_spawn(&pid, argv[0], &actions_, &attributes_, argv.data(),
                           environment_.data());
    }

private:
    std::vector<char*> environment_;  // pointing into environ and the place's entries
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
};

bool IsRegularFile(const std::string& hostPath) {
    struct stat info {};
    return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A regular file, or one deeper than the host's path limit, which is read beneath its
// drive's root as a regular file or not at all.
bool IsBatchFile(const std::string& hostPath) {
    struct stat info {};
    if (::stat(hostPath.c_str(), &info) != 0) return errno == ENAMETOOLONG;
    return S_ISREG(info.st_mode);
}

bool IsExecutableFile(const std::string& hostPath) {
    return IsRegularFile(hostPath) && ::access(hostPath.c_str(), X_OK) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool HasBatchEnding(const std::string& name) {
    return name.size() >= 4 && EqualsIgnoreCase(name.substr(name.size() - 4), ".BAT");
}

// The file a candidate name stands for, when it is one that can run.
std::optional<ProgramFile> Runnable(const std::string& name, const std::string& hostPath) {
    if (HasBatchEnding(name)) {
        if (IsBatchFile(hostPath)) return ProgramFile{hostPath, true, {}};
    } else if (IsExecutableFile(hostPath)) {
        return ProgramFile{hostPath, false, {}};
    }
    return std::nullopt;
}

bool HasPath(const std::string& word) { return word.find_first_of("\\/:") != std::string::npos; }

// The word without its .exe, .com or .bat ending, when it has one.
std::optional<std::string> WithoutEnding(const std::string& word) {
    const auto lastPart = word.find_last_of("\\/:");
    const auto dot = word.rfind('.');
    if (dot == std::string::npos || (lastPart != std::string::npos && dot < lastPart))
        return std::nullopt;
    for (std::string_view ending : ProgramEndings)
        if (EqualsIgnoreCase(std::string_view(word).substr(dot), ending))
            return word.substr(0, dot);
    return std::nullopt;
}

// The names a word may stand for, in the order they are tried: the word and the word
// without its ending; for a word without an ending, the endings first, as DOS tried them.
std::vector<std::string> CandidateNames(const std::string& word) {
    if (auto stem = WithoutEnding(word)) return {word, *stem};
    std::vector<std::string> names;
    for (std::string_view ending : ProgramEndings) names.push_back(word + std::string(ending));
    names.push_back(word);
    return names;
}

std::optional<ProgramFile> FindThroughDos(Dos& dos, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        try {
            std::uint8_t attribute = 0;
            std::string hostPath;
            // Devices, fifos and links that leave the drive are never run or read.
            if (dos.GetAttributes(name, attribute) != 0 ||
                (attribute & (attr::Directory | attr::System)))
                continue;
            if (dos.HostPath(name, hostPath) != 0) continue;
            // A program of the current directory deeper than the host's path limit starts
            // by its name there, in the working directory that the interpreter keeps on it.
            if (hostPath.size() >= PATH_MAX && !HasPath(name) && !HasBatchEnding(name))
                hostPath = "./" + hostPath.substr(hostPath.rfind('/') + 1);
            if (auto found = Runnable(name, hostPath)) {
                found->root = DriveRoot(dos, name);
                return found;
            }
        } catch (const DosError&) {
            // A drive without a disk names nothing here.
        }
    }
    return std::nullopt;
}

std::optional<ProgramFile> FindInDirectory(const std::string& directory,
                                           const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    for (const auto& name : names)
        for (const auto& entry : entries)
            if (EqualsIgnoreCase(entry.filename().string(), name))
                if (auto found = Runnable(name, entry.string())) {
                    found->root = directory;
                    return found;
                }
    return std::nullopt;
}

std::optional<ProgramFile> FindOnHostPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    for (;;) {
        const auto colon = rest.find(':');
        std::string directory(rest.substr(0, colon));
        if (directory.empty()) directory = ".";
        const std::string candidate = directory + "/" + name;
        if (IsExecutableFile(candidate)) return ProgramFile{candidate, false, {}};
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

// The signals held while programs run, to be taken while waiting for them.
sigset_t HeldWhileWaiting() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGCHLD, SIGTERM, SIGHUP}) sigaddset(&set, signal);
    return set;
}

// Whether a child is stopped now, not only when its stop was reported.
bool StillStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

}  // namespace

ChildSignalsIgnored::ChildSignalsIgnored() : interruptedBefore_(InterruptPending()) {
    const sigset_t held = HeldWhileWaiting();
    ::sigprocmask(SIG_BLOCK, &held, &oldMask_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &ignore, &old_[i]);
}

ChildSignalsIgnored::~ChildSignalsIgnored() {
    // A Ctrl-C of the terminal reaches the interpreter too: it was the programs' own. One
    // that came before them (ignoring dropped it) is still the interpreter's.
    TakeInterrupt();
    for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &old_[i], nullptr);
    if (interruptedBefore_) ::raise(SIGINT);
    if (passedOn_ != 0) DieBy(passedOn_);  // its programs have ended: the interpreter too
    ::sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
}

std::optional<int> ChildSignalsIgnored::Wait(pid_t pid, const std::vector<pid_t>& running) {
    const sigset_t held = HeldWhileWaiting();
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (ended < 0 && errno == EINTR) continue;
        if (ended < 0) return std::nullopt;
        if (ended == 0) {
            // Held, the child's end and the signals to pass on wait here to be taken.
            const int signal = ::sigwaitinfo(&held, nullptr);
            if (signal == SIGTERM || signal == SIGHUP) {
                passedOn_ = signal;
                for (const pid_t child : running) ::kill(child, signal);
            }
            continue;
        }
        if (!WIFSTOPPED(status)) return status;
        // A program that suspended itself alone: the interpreter stops too, so that the
        // shell that started it gets the terminal back; its fg continues both. A stop of
        // the whole job has stopped the interpreter already, and after fg the program
        // runs again: nothing more to do then.
        if (StillStopped(pid)) ::raise(SIGTSTP);
    }
}

std::optional<pid_t> StartChild(const std::vector<std::string>& arguments,
                                const ChildPlace& place) {
    SpawnSetup setup(place);
    pid_t pid = 0;
    int error = setup.Spawn(pid, arguments);
    if (error == ENOEXEC) {
        std::vector<std::string> script{HostShell};
        script.insert(script.end(), arguments.begin(), arguments.end());
        error = setup.Spawn(pid, script);
    }
    if (error != 0) return std::nullopt;
    return pid;
}

std::optional<int> RunChild(const std::vector<std::string>& arguments, const ChildPlace& place) {
    ChildSignalsIgnored signals;
    const auto pid = StartChild(arguments, place);
    return pid ? signals.Wait(*pid, {*pid}) : std::nullopt;
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string DriveRoot(Dos& dos, const std::string& dosPath) {
    const bool hasDrive = dosPath.size() >= 2 && dosPath[1] == ':';
    const char letter = hasDrive ? dosPath[0] : static_cast<char>('A' + dos.CurrentDrive());
    std::string root;
    try {
        if (dos.HostPath(std::string(1, letter) + ":\\", root) != 0) root.clear();
    } catch (const DosError&) {
        root.clear();  // a drive without a disk holds nothing
    }
    return root;
}

std::optional<ProgramFile> FindProgram(Dos& dos, const std::string& word,
                                       const std::string& ownDirectory) {
    if (word.empty()) return std::nullopt;
    const auto names = CandidateNames(word);
    if (auto found = FindThroughDos(dos, names)) return found;
    if (HasPath(word)) return std::nullopt;
    if (auto found = FindInDirectory(ownDirectory, names)) {
        const auto onPath = FindOnHostPath(word);
        if (!found->batch && onPath && SameFile(onPath->hostPath, found->hostPath))
            return std::nullopt;
        return found;
    }
    if (auto stem = WithoutEnding(word)) {
        for (const auto& spelling : {*stem, ToLower(*stem)})
            if (auto found = FindOnHostPath(spelling)) return found;
    }
    return std::nullopt;
}

bool IsPlainWord(const std::string& word) {
    return !word.empty() && word.find_first_of(ShellSyntax) == std::string::npos;
}

HostLookup LookUpInHostShell(const std::string& word) {
    const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (quiet < 0) return HostLookup::ShellOwn;
    // command -v names a program by its path, anything else of the shell by its name.
    const auto status = RunChild(
        {HostShell, "-c",
         "case $(command -v -- \"$1\" 2>/dev/null) in /*) exit 0;; '') exit 1;; esac; exit 2", "sh",
         word},
        ChildPlace{quiet, quiet});
    ::close(quiet);
    if (status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT)
        return HostLookup::Interrupted;
    if (!status || !WIFEXITED(*status)) return HostLookup::Missing;
    switch (WEXITSTATUS(*status)) {
        case 0: return HostLookup::Program;
        case 2: return HostLookup::ShellOwn;
        default: return HostLookup::Missing;
    }
}

}  // namespace kelp
