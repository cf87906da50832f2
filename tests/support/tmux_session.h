#pragma once
// A real terminal for end-to-end tests: a detached tmux session of exactly 80x25 on a
// socket of its own, TERM=tmux-256color in the pane, running one command. Tests type with
// sendKeys / sendText, read the screen with capture, and wait for what they expect with
// waitFor (polling, with a bound), never for a fixed time. The destructor kills the
// session's server and with it everything that runs in the pane.
//
//     kelp::test::TmuxSession tmux(KELP_BIN_DIR "/kelpmenu", {.directory = dir});
//     ASSERT_TRUE(tmux.waitFor("Find a File"));
//     tmux.sendKeys({"Down", "Enter"});
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace kelp::test {

#ifdef KELP_BIN_DIR
// The suite's batch loop in a pane: kelpshell with the built programs first on the PATH
// (tmux gives a new pane the server's own PATH), then LOOP-ENDED and a shell.
inline const std::string MenuLoopCommand = "PATH='" KELP_BIN_DIR
                                           "':\"$PATH\"; export PATH; "
                                           "kelpshell; echo LOOP-ENDED; exec sh";
#endif

// Polls `done` until it holds, for at most ten seconds; whether it came to hold. For
// effects outside the screen (a file made, a line written), which waitFor cannot see.
inline bool Eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
inline bool WaitForFile(const std::filesystem::path& path) {
    return Eventually([&path] { return std::filesystem::exists(path); });
}

struct CommandResult {
    int status = -1;     // exit status, or -1 when the command could not run or was killed
    std::string output;  // standard output and standard error together
};

// Runs a program (looked up on PATH) with the given arguments, no shell in between, with
// standard input from /dev/null; waits for it and returns its status and output. TMUX is
// left out of its environment so that a test run inside tmux starts a server of its own.
inline CommandResult RunCommand(const std::vector<std::string>& argv) {
    CommandResult result;
    int fds[2];
    if (argv.empty() || pipe2(fds, O_CLOEXEC) != 0) return result;

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0) env.push_back(*e);
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0)
                result.output.append(buffer, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    }
    close(fds[0]);
    return result;
}

struct TmuxOptions {
    // Variables added to the pane's environment (it inherits the test's own too).
    std::vector<std::pair<std::string, std::string>> environment{};
    // Working directory of the command; empty = the test's own.
    std::string directory{};
    // Keep the pane after the command ends, so that exitStatus() and the last screen can
    // be read.
    bool keepDeadPane = true;
};

class TmuxSession {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds DefaultBound{10000};

    using Options = TmuxOptions;

    // Whether tmux can be run at all; tests skip cleanly when it cannot.
    static bool Available() { return RunCommand({"tmux", "-V"}).status == 0; }

    // Starts a /bin/sh command line (pid() is then the shell's; processNamed finds the
    // programs it runs).
    explicit TmuxSession(const std::string& command, Options options = {})
        : TmuxSession(std::vector<std::string>{"/bin/sh", "-c", command}, std::move(options)) {}

    // Starts a program with its arguments, no shell in between (pid() is the program's).
    explicit TmuxSession(const std::vector<std::string>& program, Options options = {})
        : socket_(UniqueSocketName()) {
        std::vector<std::string> argv{"tmux",
                                      "-L",
                                      socket_,
                                      "-f",
                                      "/dev/null",
                                      "start-server",
                                      ";",
                                      "set-option",
                                      "-g",
                                      "default-terminal",
                                      "tmux-256color",
                                      ";",
                                      "set-option",
                                      "-g",
                                      "remain-on-exit",
                                      options.keepDeadPane ? "on" : "off",
                                      ";",
                                      "set-option",
                                      "-g",
                                      "status",
                                      "off",
                                      ";",
                                      "new-session",
                                      "-d",
                                      "-s",
                                      Target,
                                      "-x",
                                      "80",
                                      "-y",
                                      "25"};
        if (!options.directory.empty()) {
            argv.push_back("-c");
            argv.push_back(options.directory);
        }
        for (const auto& [name, value] : options.environment) {
            argv.push_back("-e");
            argv.push_back(name + "=" + value);
        }
        // tmux runs a lone word through a shell; the exec keeps the program the pane's process.
        argv.insert(argv.end(), {"/bin/sh", "-c", "exec \"$@\"", "sh"});
        argv.insert(argv.end(), program.begin(), program.end());
        const CommandResult started = RunCommand(argv);
        started_ = started.status == 0;
        if (started_) socketPath_ = format("#{socket_path}");
        if (!started_)
            ADD_FAILURE() << "tmux did not start " << program.back() << ": " << started.output;
    }

    ~TmuxSession() {
        Tmux({"kill-server"});
        if (!socketPath_.empty()) unlink(socketPath_.c_str());
    }

    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool started() const { return started_; }

