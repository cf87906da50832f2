// The batch language as DOS batch files use it, each case run by `kelpshell FILE.BAT
// ARGS`: parameters and shift, set and %NAME%, call and return, each form of if, for
// over a fixture directory, pipes, and the error level of a program.
#include <map>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

// One batch file and the whole output it must give, compared exactly, error messages included,
// since RunCommand joins both output streams.
struct LanguageCase {
    std::string name;
    // The host shell reads this text first, so its quotes are gone when the interpreter gets it:
    // 'two,three;four' arrives as one argument, which the interpreter itself then splits at the
    // comma and the semicolon into three parameters.
    std::string arguments;  // after the batch file's name
    std::vector<std::string> lines;
    std::string expected;
};

class BatchLanguageTest : public ShellTest {
protected:
    // The base SetUp must come first, because it sets c_ and creates the drive directories that
    // these files go into.
    void SetUp() override {
        ShellTest::SetUp();
        fs::create_directories(c_ / "FILES");
        fs::create_directories(c_ / "SUB");
        WriteFile(c_ / "FILES" / "A.TXT", "alpha\n");
        WriteFile(c_ / "FILES" / "B.TXT", "beta\n");
        // The lower-case name must still match *.TXT, and a for shows it as the host spells it:
        // FILES\c.txt.
        WriteFile(c_ / "FILES" / "c.txt", "gamma\n");
        WriteFile(c_ / "FILES" / "D.DOC", "delta\n");
        // The expected file lists of the for case leave this name out, although it ends in .txt.
        WriteFile(c_ / "FILES" / ".hidden.txt", "hidden\n");
        fs::create_directory(c_ / "FILES" / "DIR.TXT");  // a directory is no file of a set
        WriteFile(c_ / "HERE.TXT", "here\n");
        WriteFile(c_ / "LIST.TXT", "pear\napple\nfig\n");
        WriteScript(c_ / "exit3", "exit 3");
        WriteScript(c_ / "exit0", "exit 0");
        // Shows the names under which a program receives variables: a new one arrives in capitals,
        // but setting KELP_MIXED changes the inherited kelp_mixed and keeps its spelling.
        WriteScript(c_ / "showenv", "echo \"greeting=$GREETING mixed=$kelp_mixed\"");
        WriteScript(c_ / "upper", "tr a-z A-Z");
        // It has no echo line of its own, so its quiet output shows that a called file takes over
        // the caller's echo state. Its shift moves only its own parameters: the caller's %1 is
        // still "a" afterwards.
        WriteFile(c_ / "SUB" / "INNER.BAT",
                  DosLines({"echo inner %1 %2", "shift", "echo inner shifted %1"}));
        WriteFile(c_ / "X1.BAT", DosLines({"@echo X1 ran"}));
        WriteFile(c_ / "X2.BAT", DosLines({"@echo X2 ran"}));
        // Turns echo on and does not turn it off again. The caller's next line, "echo end", must
        // still run without a prompt, so a call gives back the echo state on return.
        WriteFile(c_ / "INNER2.BAT",
                  DosLines({"@echo on", "goto done", "echo never", ":done", "echo inner2 %0 %1"}));
    }

    // Runs the built program as a child process, which finds the drives through the KELP_DRIVES
    // that SetUp exported. Each call overwrites T.BAT. The inherited variable kelp_mixed has a
    // lower-case name on purpose, for the cases about the spelling of names.
    std::string RunCase(const LanguageCase& c) {
        std::string text;
        for (const auto& line : c.lines) text += line + "\r\n";
        WriteFile(c_ / "T.BAT", text);
        return RunCommand(c_,
                          "env kelp_mixed=low '" KELP_BIN_DIR "/kelpshell' T.BAT " + c.arguments)
            .output;
    }
};

