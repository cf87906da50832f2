#pragma once
// kelpshell, the command interpreter that runs pick.bat: batch files read one line per
// opening, the built-in commands of the batch loop, and programs started in the
// foreground. Line-oriented: it writes to an output descriptor and reads keys from an
// input descriptor, which its programs get as their standard output and input.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "shell/redirection.h"

namespace kelp {

struct ShellSetup {
    int input = 0;                 // keys for pause and the Y/N question
    int output = 1;                // the interpreter's text
    std::string shellProgram;      // this interpreter's executable, which command /c starts
    std::string programDirectory;  // its directory, where kelpmenu and the others live
};

class Shell {
public:
    Shell(Dos& dos, ShellSetup setup);

    // The program for its command-line arguments (without the program name): none runs
    // pick.bat (starting kelpmenu first when there is none), a file name runs that batch
    // file, "/c LINE" runs one command line. Returns the exit status, always 0.
    int Run(const std::vector<std::string>& arguments);
    // Runs a batch file to its end, or until exit, a missing label or a Y to the
    // question "Terminate batch job (Y/N)?".
    void RunBatch(const std::string& hostPath);
    // Runs one command line outside any batch file (what /c does).
    void RunLine(const std::string& line);

private:
    struct Batch {
        std::string hostPath;
        std::uint64_t offset = 0;
    };
    using Command = void (Shell::*)(const std::string& rest);
    struct BuiltIn {
        std::string_view name;
        Command run;
    };
    static const std::vector<BuiltIn>& BuiltIns();

    void RunPickBatch();
    // One line: label, echo of the line, then the command; `fromBatch` lines echo.
    void Execute(std::string line, bool fromBatch);
    void Dispatch(const std::string& line);

    void Echo(const std::string& rest);
    void Remark(const std::string& rest);
    void Goto(const std::string& rest);
    void ClearScreen(const std::string& rest);
    void Pause(const std::string& rest);
    void ChangeDirectory(const std::string& rest);
    void Dir(const std::string& rest);
    void Type(const std::string& rest);
    void Exit(const std::string& rest);
    void SelectDrive(char letter);
    // command /c LINE: LINE in a second interpreter.
    void SecondInterpreter(const std::string& line);
    // `line` as typed goes to the host shell, which redirects for itself; a program found
    // by its DOS name runs from `plain`, the line without its redirections.
    void RunProgram(const std::string& line, const std::string& plain,
                    const Redirection& redirection);
    // Runs `command` with the interpreter's input and output moved to the redirection's
    // files; a file that cannot be opened is reported and the command does not run.
    void Redirected(const Redirection& redirection, const std::function<void()>& command);
    int OpenRedirection(const std::string& dosPath, bool output, bool append);
    void StartBatch(const std::string& hostPath);

    // Waits for a key after "Press any key to continue . . ."; false after Ctrl-C.
    bool WaitForKey();
    // After a child: a program ended by SIGINT may end the batch. A menu (`menu`) that
    // could not start or did not end its run ends it: pick.bat still holds the last
    // command, which the loop would otherwise run again and again.
    void AfterChild(const std::optional<int>& status, bool menu = false);
    // Asks "Terminate batch job (Y/N)?" and ends the batch on Y.
    void AskTerminate();
    std::optional<std::string> FindBatchFile(const std::string& dosPath);
    std::string CurrentHostDirectory();
    std::string Prompt() const;
    void Print(std::string_view text);
    void PrintLine(std::string_view text);

    Dos& dos_;
    ShellSetup setup_;
    std::optional<Batch> batch_;
    bool echo_ = true;
    bool exit_ = false;
};

}  // namespace kelp
