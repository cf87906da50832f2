#pragma once
// kelpcopy, the file manager: a function box on the left and a list window on the right
// that shows the drives, the directories of the chosen drive and the plain files of the
// chosen directory in turn; the marked or highlighted files are then copied, moved,
// erased, renamed, displayed or printed, or a directory is made or removed. Esc in the
// first drive list leads to the exit screen, which ends the run.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "helpers/copy_one_file.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

namespace kelp {

// The functions of the function box, by number.
namespace fn {
constexpr int NameSort = 0;
constexpr int ExtensionSort = 1;
constexpr int DateSort = 2;
constexpr int Copy = 3;
constexpr int Move = 4;
constexpr int Erase = 5;
constexpr int Rename = 6;
constexpr int Display = 7;
constexpr int Print = 8;
constexpr int MakeDirectory = 9;
constexpr int RemoveDirectory = 10;
}  // namespace fn

// What the list window shows (the values are the listing attributes).
enum class ListKind { Files = 0, Directories = 16, Drives = 32 };

enum class SortKind { Name = 0, Extension = 1, Date = 2, None = 3 };

// Everything the file manager keeps for the whole run.
struct FileManagerState {
    int functionNumber = 0;
    int activePanel = 1;  // 0 the function box takes the keys, 1 the list window
    ListKind listKind = ListKind::Drives;
    int cursorLine = 0;   // highlighted line of the active area
    int oldLine = 0;      // line highlighted before the last key, redrawn normal next
    int listCursor = 0;   // the list window's highlighted line (kept while the box is active)
    int fileCursor = 0;   // the line the file list starts on
    int topIndex = 0;     // table index on the list window's first line
    std::string currentPath;  // "C:\", "C:\DOS\": always ends in a backslash
    std::string sourcePath;   // the directory whose marked files are copied, moved, erased
    bool destinationMode = false;  // the destination of a copy or move is being chosen
    bool backFlag = false;         // Esc ended the last selection
    int lastDrive = 0;             // index in the drive list of the drive last chosen
    SortKind sortKind = SortKind::None;
    bool mousePresent = false;
    int driveNumber = 0;  // 1-based drive number (1 = A) being worked on
    std::array<std::string, 2> listTitles;  // [0] "Select Function", [1] the list step

    // Drives.
    int highestDrive = 0;  // index of the last entry of driveNames (0-20)
    int singleFloppy = 0;  // 1: the list offers A, C, D ... (never B)
    std::vector<std::string> driveNames;

    // Directories: [0] the path line, [1..directoryCount] the subdirectories, 12 wide.
    std::vector<std::string> directoryTable;
    int directoryCount = 0;
    std::string leftDirectory;  // the directory last left by going up

    // Files: [0..fileMaxIndex] listing records; "No Files" alone when there are none.
    std::vector<std::string> fileTable;
    int fileMaxIndex = -1;
    std::vector<char> markTable;  // one flag per file table index; 1 = marked
    int markCount = 0;
    std::string freeSpaceText;  // what ShowFreeSpace last wrote, without " Bytes Free"

    // The current selection.
    int functionMaximum = 10;  // the largest function the box may reach
    int listColumn = 55;       // 40 for files, 55 for drives and directories
    int skipCount = 0;         // entries ReadListing drops at the front (., ..)
    bool armed = false;        // a left press on a list line: its release chooses
};

// The displayed form of a listing record: name in 8 columns, the extension in 4, then
// size, date and time. A record without a dot stays as it is.
std::string FormatFileLine(const std::string& record);

// Drops the last directory from `path` ("C:\DOS\UTIL\" -> "C:\DOS\") and puts its name
// into `leftDirectory`; false (and `leftDirectory` emptied) at a root.
bool GoUpOneLevel(std::string& path, std::string& leftDirectory);

// The date and time of a file as one ordered number (later is larger); its record name.
using FileStamp = std::function<std::uint64_t(const std::string& name)>;

// Sorts records 0..count-1 of the file table: by the whole record (name), by extension
// and then the record, or by `stamp` oldest first; equal keys keep their order.
void SortFileTable(std::vector<std::string>& table, int count, SortKind kind,
                   const FileStamp& stamp);

// Where a mouse position falls on the main screen for the current selection.
struct MouseHit {
    enum class Area { None, Function, List, Change, Exit };
    Area area = Area::None;
    int line = 0;  // the function number, or the list window's line
};
MouseHit MouseHitArea(const FileManagerState& state, int column, int row);

// The message that the error trap shows for an error number.
const std::string& ErrorMessage(int number);

class KelpCopy {
public:
    explicit KelpCopy(Machine& machine);
    // The whole program: returns when the exit screen has ended the run.
    void Run();

private:
    enum class Step { SourceDrive, Directory, Files, Operation, Exit };

