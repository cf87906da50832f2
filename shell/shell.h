#pragma once
// kelpshell, the command interpreter that runs pick.bat: batch files read one line per
// opening, the batch language of DOS (parameters, variables, call, if, for, pipes), the
// built-in commands of the batch loop, and programs started in the foreground.
// Line-oriented: it writes to an output descriptor and reads keys from an input
// descriptor, which its programs get as their standard output and input.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/disk/dos.h"
#include "platform/dos_error.h"
#include "shell/batch_file.h"
#include "shell/programs.h"
#include "shell/redirection.h"

namespace kelp {

struct ShellSetup {
    int input = 0;                 // keys for pause and the Y/N question
    int output = 1;                // the interpreter's text
    std::string shellProgram;      // this interpreter's executable, which command /c starts
    std::string programDirectory;  // its directory, where kelpmenu and the others live
    bool utf8 = false;             // a terminal as output shows UTF-8
    int errors = 2;                // why it refuses to start
};

class Shell {
public:
    Shell(Dos& dos, ShellSetup setup);

    // The program for its command-line arguments (without the program name): none runs
    // pick.bat (starting kelpmenu first when there is none), "FILE.BAT ARGS" runs that
    // batch file with its parameters, "/c LINE" runs one command line. Returns the exit
    // status: 0, or 1 when another loop holds the directory's pick.bat.
    int Run(const std::vector<std::string>& arguments);
    // Runs one command line outside any batch file (what /c does).
    void RunLine(const std::string& line);

private:
    struct Batch {
        BatchSource source;
        std::uint64_t offset = 0;
        std::vector<std::string> parameters;  // %0 first, as shift has left them
        std::uint64_t entry = 0;              // which entry into a batch file this is
    };
    using Command = void (Shell::*)(const std::string& rest);
    struct BuiltIn {
        std::string_view name;
        Command run;
    };
    static const std::vector<BuiltIn>& BuiltIns();

    // One command of a line, its redirections taken off, and what runs it.
    struct Parsed {
        enum class Kind { Empty, Drive, BuiltIn, SecondInterpreter, Program, Batch, Host };
        Kind kind = Kind::Empty;
        Redirection redirection;
        std::string plain;  // the command without its redirections
        Command builtIn = nullptr;
        std::string rest;  // a built-in's text after its name; command /c's line
        std::optional<ProgramFile> program;
        std::vector<std::string> arguments;  // a program's words after its name
        bool menu = false;                   // the program is kelpmenu
    };
    Parsed Parse(const std::string& text);

    // The loop's hold on its directory, and with it on its pick.bat; false when another
    // loop holds it.
    bool HoldLoopDirectory();
    void RunPickBatch();
    // Runs batch files while more than `depth` of them are open.
    void RunBatches(std::size_t depth);
    // Starts a batch file: called (it comes back to the next line), or in place of the
    // running one.
    void EnterBatch(Batch batch, bool called);
    void EndBatchJob();
    // One line: label, expansion and echo of a batch line, then the command.
    void Execute(std::string line, bool fromBatch);
    void Dispatch(const std::string& line);
    // The message of a disk fault that ended a command ("Drive not ready" ...).
    void ReportCriticalError(const DosError& error);
    // Runs one parsed command; a batch file returns to the one that called it when `called`.
    void RunParsed(const Parsed& command, bool called = false);
    void RunPipeline(const std::vector<std::string>& commands);
    // The program a pipeline starts for a command; empty when it starts none.
    std::vector<std::string> PipelineProgram(const Parsed& command);

    void Echo(const std::string& rest);
    void Remark(const std::string& rest);
    void Goto(const std::string& rest);
    void ClearScreen(const std::string& rest);
    void Pause(const std::string& rest);
    void ChangeDirectory(const std::string& rest);
    void Dir(const std::string& rest);
    void Type(const std::string& rest);
    void Exit(const std::string& rest);
    void Set(const std::string& rest);
    void Shift(const std::string& rest);
    void Call(const std::string& rest);
    void If(const std::string& rest);
    void For(const std::string& rest);
    void SelectDrive(char letter);
    // Whether a file (or DIR\NUL a directory) exists; false on a drive without a disk.
    bool Exists(const std::string& dosPath);
    bool FileExists(const std::string& dosPath);
    // A value of a for set: a word of it, or the DOS name of a file that a word with
    // wildcards matches, and the host's name for it (the word itself for a word).
    struct ForValue {
        std::string dos;
        std::string host;
    };
    std::vector<ForValue> ForValues(const std::string& set);
    // The host path of a DOS path: relative to the current directory when the DOS path is.
    std::string HostNameOf(const std::string& dosPath);
    // A line for the host shell with the value of the running for loop as its host name,
    // quoted, so that a file's name is one word of it, whatever the name holds.
    std::string ForHostShell(const std::string& line) const;
    // command /c LINE: LINE in a second interpreter, which is given the running for loop's
    // value and whose final drive and directories become this one's.
    void SecondInterpreter(const std::string& line);
    // In a second interpreter: the caller's descriptor for the final drive and
    // directories (-1 when there is none), and the for value it was given; then the drive
    // and directories written into that descriptor at the end.
    int TakeCallerPlace();
    void GiveCallerPlace(int place);
    // In the caller: the drive and directories the second interpreter left.
    void TakeSecondPlace(int place);
    // A host command line through the host shell; a first word that the host shell does
    // not know gives the DOS message instead of the shell's own. A `simple` line is one
    // command of the line, without the host shell's own syntax.
    void RunHost(const std::string& line, bool menu, bool simple);
    // Runs `command` with the interpreter's input and output moved to the redirection's
    // files; a file that cannot be opened is reported and the command does not run.
    void Redirected(const Redirection& redirection, const std::function<void()>& command);
    int OpenRedirection(const std::string& dosPath, bool output, bool append);

    // Waits for a key after "Press any key to continue . . ."; false after Ctrl-C.
    bool WaitForKey();
    // After a child: its status is the error level; a program ended by SIGINT may end
    // the batch. A menu (`menu`) that could not start or did not end its run ends it:
    // pick.bat still holds the last command, which the loop would otherwise run again.
    void AfterChild(const std::optional<int>& status, bool menu = false);
    // Asks "Terminate batch job (Y/N)?" and ends the batch job on Y.
    void AskTerminate();
    // After a line during which Ctrl-C came to the interpreter itself: a batch job is
    // asked whether to end; a single command line ends as Ctrl-C ends a program.
    void Interrupted();
    std::optional<BatchSource> FindBatchFile(const std::string& dosPath);
    // The root of the drive that holds a host path, or "/" when no drive holds it.
    std::string HostRootOf(const std::string& hostPath);
    std::string Prompt() const;
    // A batch line as echo on shows it: after an empty line and the prompt.
    void EchoLine(const std::string& line);
    // Text for the output: on a terminal with control bytes as glyphs.
    void Print(std::string_view text);
    void PrintLine(std::string_view text);
    // Bytes for the output as they are; false when the output is gone (a pipe's reader
    // that ended).
    bool Write(std::string_view bytes);

    Dos& dos_;
    ShellSetup setup_;
    UniqueFd loopLock_;           // the loop's directory, locked
    std::vector<Batch> batches_;  // the batch files called, the running one last
    bool echo_ = true;
    bool lineShown_ = false;  // the running batch line was echoed
    bool exit_ = false;
    bool menuFailed_ = false;    // the last menu run could not start or failed
    int errorLevel_ = 0;         // the exit status of the last program
    std::uint64_t entries_ = 0;  // batch files entered so far
    ForValue forValue_;          // what a for loop has put into the command it runs now
};

}  // namespace kelp