    // Key names as tmux knows them ("Up", "DC", "IC", "PPage", "F1", "M-F2", "Enter",
    // "Escape", "C-q", "BSpace") or plain words, each sent as one send-keys argument.
    void sendKeys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args{"send-keys", "-t", Target};
        args.insert(args.end(), keys.begin(), keys.end());
        Tmux(args);
    }
    // Text typed literally, byte for byte (also raw escape sequences).
    void sendText(const std::string& text) const { Tmux({"send-keys", "-l", "-t", Target, text}); }

    // The visible screen, one line per row, trailing blanks cut; with `attributes`,
    // colours and attributes as escape sequences.
    std::string capture(bool attributes = false) const {
        std::vector<std::string> args{"capture-pane", "-p", "-t", Target};
        if (attributes) args.insert(args.begin() + 1, "-e");
        // Once the command has ended, tmux scrolls its screen up a row to say "Pane is
        // dead" at the bottom: read the screen as the command left it instead.
        if (format("#{pane_dead}") == "1") args.insert(args.end(), {"-S", "-1", "-E", "23"});
        return Tmux(args).output;
    }
    // The visible screen as rows (always 25 of them, trailing blanks cut).
    std::vector<std::string> lines() const {
        std::vector<std::string> rows;
        std::istringstream in(capture());
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        rows.resize(25);
        return rows;
    }

    // Polls the screen every 50 ms until it shows `text` or `bound` has passed; on failure
    // the message shows the last screen.
    ::testing::AssertionResult waitFor(const std::string& text,
                                       std::chrono::milliseconds bound = DefaultBound) const {
        return waitFor(
            [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
            bound, "\"" + text + "\"");
    }
    ::testing::AssertionResult waitFor(const std::function<bool(const std::string&)>& shows,
                                       std::chrono::milliseconds bound = DefaultBound,
                                       const std::string& what = "the expected screen") const {
        const auto end = Clock::now() + bound;
        std::string screen;
        for (;;) {
            screen = capture();
            if (shows(screen)) return ::testing::AssertionSuccess();
            if (Clock::now() >= end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ::testing::AssertionFailure()
               << "waited " << bound.count() << " ms for " << what << "; the screen was:\n"
               << screen;
    }

    // The process the pane runs (0 when there is none).
    pid_t pid() const { return static_cast<pid_t>(std::atol(format("#{pane_pid}").c_str())); }
    // The first process of the pane's process tree whose name (/proc/PID/comm, at most 15
    // characters) is `name`; 0 when there is none.
    pid_t processNamed(const std::string& name) const {
        std::vector<pid_t> tree{pid()};
        if (tree[0] == 0) return 0;
        for (std::size_t i = 0; i < tree.size(); ++i) {
            if (ProcFirstLine(tree[i], "comm") == name) return tree[i];
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                const std::string id = entry.path().filename().string();
                if (id.find_first_not_of("0123456789") != std::string::npos) continue;
                const std::string stat = ProcFirstLine(std::stoi(id), "stat");
                const auto close = stat.rfind(')');  // the name may hold blanks or parentheses
                if (close == std::string::npos) continue;
                std::istringstream fields(stat.substr(close + 1));
                std::string state;
                pid_t parent = 0;
                fields >> state >> parent;
                if (parent == tree[i]) tree.push_back(std::stoi(id));
            }
        }
        return 0;
    }
    // Whether the command has ended and tmux has its exit status (needs keepDeadPane).
    bool exited() const {
        const std::string state = format("#{pane_dead}#{pane_dead_status}#{pane_dead_signal}");
        // tmux may see the pane's end of file and then miss the SIGCHLD of the process, which
        // stays unreaped without a status; a SIGCHLD of our own makes the server reap it.
        if (state == "1") kill(static_cast<pid_t>(std::atol(format("#{pid}").c_str())), SIGCHLD);
        return state.size() > 1;
    }
    ::testing::AssertionResult waitForExit(std::chrono::milliseconds bound = DefaultBound) const {
        return waitFor([&](const std::string&) { return exited(); }, bound, "the command to end");
    }
    // Exit status of the ended command; -1 when it still runs or died by a signal.
    int exitStatus() const {
        const std::string status = format("#{pane_dead_status}");
        return exited() && !status.empty() ? std::atoi(status.c_str()) : -1;
    }
    // Signal that ended the command, 0 when none did.
    int exitSignal() const { return std::atoi(format("#{pane_dead_signal}").c_str()); }

    // A tmux format of the pane, such as "#{alternate_on}" or "#{cursor_flag}".
    std::string format(const std::string& text) const {
        std::string out = Tmux({"display-message", "-p", "-t", Target, text}).output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    // Appends from now on every byte the pane's command writes to its terminal to `file`.
    void recordOutput(const std::string& file) const {
        Tmux({"pipe-pane", "-o", "-t", Target, "exec cat >>'" + file + "'"});
    }

    // Resizes the window, as a user resizing their terminal does.
    void resize(int columns, int rows) const {
        Tmux({"resize-window", "-t", Target, "-x", std::to_string(columns), "-y",
              std::to_string(rows)});
    }

private:
    static constexpr const char* Target = "kelp";

    static std::string UniqueSocketName() {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        return "kelp-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(random() % 1000000);
    }

    CommandResult Tmux(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket_});
        return RunCommand(args);
    }

    static std::string ProcFirstLine(pid_t pid, const std::string& file) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
        std::string line;
        std::getline(in, line);
        return line;
    }

    std::string socket_;
    std::string socketPath_;
    bool started_ = false;
};

}  // namespace kelp::test
