// Pipes: a | b | c with built-ins and programs at either end. Programs run side by side,
// joined by host pipes; built-ins run in the interpreter once every program has started,
// so that a program reading a built-in's output drains it as it comes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/batch_syntax.h"
#include "shell/shell.h"
#include "shell/texts.h"

namespace kelp {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
};

void CloseEnd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool RunsInInterpreter(const auto& kind) {
    using Kind = std::decay_t<decltype(kind)>;
    return kind == Kind::BuiltIn || kind == Kind::Drive || kind == Kind::Empty;
}

}  // namespace

std::vector<std::string> Shell::PipelineProgram(const Parsed& command) {
    switch (command.kind) {
        case Parsed::Kind::Program: {
            std::vector<std::string> arguments{command.program->hostPath};
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            return arguments;
        }
        case Parsed::Kind::SecondInterpreter: return {setup_.shellProgram, "/c", command.rest};
        case Parsed::Kind::Batch:  // a batch file in a pipe runs in a second interpreter
            return {setup_.shellProgram, "/c", command.plain};
        case Parsed::Kind::Host: {
            const std::string word = TakeFirstWord(command.plain).word;
            if (IsPlainWord(word) && LookUpInHostShell(word) == HostLookup::Missing) {
                PrintLine(shelltext::BadCommand);
                return {};
            }
            return {HostShell, "-c", ForHostShell(command.plain)};
        }
        default: return {};
    }
}

void Shell::RunPipeline(const std::vector<std::string>& commands) {
    std::vector<Parsed> parsed;
    for (const auto& text : commands) parsed.push_back(Parse(text));
    const std::size_t count = parsed.size();
    std::vector<Pipe> pipes(count - 1);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            for (auto& p : pipes) CloseEnd(p.read), CloseEnd(p.write);
            PrintLine(shelltext::GeneralFailure);
            return;
        }
        pipes[i] = {ends[0], ends[1]};
        // A built-in reads no pipe to its end: a built-in writing to one must not wait.
        if (RunsInInterpreter(parsed[i].kind) && RunsInInterpreter(parsed[i + 1].kind))
            ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    }

    const ShellSetup saved = setup_;
    auto place = [&](std::size_t i) {
        setup_.input = i == 0 ? saved.input : pipes[i - 1].read;
        setup_.output = i + 1 == count ? saved.output : pipes[i].write;
    };
    ChildSignalsIgnored signals;
    std::vector<pid_t> children;
    std::optional<pid_t> last;
    bool started = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (RunsInInterpreter(parsed[i].kind)) continue;
        try {
            const auto arguments = PipelineProgram(parsed[i]);  // its messages on the screen
            place(i);
            if (!arguments.empty()) {
                Redirected(parsed[i].redirection, [&] {
                    const auto pid = StartChild(arguments, ChildPlace{setup_.input, setup_.output});
                    if (pid) children.push_back(*pid);
                    if (i + 1 == count) last = pid;
                    started = started && pid.has_value();
                });
            }
        } catch (const DosError& error) {
            ReportCriticalError(error);  // a drive without a disk: the other commands go on
        }
        setup_ = saved;
        if (i > 0) CloseEnd(pipes[i - 1].read);
        if (i + 1 < count) CloseEnd(pipes[i].write);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!RunsInInterpreter(parsed[i].kind)) continue;
        place(i);
        try {
            RunParsed(parsed[i]);
        } catch (const DosError& error) {
            ReportCriticalError(error);
        }
        setup_ = saved;
        if (i > 0) CloseEnd(pipes[i - 1].read);
        if (i + 1 < count) CloseEnd(pipes[i].write);
    }
    for (auto& p : pipes) CloseEnd(p.read), CloseEnd(p.write);

    bool interrupted = false;
    std::optional<int> lastStatus;
    for (auto it = children.begin(); it != children.end(); ++it) {
        const pid_t pid = *it;
        const auto status = signals.Wait(pid, std::vector<pid_t>(it, children.end()));
        interrupted =
            interrupted || (status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
        if (last && pid == *last) lastStatus = status;
    }
    if (!started) PrintLine(shelltext::BadCommand);
    if (lastStatus) errorLevel_ = ExitCode(*lastStatus);
    if (interrupted && !batches_.empty()) {
        PrintLine("");
        AskTerminate();
    }
}

}  // namespace kelp
