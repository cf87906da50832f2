// The built-in commands of the batch loop, and the redirections that built-ins and
// programs share.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <optional>

#include "platform/dos_error.h"
#include "shell/interrupt.h"
#include "shell/key_input.h"
#include "shell/shell.h"
#include "shell/terminal_text.h"
#include "shell/texts.h"
#include "shell/words.h"

namespace kelp {

namespace {

constexpr std::size_t LabelLength = 8;  // labels compare on their first eight characters

// The label a label line names, or the one a goto asks for, as the two are compared.
std::string LabelKey(std::string_view text) {
    // LONGLABEL1 and longlabel2 both give LONGLABE and so name the same label. Text without a word
    // gives an empty key.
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
    // A copy would close the same handle a second time.
    DosHandle(const DosHandle&) = delete;
    DosHandle& operator=(const DosHandle&) = delete;
    int get() const { return handle_; }

private:
    Dos& dos_;
    int handle_;
};

}  // namespace

// Runs a command with setup_ pointing at the redirected descriptors. The input is opened first, so
// a missing input file leaves the output file neither created nor truncated.
void Shell::Redirected(const Redirection& redirection, const std::function<void()>& command) {
    const int input =
        redirection.input ? OpenRedirection(*redirection.input, false, false) : setup_.input;
    if (input < 0) {
        PrintLine(shelltext::FileNotFound);
        return;
    }
    const int output = redirection.output
                           ? OpenRedirection(*redirection.output, true, redirection.append)
                           : setup_.output;
    if (output < 0) {
        // Without a redirection this is the shell's own input, which must stay open.
        if (input != setup_.input) ::close(input);
        PrintLine(shelltext::FileCreationError);
        return;
    }
    const ShellSetup saved = setup_;
    setup_.input = input;
    setup_.output = output;
    // Puts the descriptors back even when the command throws. It closes just those that differ
    // from the saved ones, as these were opened here; `saved` is declared before it and so
    // outlives it.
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
    // Any DOS error code becomes -1, the one failure value that Redirected tests for.
    return dos_.OpenHostFile(dosPath, flags, fd) == 0 ? fd : -1;
}

void Shell::Echo(const std::string& rest) {
    // The text still starts with the character that followed the command name. Nothing, or blanks
    // alone, asks for the state, while "echo." has a dot there and goes on to print an empty line.
    if (TrimBlanks(rest).empty() && (rest.empty() || IsBlank(rest.front()))) {
        PrintLine(echo_ ? shelltext::EchoIsOn : shelltext::EchoIsOff);
        return;
    }
    const std::string text = rest.substr(1);
    // ON and OFF switch the echo only after a blank, so "echo.on" prints the word. Just one
    // separator is dropped, which keeps further blanks as indentation.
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
    if (batches_.empty()) return;
    std::string target = TrimBlanks(rest);
    if (!target.empty() && target.front() == ':') target.erase(0, 1);
    const std::string key = LabelKey(target);
    std::uint64_t offset = 0;
    std::string line;
    // The search starts at the top of the file, so a label before the goto is found too, and the
    // first of several equal ones wins. A line that is too long or a missing file ends the search
    // like the end of the file does.
    while (!key.empty() && ReadBatchLine(batches_.back().source, offset, line) == BatchRead::Line) {
        const std::string text = TrimLeadingBlanks(line);
        if (!text.empty() && text.front() == ':' &&
            LabelKey(std::string_view(text).substr(1)) == key) {
            // ReadBatchLine has already moved the offset past the label line, so the job goes on
            // with the line after it.
            batches_.back().offset = offset;
            return;
        }
    }
    PrintLine(shelltext::LabelNotFound);
    EndBatchJob();
}

void Shell::ClearScreen(const std::string&) {
    if (::isatty(setup_.output)) Write(shelltext::ClearTerminal);
}

void Shell::Pause(const std::string&) { WaitForKey(); }

// False means Ctrl-C was pressed, whatever the answer to the question that follows: after N the
// batch job goes on, but a paged listing still stops. The end of the input counts as a key, so
// pause does not hang on it.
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
    if (batches_.empty()) return;
    TakeInterrupt();  // the interpreter's own Ctrl-C asked this: it is no answer
    Print(shelltext::TerminateBatch);
    for (;;) {
        const int key = ReadOneKey(setup_.input);
        // The end of the input must count as an answer, since no further key would come and the
        // loop would never end. A second Ctrl-C also means yes.
        const int answer = key == EndOfInput || key == ControlCKey ? 'Y' : std::toupper(key);
        if (answer == 'Y' || answer == 'N') {
            PrintLine(std::string(" ") + static_cast<char>(answer));
            if (answer == 'Y') EndBatchJob();
            return;
        }
    }
}

void Shell::SelectDrive(char letter) {
    const int drive = letter - 'A';
    // FreeSpace counts drives from 1 and SelectDrive from 0: C gives 2 here and 3 there. The
    // letter must be upper case.
    if (!dos_.FreeSpace(drive + 1)) {
        PrintLine(shelltext::InvalidDrive);
        return;
    }
    dos_.SelectDrive(drive);
    // The selection is checked by asking for the current drive afterwards.
    if (dos_.CurrentDrive() != drive) PrintLine(shelltext::InvalidDrive);
}

void Shell::ChangeDirectory(const std::string& rest) {
    const std::string path = TrimBlanks(rest);
    // A bare "d:" shows that drive's directory and changes nothing, as does an empty path for the
    // current drive.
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
    std::optional<TerminalText> shown;
    // Only a terminal gets converted text; a file or pipe receives the bytes unchanged.
    if (::isatty(setup_.output)) shown.emplace(setup_.utf8);
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        std::size_t done = 0;
        // A read error and the end of the file both clear this, and the last pass then handles an
        // empty text.
        const bool more = dos_.Read(handle.get(), buffer.data(), buffer.size(), done) == 0 && done;
        const std::string_view text(buffer.data(), more ? done : 0);
        const auto mark = text.find('\x1a');  // the end of a text file, as DOS wrote it
        const std::string_view part = text.substr(0, mark);
        const bool written = Write(shown ? shown->Take(part) : std::string(part));
        // Every way out of the loop passes here, so that the converter can write what it still
        // holds. A waiting Ctrl-C is only looked at, not taken.
        if (!written || !more || mark != std::string_view::npos || InterruptPending()) {
            if (shown) Write(shown->Finish());
            return;
        }
    }
}

void Shell::Exit(const std::string&) {
    exit_ = true;
    EndBatchJob();
}

}  // namespace kelp