TEST_F(BatchLanguageTest, BatchFilesGiveTheOutputDosGives) {
    // Words such as "wrong 2" or "never" mark branches that must not run; their number tells which
    // one did. An errorlevel test means "at least": after exit3, levels 3 and 2 hold and 4 does
    // not, and built-in commands leave the level alone. A syntax error ends only its line. A
    // directory exists for "if exist" only through its NUL name, so SUB\NUL is found and SUB is
    // not.
    const std::vector<LanguageCase> cases{
        {"parameters and shift",
         "one 'two,three;four'",
         {"@echo off", "%7", "  %8 %9", "echo %0 [%1] [%2] [%3] [%4] [%5]", "shift",
          "echo %0 [%1] [%9]", "shift", "shift", "shift", "echo [%0] [%1]",
          "echo 100%% sure, %1%2 %d %x"},
         "T.BAT [one] [two] [three] [four] []\none [two] []\n[four] []\n100% sure,  %d %x\n"},
        {"set and variables",
         "",
         {"@echo off", "set Greeting=hello world", "echo [%GREETING%] [%greeting%] [%NOSUCH%]",
          "showenv", "set greeting=", "echo [%Greeting%]", "set KELP_MIXED=new",
          "echo [%kelp_mixed%] [%KELP_MIXED%]", "showenv", "set NOEQUALS"},
         "[hello world] [hello world] []\ngreeting=hello world mixed=low\n[]\n[new] [new]\n"
         "greeting= mixed=new\nSyntax error\n"},
        {"call and return",
         "a",
         {"@echo off", "echo start %1", "call SUB\\INNER.BAT x y", "echo back %1", "call inner2 z",
          "echo end"},
         "start a\ninner x y\ninner shifted y\nback a\n\nC:\\>goto done\n"
         "\nC:\\>echo inner2 inner2 z\ninner2 inner2 z\nend\n"},
        {"if",
         "abc",
         {"@echo off", "if exist HERE.TXT echo exist", "if exist NOPE.TXT echo wrong 1",
          "if not exist NOPE.TXT echo not exist", "if exist FILES\\*.DOC echo wildcard",
          "if exist FILES\\*.XYZ echo wrong 2", "if exist SUB\\NUL echo directory",
          "if exist NOSUCH\\NUL echo wrong 3", "if exist SUB echo wrong 4",
          "if \"%1\"==\"abc\" echo equal", "if not \"%1\"==\"ABC\" echo case counts",
          "if %1==abc echo bare", "if \"%2\"==\"\" echo empty",
          "if not exist HERE.TXT echo wrong 5", "if exist HERE.TXT if \"%1\"==\"abc\" echo nested",
          "if errorlevel x echo wrong 6", "if \"%1\"=\"abc\" echo wrong 7", "if exist",
          "if exist HERE.TXT"},
         "exist\nnot exist\nwildcard\ndirectory\nequal\ncase counts\nbare\nempty\nnested\n"
         "Syntax error\nSyntax error\nSyntax error\nSyntax error\n"},
        {"error level",
         "",
         {"@echo off", "if errorlevel 1 echo wrong 1", "exit3", "if errorlevel 4 echo four",
          "if errorlevel 3 echo three", "if errorlevel 2 echo two",
          "if not errorlevel 3 echo wrong 2", "echo built-ins keep it",
          "if errorlevel 3 echo still", "exit0", "if not errorlevel 1 echo zero",
          "sh -c \"exit 5\"", "if errorlevel 5 echo five"},
         "three\ntwo\nbuilt-ins keep it\nstill\nzero\nfive\n"},
        {"for",
         "",
         {"@echo off", "for %%f in (FILES\\*.TXT) do echo file %%f",
          "for %%x in (one two,three) do echo word %%x", "cd FILES",
          "for %%f in (*.txt *.doc) do type %%f", "for %%f in (*.none) do echo wrong",
          "for %%f in (A.TXT) do for %%g in (B.TXT) do echo nested",
          "for %%f in A.TXT do echo wrong", "echo on", "for %%v in (1 2) do echo %%v"},
         "file FILES\\A.TXT\nfile FILES\\B.TXT\nfile FILES\\c.txt\nword one\nword two\n"
         "word three\nalpha\nbeta\ngamma\ndelta\nFOR cannot be nested\nSyntax error\n"
         "\nC:\\FILES>for %v in (1 2) do echo %v\n\nC:\\FILES>echo 1\n1\n\nC:\\FILES>echo 2\n2\n"},
        {"command /c: its drive and directories become the caller's, its variables not",
         "",
         {"@echo off", "command /c cd SUB", "cd", "command /c D:", "cd",
          "command /c C:", "command /c cd ..", "cd", "command /c set INNER=x", "echo [%INNER%]"},
         "C:\\SUB\nD:\\\nC:\\\n[]\n"},
        {"for chains to the first batch file of its set",
         "",
         {"@echo off", "for %%f in (X1.BAT X2.BAT) do %%f", "echo never"},
         "X1 ran\n"},
        {"variables of any name, and percent signs of names that are not set",
         "",
         {"@echo off", "set MY-VAR=hyphen", "set A.B=dot", "set $X=dollar", "set N#1=hash",
          "set A B=blank", "echo [%MY-VAR%] [%A.B%] [%$X%] [%N#1%] [%A B%]",
          "echo [%NO-SUCH%] 50% [%UNSET%] date +%Y-%m-%d %"},
         "[hyphen] [dot] [dollar] [hash] [blank]\n[%NO-SUCH%] 50% [] date +%Y-%m-%d %\n"},
        {"if exist on a drive without a disk",
         "",
         {"@echo off", "if exist Q:\\A.TXT echo wrong 1", "if not exist Q:\\A.TXT echo not there",
          "if exist Q:\\SUB\\NUL echo wrong 2", "if not exist Q:\\SUB\\NUL echo no directory"},
         "not there\nno directory\n"},
        {"echo on: an empty line before each prompt",
         "",
         {"echo on", "echo hi", "rem quiet"},
         "\nC:\\>echo on\n\nC:\\>echo hi\nhi\n\nC:\\>rem quiet\n"},
        {"quotes around a redirection's file name",
         "",
         {"@echo off", "echo x > \"OUT.TXT\"", "echo y>>\"OUT.TXT\"", "type OUT.TXT",
          "sort < \"LIST.TXT\"", "upper <\"OUT.TXT\" > \"UP.TXT\"", "type UP.TXT"},
         "x\ny\napple\nfig\npear\nX\nY\n"},
        {"pipes",
         "",
         {"@echo off", "type LIST.TXT | sort", "echo hello | upper", "echo piped | tr i I",
          "upper < LIST.TXT | sort | head -1", "echo one | echo two",
          "dir FILES\\*.DOC | cut -c1-12", "type LIST.TXT | sort > SORTED.TXT", "type SORTED.TXT",
          "nosuchprogram | echo after"},
         "apple\nfig\npear\nHELLO \npIped \nAPPLE\ntwo\n Volume in d\n Directory o\n\n"
         "D        DOC\n  1 File(s) \napple\nfig\npear\nBad command or file name\nafter\n"},
        {"DOS messages where the host shell had its own",
         "",
         {"@echo off", "\"quoted prog\" arg", "sort < nosuch", "if exist", "echo done"},
         "Bad command or file name\nFile not found\nSyntax error\ndone\n"},
    };
    // The cases share one drive, so a file that one of them writes, such as OUT.TXT, is still
    // there for those after it.
    for (const auto& c : cases) EXPECT_EQ(RunCase(c), c.expected) << c.name;
}

