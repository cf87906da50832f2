// kelp_pane_timer SOCKET SESSION TEXT [KEY]: the milliseconds from a key sent to a tmux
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto timeout = std::chrono::seconds(120);

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "kelp_pane_timer: %s\n", message.c_str());
    std::exit(1);
}

// The text of one %output line: tmux writes bytes below 32 and the backslash as \ooo.
std::string decode(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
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
    Clock::time_point readAt() const { return read_at_; }

    // The next line without its newline; fails when tmux ends or nothing comes by `deadline`.
    std::string next(Clock::time_point deadline) {
        for (;;) {
            if (size_t end = buffer_.find('\n', start_); end != std::string::npos) {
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
            buffer_.append(piece, static_cast<size_t>(got));
            read_at_ = Clock::now();
            return;
        }
    }

    int fd_;
    std::string buffer_;
    size_t start_ = 0;
    Clock::time_point read_at_{};
};

void send(int fd, const std::string& command) {
    for (size_t done = 0; done < command.size();) {
        ssize_t put = write(fd, command.data() + done, command.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) fail(std::string("write: ") + std::strerror(errno));
        done += static_cast<size_t>(put);
    }
}

bool starts_with(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

// What a line of the control client's output is: the start of a command's answer (a
// %begin ... %end block; an %error one ends the run with tmux's reason), a line of it, its
// end, or neither.
enum class Part { other, answer_begin, answer, answer_end };

class Answers {
public:
    Part take(const std::string& line, const std::string& command) {
        if (starts_with(line, "%begin ")) {
            in_block_ = true;
            text_.clear();
            return Part::answer_begin;
        }
        if (starts_with(line, "%error ")) fail(command + ": " + text_);
        if (starts_with(line, "%end ")) {
            in_block_ = false;
            return Part::answer_end;
        }
        if (!in_block_) return Part::other;
        text_ += line;
        text_ += '\n';
        return Part::answer;
    }
    // The lines of the last answer.
    const std::string& text() const { return text_; }

private:
    bool in_block_ = false;
    std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: kelp_pane_timer SOCKET SESSION TEXT [KEY]\n");
        return 1;
    }
    const std::string session = argv[2], text = argv[3], key = argc == 5 ? argv[4] : "Enter";
    if (text.empty()) fail("TEXT is empty");
    // A broken pipe to tmux is reported as a write error rather than ending this process.
    signal(SIGPIPE, SIG_IGN);

    int to_tmux[2], from_tmux[2];
    if (pipe2(to_tmux, O_CLOEXEC) != 0 || pipe2(from_tmux, O_CLOEXEC) != 0)
        fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_tmux[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_tmux[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // ignore-size: the control client never sizes the window, which stays as the session made it.
    const char* tmux_argv[] = {"tmux",        "-L", argv[1],         "-C",   "attach-session", "-f",
                               "ignore-size", "-t", session.c_str(), nullptr};
    pid_t child;
    int spawned =
        posix_spawnp(&child, "tmux", &actions, &attributes, const_cast<char**>(tmux_argv), environ);
    if (spawned != 0) fail(std::string("tmux: ") + std::strerror(spawned));
    close(to_tmux[0]);
    close(from_tmux[1]);
    Lines lines(from_tmux[0]);

    Answers answers;
    const auto attach_deadline = Clock::now() + timeout;
    while (answers.take(lines.next(attach_deadline), "attach-session") != Part::answer_end) {}

    const auto start = Clock::now();
    send(to_tmux[1], "send-keys -t " + session + " " + key + "\n");
    // TEXT is looked for in the pane's output as it comes (kept only as far back as a TEXT
    // split over lines can reach). A program's screen library may leave in place what an
    // earlier frame drew, so that TEXT never passes whole: then the screen tmux shows is
    // asked for after the output, one request at a time, and TEXT was there from the last
    // output that came before the answer.
    std::string seen;
    // Answers come in the order of the commands: the key's first, then each copy's.
    bool key_answered = false, asked = false, output_since = false;
    Clock::time_point last_output{}, output_before{}, end{};
    const auto ask = [&] {
        send(to_tmux[1], "capture-pane -p -t " + session + "\n");
        asked = true;
        output_since = false;
    };
    const auto deadline = start + timeout;
    for (bool found = false; !found;) {
        std::string line = lines.next(deadline);
        switch (answers.take(line, key_answered ? "capture-pane" : "send-keys")) {
            case Part::answer_begin: output_before = last_output; continue;
            case Part::answer: continue;
            case Part::answer_end:
                if (!key_answered) {
                    key_answered = true;
                    continue;
                }
                asked = false;
                found = answers.text().find(text) != std::string::npos;
                if (found) end = output_before;
                else if (output_since) ask();
                continue;
            case Part::other: break;
        }
        if (!starts_with(line, "%output %")) continue;
        size_t data = line.find(' ', 9);
        if (data == std::string::npos) continue;
        last_output = lines.readAt();
        seen += decode(std::string_view(line).substr(data + 1));
        if (seen.find(text) != std::string::npos) {
            found = true;
            end = last_output;
        } else if (asked) {
            output_since = true;
        } else {
            ask();
        }
        if (seen.size() >= text.size()) seen.erase(0, seen.size() - text.size() + 1);
    }
    std::printf("%.2f\n", std::chrono::duration<double, std::milli>(end - start).count());

    // The control client is detached and what it still writes read to its end, so that it
    // never waits on a full pipe; one that has not ended a while later is stopped.
    send(to_tmux[1], "detach-client\n");
    close(to_tmux[1]);
    const auto ending = Clock::now() + std::chrono::seconds(2);
    for (char rest[65536];;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(ending - Clock::now());
        pollfd p{from_tmux[0], POLLIN, 0};
        const int ready = left.count() <= 0 ? 0 : poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            kill(child, SIGTERM);
            break;
        }
        const ssize_t got = read(from_tmux[0], rest, sizeof rest);
        if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    close(from_tmux[0]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return 0;
}
