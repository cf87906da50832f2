#include "shell/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "platform/dos_error.h"
#include "shell/batch_file.h"
#include "shell/key_input.h"
#include "shell/programs.h"
#include "shell/texts.h"
#include "shell/words.h"

namespace kelp {

namespace {

// Characters that end a built-in command's name, as in cd\MENU, cd.. or echo.
constexpr std::string_view CommandDelimiters = " \t\\/.;,=+";
constexpr std::size_t LabelLength = 8;  // labels compare on their first eight characters

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view CriticalErrorText(int number) {
    switch (number) {
        case 71:
            return shelltext::DriveNotReady;
        case 72:
            return shelltext::DataError;
        default:
            return shelltext::GeneralFailure;
    }
}

std::string Join(std::vector<std::string>::const_iterator first,
                 std::vector<std::string>::const_iterator last) {
    std::string line;
    for (auto it = first; it != last; ++it) line += (line.empty() ? "" : " ") + *it;
    return line;
}

// The label a label line names, or the one a goto asks for, as the two are compared.
std::string LabelKey(std::string_view text) {
    const auto words = SplitBlanks(text);
    return words.empty() ? std::string() : ToUpper(words.front().substr(0, LabelLength));
}

// An open DOS handle, closed on every way out.
class DosHandle {
public:
    DosHandle(Dos& dos, int handle) : dos_(dos), handle_(handle) {}
    ~DosHandle() {
        try {
            dos_.Close(handle_);
        } catch (const DosError&) {
            // Nothing is left to do with a handle that cannot be closed.
        }
    }
    DosHandle(const DosHandle&) = delete;
    DosHandle& operator=(const DosHandle&) = delete;
    int get() const { return handle_; }

private:
    Dos& dos_;
    int handle_;
};

}  // namespace

Shell::Shell(Dos& dos, ShellSetup setup) : dos_(dos), setup_(std::move(setup)) {}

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
    };
    return table;
}

int Shell::Run(const std::vector<std::string>& arguments) {
    std::error_code error;
    if (arguments.empty()) {
        RunPickBatch();
    } else if (EqualsIgnoreCase(arguments.front(), "/c")) {
        RunLine(Join(arguments.begin() + 1, arguments.end()));
    } else if (arguments.size() == 1 &&
               std::filesystem::is_regular_file(arguments.front(), error)) {
        RunBatch(std::filesystem::absolute(arguments.front(), error).string());
    } else {
        RunLine(Join(arguments.begin(), arguments.end()));
    }
    return 0;
}

void Shell::RunPickBatch() {
    auto pick = FindBatchFile(std::string(shelltext::LoopBatch));
    if (!pick) {
        RunLine(std::string(shelltext::MenuProgram));
        pick = FindBatchFile(std::string(shelltext::LoopBatch));
    }
    if (pick) RunBatch(*pick);
}

void Shell::RunBatch(const std::string& hostPath) {
    batch_ = Batch{hostPath, 0};
    while (batch_ && !exit_) {
        std::string line;
        switch (ReadBatchLine(batch_->hostPath, batch_->offset, line)) {
            case BatchRead::Line:
                Execute(line, true);
                break;
            case BatchRead::Missing:
                PrintLine(shelltext::BatchFileMissing);
                batch_.reset();
                break;
            case BatchRead::End:
                batch_.reset();
                break;
        }
    }
}

void Shell::RunLine(const std::string& line) {
    Execute(line, false);
}

void Shell::Execute(std::string line, bool fromBatch) {
    line = TrimLeadingBlanks(line);
    if (line.empty() || line.front() == ':') return;
    bool shown = fromBatch && echo_;
    if (line.front() == '@') {
        shown = false;
        line = TrimLeadingBlanks(std::string_view(line).substr(1));
        if (line.empty()) return;
    }
    try {
        if (shown) PrintLine(Prompt() + line);
        Dispatch(line);
    } catch (const DosError& error) {
        PrintLine(CriticalErrorText(error.number()));
    }
}

void Shell::Dispatch(const std::string& typed) {
    Redirection redirection;
    const std::string line = TakeRedirections(typed, redirection);
    if (line.size() >= 2 && IsLetter(line[0]) && line[1] == ':' &&
        TrimBlanks(line.substr(2)).empty()) {
        SelectDrive(static_cast<char>(std::toupper(static_cast<unsigned char>(line[0]))));
        return;
    }
    std::size_t end = 0;
    while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
    if (end > 0 &&
        (end == line.size() || CommandDelimiters.find(line[end]) != std::string_view::npos)) {
        const std::string word = ToUpper(line.substr(0, end));
        const std::string rest = line.substr(end);
        for (const auto& builtIn : BuiltIns()) {
            if (word == builtIn.name) {
                Redirected(redirection, [&] { (this->*builtIn.run)(rest); });
                return;
            }
        }
        const std::string arguments = TrimBlanks(rest);
        if (word == "COMMAND" && arguments.size() >= 2 &&
            EqualsIgnoreCase(arguments.substr(0, 2), "/C") &&
            (arguments.size() == 2 || IsBlank(arguments[2]))) {
            Redirected(redirection, [&] { SecondInterpreter(TrimBlanks(arguments.substr(2))); });
            return;
        }
    }
    RunProgram(typed, line, redirection);
}

