/*
 * Reads command lines, singly or from batch files, and runs each as a built-in, a program or a
 * host shell command. Run picks the mode from the arguments, and batch files go through EnterBatch
 * into RunBatches, which takes one line at a time. A line passes through Execute (labels,
 * expansion, echo), Dispatch (pipes or not), Parse and RunParsed, and a started program reports
 * back through AfterChild. The stack batches_ is the shared state: a line may push to it, replace
 * its top or clear it, so the loops look at it afresh after each line.
 */
#include "shell/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "platform/dos_error.h"
#include "platform/terminal_signals.h"
#include "shell/batch_syntax.h"
#include "shell/environment.h"
#include "shell/interrupt.h"
#include "shell/terminal_text.h"
#include "shell/texts.h"
#include "shell/words.h"

namespace kelp {

namespace {

// Characters that end a built-in command's name, as in cd\MENU, cd.. or echo.
constexpr std::string_view CommandDelimiters = " \t\\/.;,=+";
constexpr std::size_t MaxCallDepth = 64;  // batch files calling batch files, at most

// The whole word must match, in either case: with a path or an extension it is not the menu word.
bool IsMenuWord(std::string_view word) { return EqualsIgnoreCase(word, shelltext::MenuProgram); }

// A line without the @ that hides its echo.
std::string WithoutEchoMark(std::string_view line) {
    const std::string text = TrimLeadingBlanks(line);
    return !text.empty() && text.front() == '@' ? TrimLeadingBlanks(text.substr(1)) : text;
}

// Two disk faults have texts of their own; the other numbers share the general one.
std::string_view CriticalErrorText(int number) {
    switch (number) {
        case errnum::DiskNotReady: return shelltext::DriveNotReady;
        case errnum::DiskMediaError: return shelltext::DataError;
        default: return shelltext::GeneralFailure;
    }
}

// Puts one blank between words, so an argument that itself holds blanks is no longer told apart
// from several words. An empty range gives an empty line, which Execute ignores: /c alone runs
// nothing.
std::string Join(std::vector<std::string>::const_iterator first,
                 std::vector<std::string>::const_iterator last) {
    std::string line;
    for (auto it = first; it != last; ++it) line += (line.empty() ? "" : " ") + *it;
    return line;
}

}  // namespace

// Keeps a reference to dos, which must outlive the shell.
Shell::Shell(Dos& dos, ShellSetup setup) : dos_(dos), setup_(std::move(setup)) {}

// Names stand in upper case because Parse compares them with an upper-cased word. A new built-in
// needs only a row here and a method that takes the text after its name.
const std::vector<Shell::BuiltIn>& Shell::BuiltIns() {
    static const std::vector<BuiltIn> table{
        {"ECHO", &Shell::Echo},
        {"REM", &Shell::Remark},
        {"GOTO", &Shell::Goto},
        {"CLS", &Shell::ClearScreen},
        {"PAUSE", &Shell::Pause},
        {"CD", &Shell::ChangeDirectory},
        {"CHDIR", &Shell::ChangeDirectory},
        {"DIR", &Shell::Dir},
        {"TYPE", &Shell::Type},
        {"EXIT", &Shell::Exit},
        {"SET", &Shell::Set},
        {"SHIFT", &Shell::Shift},
        {"CALL", &Shell::Call},
        {"IF", &Shell::If},
        {"FOR", &Shell::For},
    };
    return table;
}

int Shell::Run(const std::vector<std::string>& arguments) {
    // Lives until Run returns, so it spans every line run below.
    const InterruptsHeld interrupts;
    std::error_code error;
    if (arguments.empty()) {
        if (!HoldLoopDirectory()) {
            const std::string refusal = std::string(shelltext::LoopRuns) + "\n";
            [[maybe_unused]] const ssize_t shown =
                ::write(setup_.errors, refusal.data(), refusal.size());
            return 1;
        }
        RunPickBatch();
    } else if (EqualsIgnoreCase(arguments.front(), "/c")) {
        // The caller's descriptor is taken before the line runs and filled after it, since the
        // line may change the drive or directory that is handed back.
        const int place = TakeCallerPlace();
        RunLine(Join(arguments.begin() + 1, arguments.end()));
        GiveCallerPlace(place);
    } else if (std::filesystem::is_regular_file(arguments.front(), error)) {
        const std::string hostPath = std::filesystem::absolute(arguments.front(), error).string();
        // The words after the name are a DOS command tail, split as DOS splits it.
        std::vector<std::string> parameters{arguments.front()};
        for (const auto& word : SplitParameters(Join(arguments.begin() + 1, arguments.end())))
            parameters.push_back(word);
        // No batch is open yet, so this enters the file and returns only when the batch job is
        // over.
        EnterBatch(Batch{{HostRootOf(hostPath), hostPath}, 0, parameters}, false);
    } else {
        // Words that name no regular file are run as one command line, the same way as after /c.
        RunLine(Join(arguments.begin(), arguments.end()));
    }
    return 0;
}

bool Shell::HoldLoopDirectory() {
    int fd = -1;
    if (dos_.OpenDirectory(".", fd) != 0) return true;  // nothing to share: the loop finds out
    // loopLock_ owns the descriptor from here on. It has to stay open for as long as the loop
    // runs, because closing it would give up the lock.
    loopLock_.reset(fd);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);  // the loop's own: its programs do not hold it
    // A lock of this open directory, which the kernel drops when the interpreter ends.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Runs the loop's batch file if there is one. If not, runs the menu first and looks again, since
// the menu may have written the file.
void Shell::RunPickBatch() {
    if (auto pick = FindBatchFile(std::string(shelltext::LoopBatch))) {
        EnterBatch(Batch{*pick, 0, {std::string(shelltext::LoopBatch)}}, false);
        return;
    }
    // AfterChild only ever sets this flag, so it is cleared before the run whose result is read.
    menuFailed_ = false;
    RunLine(std::string(shelltext::MenuProgram));
    if (menuFailed_) return;
    auto pick = FindBatchFile(std::string(shelltext::LoopBatch));
    if (!pick) return;
    // The menu has run as the loop's line would have started it: go on after that line,
    // with echo off, so that the choice just made is run and not asked for again.
    Batch batch{*pick, 0, {std::string(shelltext::LoopBatch)}};
    // Looks for the first line that starts the menu, with or without @, and enters the file just
    // after it. With no such line, batch.offset stays 0 and the file runs from its top with echo
    // unchanged.
    std::uint64_t offset = 0;
    std::string line;
    while (ReadBatchLine(batch.source, offset, line) == BatchRead::Line) {
        if (IsMenuWord(TakeFirstWord(WithoutEchoMark(line)).word)) {
            batch.offset = offset;
            echo_ = false;
            break;
        }
    }
    EnterBatch(std::move(batch), false);
}

// Returns once the stack is back to the given depth. EnterBatch calls it again for a nested batch
// file, so a called file runs to its end inside its caller's current line.
void Shell::RunBatches(std::size_t depth) {
    while (batches_.size() > depth && !exit_) {
        std::string line;
        // Good only until Execute, which may reallocate, replace or clear batches_. That is why it
        // is fetched anew on each turn and not touched after the switch.
        Batch& batch = batches_.back();
        switch (ReadBatchLine(batch.source, batch.offset, line)) {
            case BatchRead::Line: Execute(line, true); break;
            case BatchRead::Missing:
                PrintLine(shelltext::BatchFileMissing);
                EndBatchJob();
                break;
            case BatchRead::TooLong:
                PrintLine(shelltext::LineTooLong);
                EndBatchJob();
                break;
            case BatchRead::End: batches_.pop_back(); break;
        }
    }
}

// Without called, a running file is overwritten in place and this returns at once: the RunBatches
// loop already active reads its next line from the new file. Otherwise the file is pushed and run
// to its end here.
void Shell::EnterBatch(Batch batch, bool called) {
    // A fresh number for each entry tells a file that was replaced or started again from the
    // earlier one, even at the same depth.
    batch.entry = ++entries_;
    if (!called && !batches_.empty()) {
        batches_.back() = std::move(batch);  // as on DOS, it replaces the running batch file
        return;
    }
    // With 64 files open, one more call ends the whole job, not just that call.
    if (batches_.size() >= MaxCallDepth) {
        PrintLine(shelltext::TooManyCalls);
        EndBatchJob();
        return;
    }
    const bool echo = echo_;
    const std::size_t depth = batches_.size();
    batches_.push_back(std::move(batch));
    RunBatches(depth);
    if (called) echo_ = echo;  // a called batch file leaves its caller's echo as it was
}

// An empty stack is not above any depth, so every nested RunBatches loop ends and all callers
// unwind with it.
void Shell::EndBatchJob() { batches_.clear(); }

void Shell::RunLine(const std::string& line) { Execute(line, false); }

// Labels are skipped before expansion, so a label line is never expanded. The @ is looked for
// after expansion, so one that comes out of a parameter hides the echo too.
void Shell::Execute(std::string line, bool fromBatch) {
    line = TrimLeadingBlanks(line);
    if (line.empty() || line.front() == ':') return;
    if (fromBatch) {
        static const std::vector<std::string> none;
        line = TrimLeadingBlanks(ExpandBatchLine(
            line, batches_.empty() ? none : batches_.back().parameters, GetVariable));
        if (line.empty()) return;  // only parameters or variables that are not there
    }
    bool shown = fromBatch && echo_;
    if (line.front() == '@') {
        shown = false;
        line = WithoutEchoMark(line);
        if (line.empty()) return;
    }
    // Set before the command runs, so that the command can tell whether its own line was echoed.
    lineShown_ = shown;
    // A disk fault ends only this line: its message is shown and a batch file goes on with the
    // next one.
    try {
        if (shown) EchoLine(line);
        Dispatch(line);
    } catch (const DosError& error) {
        ReportCriticalError(error);
    }
    // Checked after faults as well, so a Ctrl-C during a failing command still counts.
    if (TakeInterrupt()) Interrupted();
}

void Shell::Interrupted() {
    // Without a batch file there is no job to ask about.
    if (batches_.empty()) DieBy(SIGINT);
    PrintLine("");
    AskTerminate();
}

void Shell::ReportCriticalError(const DosError& error) {
    PrintLine(CriticalErrorText(error.number()));
}

// Decides what runs a command without running it. The order sets the precedence: a drive letter, a
// built-in, command /c, then a program or batch file, and last the host shell.
Shell::Parsed Shell::Parse(const std::string& text) {
    Parsed command;
    command.plain = TrimLeadingBlanks(TakeRedirections(text, command.redirection));
    const std::string& line = command.plain;
    if (line.empty()) return command;
    // Only blanks may follow the colon: "c: " selects a drive, while "c:menu" goes on to the
    // program search.
    if (line.size() >= 2 && IsLetter(line[0]) && line[1] == ':' &&
        TrimBlanks(line.substr(2)).empty()) {
        command.kind = Parsed::Kind::Drive;
        command.rest = line.substr(0, 1);
        return command;
    }
    // The name is the leading run of letters and digits, and it counts only at the line's end or
    // before a delimiter. "cd.." gives the word CD and the rest "..", but "cd_x" is no built-in
    // because _ is not a delimiter.
    std::size_t end = 0;
    while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
    if (end > 0 &&
        (end == line.size() || CommandDelimiters.find(line[end]) != std::string_view::npos)) {
        const std::string word = ToUpper(line.substr(0, end));
        command.rest = line.substr(end);
        for (const auto& builtIn : BuiltIns()) {
            if (word == builtIn.name) {
                command.kind = Parsed::Kind::BuiltIn;
                command.builtIn = builtIn.run;
                return command;
            }
        }
        const std::string arguments = TrimBlanks(command.rest);
        // The switch must stand alone: "command /c dir" leaves "dir" as the rest, while "command
        // /cdir" is looked up as an ordinary program.
        if (word == "COMMAND" && arguments.size() >= 2 &&
            EqualsIgnoreCase(arguments.substr(0, 2), "/C") &&
            (arguments.size() == 2 || IsBlank(arguments[2]))) {
            command.kind = Parsed::Kind::SecondInterpreter;
            command.rest = TrimBlanks(arguments.substr(2));
            return command;
        }
    }
    // Arguments start where the first word ends in the original text and are split at blanks only.
    const FirstWord first = TakeFirstWord(line);
    command.menu = IsMenuWord(first.word);
    command.arguments = SplitBlanks(std::string_view(line).substr(first.end));
    command.program = FindProgram(dos_, first.word, setup_.programDirectory);
    command.kind = !command.program         ? Parsed::Kind::Host
                   : command.program->batch ? Parsed::Kind::Batch
                                            : Parsed::Kind::Program;
    return command;
}

// Only the first command decides whether the line goes to the host shell whole. That test comes
// before the pipeline, or a line in the host's own syntax would be cut at its pipes.
void Shell::Dispatch(const std::string& line) {
    const auto commands = SplitPipeline(line);
    const Parsed first = Parse(commands.front());
    if (first.kind == Parsed::Kind::Host && NeedsHostShell(line)) {
        RunHost(line, first.menu, false);  // the host shell's own syntax: the line goes whole
    } else if (commands.size() > 1) {
        RunPipeline(commands);
    } else {
        RunParsed(first);
    }
}

void Shell::RunParsed(const Parsed& command, bool called) {
    switch (command.kind) {
        case Parsed::Kind::Empty: return;
        case Parsed::Kind::Drive:
            SelectDrive(
                static_cast<char>(std::toupper(static_cast<unsigned char>(command.rest[0]))));
            return;
        case Parsed::Kind::BuiltIn:
            Redirected(command.redirection, [&] { (this->*command.builtIn)(command.rest); });
            return;
        case Parsed::Kind::SecondInterpreter:
            Redirected(command.redirection, [&] { SecondInterpreter(command.rest); });
            return;
        case Parsed::Kind::Batch:
            // The parameters come from the whole command, so its name becomes %0.
            EnterBatch(Batch{{command.program->root, command.program->hostPath},
                             0,
                             SplitParameters(command.plain)},
                       called);
            return;
        case Parsed::Kind::Program: {
            std::vector<std::string> arguments{command.program->hostPath};
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            Redirected(command.redirection, [&] {
                // Built inside the callback because Redirected has by then moved setup_.input and
                // setup_.output to the files. Built earlier, it would carry the old descriptors.
                const ChildPlace place{setup_.input, setup_.output};
                AfterChild(RunChild(arguments, place), command.menu);
            });
            return;
        }
        case Parsed::Kind::Host:
            Redirected(command.redirection, [&] { RunHost(command.plain, command.menu, true); });
            return;
    }
}

// Looks the first word up before starting anything, so that an unknown name gets the DOS message.
// A word that is not plain skips the lookup and is left to the host shell.
void Shell::RunHost(const std::string& line, bool menu, bool simple) {
    const ChildPlace place{setup_.input, setup_.output};
    const std::string word = TakeFirstWord(line).word;
    bool program = false;
    if (IsPlainWord(word)) {
        const HostLookup lookup = LookUpInHostShell(word);
        program = lookup == HostLookup::Program;
        if (!program && lookup != HostLookup::ShellOwn) {
            // Ctrl-C during the lookup is one during the program: the batch job is asked,
            // as for a wait status of SIGINT.
            AfterChild(lookup == HostLookup::Missing ? std::nullopt : std::optional<int>(SIGINT),
                       menu);
            return;
        }
    }
    // A program alone takes the host shell's place, so that it is the interpreter's own
    // child (it learns of the interpreter's end).
    const std::string run = simple && program ? "exec " + line : line;
    AfterChild(RunChild({HostShell, "-c", ForHostShell(run)}, place), menu);
}

// An empty status means that nothing was started; the error level then keeps its earlier value.
void Shell::AfterChild(const std::optional<int>& status, bool menu) {
    if (!status) PrintLine(shelltext::BadCommand);
    if (status) errorLevel_ = ExitCode(*status);
    const bool succeeded = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    // Tested before SIGINT, so a menu ended by Ctrl-C ends the batch job without the question.
    if (menu && !succeeded) {
        menuFailed_ = true;
        EndBatchJob();
    } else if (status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT && !batches_.empty()) {
        PrintLine("");
        AskTerminate();
    }
}

// Gives the file only if it exists and is neither a directory nor a system file. Any failure, a
// drive without a disk included, comes back as no file.
std::optional<BatchSource> Shell::FindBatchFile(const std::string& dosPath) {
    try {
        std::uint8_t attribute = 0;
        std::string hostPath;
        if (dos_.GetAttributes(dosPath, attribute) == 0 &&
            !(attribute & (attr::Directory | attr::System)) &&
            dos_.HostPath(dosPath, hostPath) == 0)
            return BatchSource{DriveRoot(dos_, dosPath), hostPath};
    } catch (const DosError&) {
        // The current drive has no disk: there is no batch file to run.
    }
    return std::nullopt;
}

// Picks the deepest drive root that holds the file's directory. With drives at /srv and /srv/c, a
// file in /srv/c/x belongs to /srv/c.
std::string Shell::HostRootOf(const std::string& hostPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Both sides are resolved, so a path through a symbolic link still matches its drive.
    const std::string directory = fs::weakly_canonical(fs::path(hostPath).parent_path(), error);
    std::string best = "/";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = DriveRoot(dos_, std::string(1, letter) + ":");
        if (root.empty()) continue;
        const std::string canonical = fs::weakly_canonical(root, error).string();
        // The slash check keeps a root /srv/c from claiming /srv/cd, which merely begins with the
        // same letters.
        const bool holds =
            directory == canonical ||
            (directory.compare(0, canonical.size(), canonical) == 0 &&
             directory.size() > canonical.size() && directory[canonical.size()] == '/');
        if (holds && canonical.size() > best.size()) best = canonical;
    }
    return best;
}

void Shell::EchoLine(const std::string& line) {
    PrintLine("");  // an empty line before each prompt, as DOS shows them
    PrintLine(Prompt() + line);
}

// Drive numbers count from 0 for A: drive 2 in directory GAMES gives C:\GAMES>.
std::string Shell::Prompt() const {
    return std::string(1, static_cast<char>('A' + dos_.CurrentDrive())) + ":\\" +
           dos_.CurrentDirectory() + ">";
}

void Shell::Print(std::string_view text) {
    // Asked at each call, because a redirection can change the output between two calls.
    if (!::isatty(setup_.output)) {
        Write(text);
        return;
    }
    TerminalText shown(setup_.utf8);
    // Finish follows at once, so a character cut off at the end of the text appears as glyphs and
    // does not wait for a later call.
    Write(shown.Take(text) + shown.Finish());
}

void Shell::PrintLine(std::string_view text) {
    Print(text);
    Write("\n");
}

// Goes on after a short write with the bytes that are left, and repeats a write that a signal
// interrupted.
bool Shell::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(setup_.output, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;  // output gone: nothing more can be shown
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace kelp