TEST_F(BatchLanguageTest, SetAloneListsTheEnvironmentAndForRunsAtThePrompt) {
    // The name and the expected output stay empty, as RunCase uses neither.
    const std::string listing = RunCase({"", "", {"@echo off", "set KELPVALUE=x y", "set"}, ""});
    // The line break in front makes sure that the name starts a line of the listing.
    EXPECT_NE(listing.find("\nKELPVALUE=x y\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("kelp_mixed=low\n"), std::string::npos) << listing;
    // On a command line the variable has a single percent sign, where a batch file needs two. The
    // single quotes keep the host shell from reading the parentheses and the star.
    EXPECT_EQ(
        RunCommand(c_, "'" KELP_BIN_DIR "/kelpshell' /c 'for %v in (FILES\\*.DOC) do echo %v'")
            .output,
        "FILES\\D.DOC\n");
}

TEST_F(BatchLanguageTest, AFileNameFromAForSetIsOneWordOfAHostCommand) {
    fs::create_directory(c_ / "ODD");
    // Left unquoted in a host command line, the first and last names would run id, a&b would
    // become two commands and it's would open a quote.
    for (const auto* name : {"$(id)", "a&b", "it's", "`id`"}) WriteFile(c_ / "ODD" / name, "");
    // The host's printf repeats its format for each further argument, so a name split into two
    // words would show as two pairs of angle brackets. The order is that of the bytes: $ comes
    // before the backquote, and that before the letters.
    const std::string shown = "<ODD/$(id)>\n<ODD/`id`>\n<ODD/a&b>\n<ODD/it's>\n";
    // Straight, behind an if or a call, in a second interpreter and in a pipe.
    for (const std::string command :
         {"printf \"<%%s>\\n\" %%f", "if exist %%f printf \"<%%s>\\n\" %%f",
          "call printf \"<%%s>\\n\" %%f", "command /c printf \"<%%s>\\n\" %%f",
          "printf \"<%%s>\\n\" %%f | cat"})
        EXPECT_EQ(RunCase({"", "", {"@echo off", "for %%f in (ODD\\*) do " + command}, ""}), shown)
            << command;
    EXPECT_FALSE(fs::exists(c_ / "b"));
}

// A DOS command gets a for value as the DOS name it is, in this interpreter or a second
// one; a host command line gets the host's name of the file, one word however it reads.
TEST_F(BatchLanguageTest, ForGivesDosCommandsTheDosNameAndHostCommandsTheHostName) {
    fs::create_directory(c_ / "ODD");
    WriteFile(c_ / "ODD" / "IT'S.TXT", "its\n");
    WriteFile(c_ / "ODD" / "A&B.TXT", "and\n");
    // The blank and the nine characters before the dot do not fit a DOS name, so DOS commands see
    // an alias of this file, while ls and cat must get the real name as one word.
    WriteFile(c_ / "ODD" / "my report.txt", "report\n");
    // The path of the set decides the form of the host name: a plain pattern, or ..\ODD, which
    // leads back to the current directory, gives the bare name, and C:\ODD gives the full host
    // path.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"for %%f in (IT*.TXT A*.TXT) do command /c type %%f", "its\nand\n"},
        {"for %%f in (IT*.TXT A*.TXT) do type %%f", "its\nand\n"},
        {"for %%f in (MY*.TXT) do cat %%f", "report\n"},
        {"for %%f in (MY*.TXT) do ls %%f", "my report.txt\n"},
        {"for %%f in (MY*.TXT) do command /c ls %%f", "my report.txt\n"},
        {"for %%f in (MY*.TXT) do type %%f", "report\n"},
        {"for %%f in (..\\ODD\\IT*.TXT) do ls %%f", "IT'S.TXT\n"},
        {"for %%f in (C:\\ODD\\IT*.TXT) do ls %%f", c_.string() + "/ODD/IT'S.TXT\n"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(RunCase({"", "", {"@echo off", "cd ODD", line}, ""}), expected) << line;
    const std::string alias =
        RunCase({"", "", {"@echo off", "cd ODD", "for %%f in (MY*.TXT) do echo %%f"}, ""});
    // Only the start of the alias, taken from "my report" without its blank, and its tilde are
    // checked, not the digits or letters that follow.
    EXPECT_TRUE(alias.rfind("MYRE", 0) == 0 && alias.find('~') != std::string::npos) << alias;
}

// An alias is a plain word: a second interpreter that a for starts gets it as it is, so
// the classic "for %%f in (*.BAT) do command /c %%f" runs batch files with long names.
TEST_F(BatchLanguageTest, AnAliasFromAForSetReachesASecondInterpreterAsItIs) {
    fs::create_directory(c_ / "LONG");
    WriteFile(c_ / "LONG" / "long name.bat", DosLines({"@echo ran %0"}));
    const std::string output =
        RunCase({"", "", {"@echo off", "cd LONG", "for %%f in (*.BAT) do command /c %%f"}, ""});
    EXPECT_EQ(output.rfind("ran LONG~", 0), 0u) << output;
    // %0 shows the word as the second interpreter received it, so a quote put around the alias on
    // the way would appear here.
    EXPECT_EQ(output.find('\''), std::string::npos) << output;
}

TEST_F(BatchLanguageTest, CtrlCInACalledBatchFileEndsTheWholeJobOnY) {
    WriteFile(c_ / "SUB" / "STOP.BAT",
              DosLines({"echo in called", "kill -INT $$", "pause", "echo called goes on"}));
    const std::string question = "Terminate batch job (Y/N)?";
    WriteFile(c_ / "T.BAT", DosLines({"@echo off", "call SUB\\STOP.BAT", "echo caller goes on"}));
    // Y ends the caller as well: neither "called goes on" nor "caller goes on" may appear.
    EXPECT_EQ(RunShell({(c_ / "T.BAT").string()}, "y"), "in called\n\n" + question + " Y\n");
    // N goes on to the pause, where the byte 3 read from the pipe counts as Ctrl-C: it shows as ^C
    // and asks the question again.
    EXPECT_EQ(
        RunShell({(c_ / "T.BAT").string()}, "n\x03y"),
        "in called\n\n" + question + " N\nPress any key to continue . . .^C\n" + question + " Y\n");
    // Here k simply answers the pause, and both files run to their end.
    EXPECT_EQ(RunShell({(c_ / "T.BAT").string()}, "nk"), "in called\n\n" + question +
                                                             " N\nPress any key to continue . . .\n"
                                                             "called goes on\ncaller goes on\n");
}

TEST_F(BatchLanguageTest, ABatchFileThatCallsItselfEndsWithAMessage) {
    WriteFile(c_ / "T.BAT", DosLines({"@echo off", "call T.BAT", "echo never"}));
    // The message appears once and "never" not at all, so the limit ends the whole chain of
    // callers and not just the innermost call. The interpreter runs inside the test process here,
    // which endless calls would take down with it.
    EXPECT_EQ(RunShell({(c_ / "T.BAT").string()}), "Batch files call each other too deeply\n");
}

}  // namespace
}  // namespace kelp