void Shell::Redirected(const Redirection& redirection, const std::function<void()>& command) {
    const int input = redirection.input ? OpenRedirection(*redirection.input, false, false)
                                        : setup_.input;
    if (input < 0) {
        PrintLine(shelltext::FileNotFound);
        return;
    }
    const int output = redirection.output
                           ? OpenRedirection(*redirection.output, true, redirection.append)
                           : setup_.output;
    if (output < 0) {
        if (input != setup_.input) ::close(input);
        PrintLine(shelltext::FileCreationError);
        return;
    }
    const ShellSetup saved = setup_;
    setup_.input = input;
    setup_.output = output;
    struct Restore {
        Shell& shell;
        const ShellSetup& saved;
        ~Restore() {
            if (shell.setup_.input != saved.input) ::close(shell.setup_.input);
            if (shell.setup_.output != saved.output) ::close(shell.setup_.output);
            shell.setup_ = saved;
        }
    } restore{*this, saved};
    command();
}

int Shell::OpenRedirection(const std::string& dosPath, bool output, bool append) {
    if (EqualsIgnoreCase(dosPath, "NUL"))
        return ::open("/dev/null", (output ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    // A regular file, opened beneath its drive's root now; read-only holds for root too.
    const int flags = output ? O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC) : O_RDONLY;
    int fd = -1;
    return dos_.OpenHostFile(dosPath, flags, fd) == 0 ? fd : -1;
}

void Shell::Echo(const std::string& rest) {
    if (TrimBlanks(rest).empty() && (rest.empty() || IsBlank(rest.front()))) {
        PrintLine(echo_ ? shelltext::EchoIsOn : shelltext::EchoIsOff);
        return;
    }
    const std::string text = rest.substr(1);
    if (IsBlank(rest.front())) {
        const std::string word = ToUpper(TrimBlanks(text));
        if (word == "ON" || word == "OFF") {
            echo_ = word == "ON";
            return;
        }
    }
    PrintLine(text);
}

void Shell::Remark(const std::string&) {}

void Shell::Goto(const std::string& rest) {
    if (!batch_) return;
    std::string target = TrimBlanks(rest);
    if (!target.empty() && target.front() == ':') target.erase(0, 1);
    const std::string key = LabelKey(target);
    std::uint64_t offset = 0;
    std::string line;
    while (!key.empty() && ReadBatchLine(batch_->hostPath, offset, line) == BatchRead::Line) {
        const std::string text = TrimLeadingBlanks(line);
        if (!text.empty() && text.front() == ':' &&
            LabelKey(std::string_view(text).substr(1)) == key) {
            batch_->offset = offset;
            return;
        }
    }
    PrintLine(shelltext::LabelNotFound);
    batch_.reset();
}

void Shell::ClearScreen(const std::string&) {
    if (::isatty(setup_.output)) Print(shelltext::ClearTerminal);
}

void Shell::Pause(const std::string&) {
    WaitForKey();
}

bool Shell::WaitForKey() {
    Print(shelltext::PressAnyKey);
    if (ReadOneKey(setup_.input) == ControlCKey) {
        PrintLine(shelltext::ControlC);
        AskTerminate();
        return false;
    }
    PrintLine("");
    return true;
}

void Shell::AskTerminate() {
    if (!batch_) return;
    Print(shelltext::TerminateBatch);
    for (;;) {
        const int key = ReadOneKey(setup_.input);
        const int answer = key == EndOfInput || key == ControlCKey ? 'Y' : std::toupper(key);
        if (answer == 'Y' || answer == 'N') {
            PrintLine(std::string(" ") + static_cast<char>(answer));
            if (answer == 'Y') batch_.reset();
            return;
        }
    }
}

void Shell::SelectDrive(char letter) {
    const int drive = letter - 'A';
    if (!dos_.FreeSpace(drive + 1)) {
        PrintLine(shelltext::InvalidDrive);
        return;
    }
    dos_.SelectDrive(drive);
    if (dos_.CurrentDrive() != drive) PrintLine(shelltext::InvalidDrive);
}

void Shell::ChangeDirectory(const std::string& rest) {
    const std::string path = TrimBlanks(rest);
    const bool driveOnly = path.size() == 2 && IsLetter(path[0]) && path[1] == ':';
    if (path.empty() || driveOnly) {
        const char letter =
            driveOnly ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))
                      : static_cast<char>('A' + dos_.CurrentDrive());
        const int drive = letter - 'A' + 1;
        if (!dos_.FreeSpace(drive)) {
            PrintLine(shelltext::InvalidDrive);
            return;
        }
        PrintLine(std::string(1, letter) + ":\\" + dos_.CurrentDirectory(drive));
        return;
    }
    if (dos_.ChangeDirectory(path) != 0) PrintLine(shelltext::InvalidDirectory);
}

