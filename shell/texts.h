#pragma once
// The interpreter's own texts, as its users have always seen them.
#include <string_view>

namespace kelp::shelltext {

constexpr std::string_view PressAnyKey = "Press any key to continue . . .";
constexpr std::string_view TerminateBatch = "Terminate batch job (Y/N)?";
constexpr std::string_view InvalidDrive = "Invalid drive specification";
constexpr std::string_view InvalidDirectory = "Invalid directory";
constexpr std::string_view LabelNotFound = "Label not found";
constexpr std::string_view FileNotFound = "File not found";
constexpr std::string_view AccessDenied = "Access denied";
constexpr std::string_view FileCreationError = "File creation error";
constexpr std::string_view BadCommand = "Bad command or file name";
constexpr std::string_view BatchFileMissing = "Batch file missing";
constexpr std::string_view ParameterMissing = "Required parameter missing";
constexpr std::string_view SyntaxError = "Syntax error";
constexpr std::string_view ForNested = "FOR cannot be nested";
constexpr std::string_view LineTooLong = "Batch line too long";
constexpr std::string_view TooManyCalls = "Batch files call each other too deeply";
constexpr std::string_view EchoIsOn = "ECHO is on";
constexpr std::string_view EchoIsOff = "ECHO is off";
constexpr std::string_view VolumeInDrive = " Volume in drive ";
constexpr std::string_view HasNoLabel = " has no label";
constexpr std::string_view DirectoryOf = " Directory of ";
constexpr std::string_view FilesCount = " File(s)  ";
constexpr std::string_view BytesFree = " bytes free";
constexpr std::string_view DirMark = "<DIR>";
constexpr std::string_view ControlC = "^C";
constexpr std::string_view DriveNotReady = "Drive not ready";
constexpr std::string_view DataError = "Data error";
constexpr std::string_view GeneralFailure = "General failure";
// Clears a terminal and homes its cursor.
constexpr std::string_view ClearTerminal = "\x1b[2J\x1b[H";

// What the interpreter starts when a directory has no pick.bat yet.
constexpr std::string_view MenuProgram = "kelpmenu";
constexpr std::string_view LoopBatch = "PICK.BAT";
// A second loop in the directory of a running one.
constexpr std::string_view LoopRuns =
    "kelpshell: a menu loop already runs in this directory; this one ends";

}  // namespace kelp::shelltext