    // Start-up, the flow and the one error trap (filemanager_program.cpp).
    void StartUp();
    // Runs the flow from the source drive list; true when the exit screen ended the run.
    bool RunFlow();
    Step RunOperation();
    void ErrorHandler(int number);

    // The frame and the exit screen (frame.cpp).
    void DrawFrame();
    void ExitScreen();

    // Drives and directories (drives.cpp, directory_list.cpp).
    void DetectDrives();
    void SelectDrive();
    void SelectDirectory();
    // Reads the subdirectories of `currentPath` into the directory table; their count.
    int ListSubdirectories();
    void DrawDirectoryList();
    void DrawTreeMark(int line);
    void GoUpOneLevel();
    void ShowFreeSpace(int drive);

    // The file list (file_list.cpp).
    // Fills `table` from the listing of the pattern in its element 0 (`listKind` gives
    // the attribute, `skipCount` the entries dropped); returns the max index.
    int ReadListing(std::vector<std::string>& table, std::size_t width);
    void SelectFiles();
    void ReadFileList();
    void SortFiles();
    void DrawFileList();

    // The selection loop (selection_loop.cpp).
    void SelectionLoop();
    std::string WaitSelectionKey();
    std::string MouseCheck();
    // Forgets the presses and releases the mouse driver has counted: clicks made where
    // the mouse is not polled (an operation, an error's message) choose nothing later.
    void DropClicks();
    // The mark of the highlighted file; null on the "No Files" line.
    char* HighlightedMark();
    void ToggleMark();
    void HighlightItem(const std::string& text, int line, int indent, int foreground,
                       int background);
    std::string ItemText(int line) const;
    int ListMaxIndex() const;
    int PathIndent() const;
    void RedrawList();
    void ScrollList(int function);

    // Screen writing shared by the steps (frame.cpp).
    void PutText(int row, int column, const std::string& text, int foreground, int background);
    void PrintAt(int row, int column, const std::string& text);
    void StatusText(int row, int column, const std::string& text);
    void ShowTitle(const std::string& title);
    void ClearListWindow();
    void ClearStatusRows(int first, int last);

    // ---- Operations -------------------------------------------------------------------
    // One file each: copy_move.cpp (functions 3, 4), erase_rename.cpp (5, 6),
    // directories.cpp (9, 10), show_file.cpp (7, 8). The flow calls them after the file
    // list (3-8) or straight after the directory step (9, 10), with the error trap around.
    // They may use: state_ (fileTable/fileMaxIndex, markTable/markCount, listCursor +
    // topIndex for the highlighted file, currentPath, sourcePath, functionNumber,
    // driveNumber, destinationMode, listTitles, directoryCount, leftDirectory), FileName,
    // HasFiles, SelectDrive, SelectDirectory, GoUpOneLevel, ShowFreeSpace, StatusText,
    // PutText, DrawFrame, console_, files_, machine_, and copyState_/copyBuffer_, which
    // the error trap cleans up after a copy or move.
    void CopyMarkedFiles();
    void CopyWithReport(const std::string& fileName);
    void Erase();
    void Rename();
    // Asks for a name on row 19 after `prompt`, at most `maximum` characters (12 a file
    // name, 8 a directory name); the default when the user entered nothing.
    std::string NameEntry(const std::string& prompt, const std::string& defaultName,
                          int maximum);
    // Where the flow goes on: the directory list, or the drive list when no directory was
    // made and the current one has no list of subdirectories to go back to.
    Step MakeDirectory();
    void RemoveDirectory();
    // Displays (function 7) or prints (function 8) the highlighted file.
    void ShowFile();

    // The name of file table entry `index`: its record up to the first blank.
    std::string FileName(int index) const;
    // Whether the file list holds files (not the "No Files" line).
    bool HasFiles() const { return state_.fileMaxIndex >= 0; }

    // ---- The operations' own helpers and state (copy_move.cpp, erase_rename.cpp) ------
    // Called before each block of a copy: shows "file k of n" and the share done on the
    // progress row once the operation has run half a second; false when Esc asks to stop.
    bool CopyProgressed(std::uint64_t done, std::uint64_t total);

    // The name field of NameEntry: a file name, a directory name (no extension).
    static constexpr int FileNameMaximum = 12;
    static constexpr int DirectoryNameMaximum = 8;

    struct CopyRun {
        int file = 0;   // the file being copied, 1-based
        int files = 0;  // how many are marked
        std::chrono::steady_clock::time_point started;
        bool shown = false;  // the progress row has been written
    };

    Machine& machine_;
    Console console_;
    DosFiles files_;
    FileManagerState state_;
    CopyState copyState_;
    std::string copyBuffer_;
    CopyRun copyRun_;
};

}  // namespace kelp