void Shell::Type(const std::string& rest) {
    const auto words = SplitBlanks(rest);
    if (words.empty()) {
        PrintLine(shelltext::ParameterMissing);
        return;
    }
    int number = 0;
    const int code = dos_.Open(words.front(), AccessMode::Read, number);
    if (code != 0) {
        PrintLine(code == doscode::AccessDenied ? shelltext::AccessDenied
                                                : shelltext::FileNotFound);
        return;
    }
    const DosHandle handle(dos_, number);
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        std::size_t done = 0;
        if (dos_.Read(handle.get(), buffer.data(), buffer.size(), done) != 0 || done == 0) return;
        const std::string_view text(buffer.data(), done);
        const auto mark = text.find('\x1a');  // the end of a text file, as DOS wrote it
        Print(text.substr(0, mark));
        if (mark != std::string_view::npos) return;
    }
}

void Shell::Exit(const std::string&) {
    exit_ = true;
    batch_.reset();
}

void Shell::SecondInterpreter(const std::string& line) {
    AfterChild(RunChild({setup_.shellProgram, "/c", line},
                        ChildPlace{setup_.input, setup_.output, CurrentHostDirectory()}));
}

void Shell::RunProgram(const std::string& line, const std::string& plain,
                       const Redirection& redirection) {
    const auto words = SplitBlanks(plain);
    if (words.empty()) return;
    const bool menu = EqualsIgnoreCase(words.front(), shelltext::MenuProgram);
    if (auto found = FindProgram(dos_, words.front(), setup_.programDirectory)) {
        if (found->batch) {
            StartBatch(found->hostPath);
            return;
        }
        std::vector<std::string> arguments{found->hostPath};
        arguments.insert(arguments.end(), words.begin() + 1, words.end());
        Redirected(redirection, [&] {
            AfterChild(RunChild(arguments,
                                ChildPlace{setup_.input, setup_.output, CurrentHostDirectory()}),
                       menu);
        });
        return;
    }
    const ChildPlace place{setup_.input, setup_.output, CurrentHostDirectory()};
    // A host command line; a word that the host shell does not know is reported as DOS did,
    // instead of with the shell's own message.
    const auto typedWords = SplitBlanks(line);
    if (IsPlainWord(typedWords.front()) && !HostShellFinds(typedWords.front(), place.directory)) {
        AfterChild(std::nullopt, menu);
        return;
    }
    AfterChild(RunChild({HostShell, "-c", line}, place), menu);
}

void Shell::StartBatch(const std::string& hostPath) {
    if (batch_) {
        batch_ = Batch{hostPath, 0};  // as on DOS, it replaces the running batch file
    } else {
        RunBatch(hostPath);
    }
}

void Shell::AfterChild(const std::optional<int>& status, bool menu) {
    if (!status) PrintLine(shelltext::BadCommand);
    const bool succeeded = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    if (menu && !succeeded) {
        batch_.reset();
    } else if (status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT && batch_) {
        PrintLine("");
        AskTerminate();
    }
}

std::optional<std::string> Shell::FindBatchFile(const std::string& dosPath) {
    try {
        std::uint8_t attribute = 0;
        std::string hostPath;
        if (dos_.GetAttributes(dosPath, attribute) == 0 && !(attribute & attr::Directory) &&
            dos_.HostPath(dosPath, hostPath) == 0)
            return hostPath;
    } catch (const DosError&) {
        // The current drive has no disk: there is no batch file to run.
    }
    return std::nullopt;
}

std::string Shell::CurrentHostDirectory() {
    std::string hostPath;
    const std::string dosPath = std::string(1, static_cast<char>('A' + dos_.CurrentDrive())) +
                                ":\\" + dos_.CurrentDirectory();
    return dos_.HostPath(dosPath, hostPath) == 0 ? hostPath : std::string();
}

std::string Shell::Prompt() const {
    return std::string(1, static_cast<char>('A' + dos_.CurrentDrive())) + ":\\" +
           dos_.CurrentDirectory() + ">";
}

void Shell::Print(std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(setup_.output, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;  // output gone: nothing more can be shown
        text.remove_prefix(static_cast<std::size_t>(count));
    }
}

void Shell::PrintLine(std::string_view text) {
    Print(text);
    Print("\n");
}

}  // namespace kelp
