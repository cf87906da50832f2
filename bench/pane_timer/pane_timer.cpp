// kelp_pane_timer SOCKET SESSION TEXT: the milliseconds from an Enter sent to a tmux
// session until TEXT reaches its pane. One control-mode client does both the sending and
// the watching, so no process start or pipe hop of the harness falls inside the time.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Timeout = std::chrono::seconds(120);

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "kelp_pane_timer: %s\n", message.c_str());
    std::exit(1);
}

// The text of one %output line: tmux writes bytes below 32 and the backslash as \ooo.
std::string decode(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\\' && i + 3 < data.size()) {
            out += static_cast<char>((data[i + 1] - '0') * 64 + (data[i + 2] - '0') * 8 +
                                     (data[i + 3] - '0'));
            i += 3;
        } else {
            out += data[i];
        }
    }
    return out;
}

// The control client's output, read in large pieces and handed over a line at a time.
class Lines {
public:
    explicit Lines(int fd) : fd_(fd) {}

    // When the last piece was read: no line handed over came later.
    Clock::time_point readAt() const { return readAt_; }

    // The next line without its newline; fails when tmux ends or nothing comes by `deadline`.
    std::string next(Clock::time_point deadline) {
        for (;;) {
            if (std::size_t end = buffer_.find('\n', start_); end != std::string::npos) {
                std::string line = buffer_.substr(start_, end - start_);
                start_ = end + 1;
                return line;
            }
            buffer_.erase(0, start_);
            start_ = 0;
            fill(deadline);
        }
    }

private:
    void fill(Clock::time_point deadline) {
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) fail("timed out");
            pollfd p{fd_, POLLIN, 0};
            int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) fail(std::string("poll: ") + std::strerror(errno));
            if (ready <= 0) continue;
            char piece[65536];
            ssize_t got = read(fd_, piece, sizeof piece);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) fail(std::string("read: ") + std::strerror(errno));
            if (got == 0) fail("tmux ended early");
            buffer_.append(piece, static_cast<std::size_t>(got));
            readAt_ = Clock::now();
            return;
        }
    }

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;
    Clock::time_point readAt_{};
};

void send(int fd, const std::string& command) {
    for (std::size_t done = 0; done < command.size();) {
        ssize_t put = write(fd, command.data() + done, command.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail(std::string("write: ") + std::strerror(errno));
        done += static_cast<std::size_t>(put);
    }
}

bool startsWith(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// What a line of the control client's output is: the start of a command's answer (a
// %begin ... %end block; an %error one ends the run with tmux's reason), a line of it, its
// end, or neither.
enum class Part { Other, AnswerBegin, Answer, AnswerEnd };

class Answers {
public:
    Part take(const std::string& line, const std::string& command) {
        if (startsWith(line, "%begin ")) {
            inBlock_ = true;
            text_.clear();
            return Part::AnswerBegin;
        }
        if (startsWith(line, "%error ")) fail(command + ": " + text_);
        if (startsWith(line, "%end ")) {
            inBlock_ = false;
            return Part::AnswerEnd;
        }
        if (!inBlock_) return Part::Other;
        text_ += line;
        text_ += '\n';
        return Part::Answer;
    }
    // The lines of the last answer.
    const std::string& text() const { return text_; }

private:
    bool inBlock_ = false;
    std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kelp_pane_timer SOCKET SESSION TEXT\n");
        return 1;
    }
    const std::string session = argv[2], text = argv[3];
    if (text.empty()) fail("TEXT is empty");
    // A broken pipe to tmux is reported as a write error rather than ending this process.
    signal(SIGPIPE, SIG_IGN);

    int toTmux[2], fromTmux[2];
    if (pipe2(toTmux, O_CLOEXEC) != 0 || pipe2(fromTmux, O_CLOEXEC) != 0)
        fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toTmux[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromTmux[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // ignore-size: the control client never sizes the window, which stays as the session made it.
    const char* tmuxArgv[] = {"tmux",        "-L", argv[1],         "-C",   "attach-session", "-f",
                              "ignore-size", "-t", session.c_str(), nullptr};
    pid_t child;
    int spawned =
        posix_spawnp(&child, "tmux", &actions, &attributes, const_cast<char**>(tmuxArgv), environ);
    if (spawned != 0) fail(std::string("tmux: ") + std::strerror(spawned));
    close(toTmux[0]);
    close(fromTmux[1]);
    Lines lines(fromTmux[0]);

    Answers answers;
    const auto attachDeadline = Clock::now() + Timeout;
    while (answers.take(lines.next(attachDeadline), "attach-session") != Part::AnswerEnd) {}

    const auto start = Clock::now();
    send(toTmux[1], "send-keys -t " + session + " Enter\n");
    // TEXT is looked for in the pane's output as it comes (kept only as far back as a TEXT
    // split over lines can reach). A program's screen library may leave in place what an
    // earlier frame drew, so that TEXT never passes whole: then the screen tmux shows is
    // asked for after the output, one request at a time, and TEXT was there from the last
    // output that came before the answer.
    std::string seen;
    // Answers come in the order of the commands: the key's first, then each copy's.
    bool keyAnswered = false, asked = false, outputSince = false;
    Clock::time_point lastOutput{}, outputBefore{}, end{};
    const auto ask = [&] {
        send(toTmux[1], "capture-pane -p -t " + session + "\n");
        asked = true;
        outputSince = false;
    };
    const auto deadline = start + Timeout;
    for (bool found = false; !found;) {
        std::string line = lines.next(deadline);
        switch (answers.take(line, keyAnswered ? "capture-pane" : "send-keys")) {
            case Part::AnswerBegin: outputBefore = lastOutput; continue;
            case Part::Answer: continue;
            case Part::AnswerEnd:
                if (!keyAnswered) {
                    keyAnswered = true;
                    continue;
                }
                asked = false;
                found = answers.text().find(text) != std::string::npos;
                if (found)
                    end = outputBefore;
                else if (outputSince)
                    ask();
                continue;
            case Part::Other: break;
        }
        if (!startsWith(line, "%output %")) continue;
        std::size_t data = line.find(' ', 9);
        if (data == std::string::npos) continue;
        lastOutput = lines.readAt();
        seen += decode(std::string_view(line).substr(data + 1));
        if (seen.find(text) != std::string::npos) {
            found = true;
            end = lastOutput;
        } else if (asked) {
            outputSince = true;
        } else {
            ask();
        }
        if (seen.size() >= text.size()) seen.erase(0, seen.size() - text.size() + 1);
    }
    std::printf("%.2f\n", std::chrono::duration<double, std::milli>(end - start).count());

    // The control client is detached and what it still writes read to its end, so that it
    // never waits on a full pipe; one that has not ended a while later is stopped.
    send(toTmux[1], "detach-client\n");
    close(toTmux[1]);
    const auto ending = Clock::now() + std::chrono::seconds(2);
    for (char rest[65536];;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(ending - Clock::now());
        pollfd p{fromTmux[0], POLLIN, 0};
        const int ready = left.count() <= 0 ? 0 : poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            kill(child, SIGTERM);
            break;
        }
        const ssize_t got = read(fromTmux[0], rest, sizeof rest);
        if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    close(fromTmux[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return 0;
}
