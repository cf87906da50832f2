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
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "filemanager/filemanager_layout.h"
#include "helpers/copy_one_file.h"
#include "helpers/drive_list.h"
#include "helpers/list_window.h"
#include "helpers/scroll_direction.h"
#include "platform/disk/dos_files.h"
#include "platform/machine.h"

namespace kelp {

// The functions of the function box, in its order (function n on its line n).
enum class Function {
    NameSort,
    ExtensionSort,
    DateSort,
    Copy,
    Move,
    Erase,
    Rename,
    Display,
    Print,
    MakeDirectory,
    RemoveDirectory,
};

// Which area of the main screen takes the keys.
enum class Panel { Functions, List };

// What the list window shows (the values are the listing attributes).
enum class ListKind { Files = 0, Directories = 16, Drives = 32 };

enum class SortKind { Name = 0, Extension = 1, Date = 2, None = 3 };

// How the last selection ended: Enter (or a click that chooses), or Esc.
enum class Ending { Chosen, Back };

// The main screen's selection: the function box and the three lists of the list window,
// which of them takes the keys, and how the last selection ended.
struct Selection {
    Panel panel = Panel::List;
    ListKind listKind = ListKind::Drives;
    ListWindow functions{{copylayout::LastFunction + 1}};  // the highlight is the function
    ListWindow drives{{copylayout::PageLines}};
    ListWindow directories{{copylayout::PageLines}};
    ListWindow files{{copylayout::PageLines, false, true}};  // "No Files" when empty
    int listColumn = copylayout::DriveColumn;                // FileColumn for files
    bool armed = false;  // a left press on a list line: its release chooses
    Ending ending = Ending::Chosen;
    std::array<std::string, 2> titles;  // [0] "Select Function", [1] the list step

    Function CurrentFunction() const { return static_cast<Function>(functions.HighlightIndex()); }
    bool Back() const { return ending == Ending::Back; }
    ListWindow& List();
    const ListWindow& List() const;
};

// The drive step: the drives offered and the one chosen.
struct DriveStep {
    DriveList drives;
    std::vector<std::string> names;  // the drive list's lines, "   C:"
    int lastDrive = 0;               // the entry of the source drive last chosen
    int driveNumber = 0;             // 1-based drive number (1 = A) being worked on
};

// The directory step: [0] the path line, [1..count] the subdirectories, 12 wide.
struct DirectoryStep {
    std::vector<std::string> table;
    int count = 0;
    std::string leftDirectory;  // the directory last left by going up
};

// The file list: [0..maxIndex] listing records; "No Files" alone when there are none.
struct FileStep {
    std::vector<std::string> table;
    int maxIndex = -1;
    SortKind sortKind = SortKind::None;
    std::string freeSpaceText;  // what ShowFreeSpace last wrote, without " Bytes Free"
};

// The destination of a copy or move while it is chosen, and the source it copies from.
struct Destination {
    bool choosing = false;
    std::string sourcePath;  // the directory whose marked files are copied, moved, erased
};

struct SelectMeaning;
struct MouseHit;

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
struct ClickPlace {
    enum class Area { None, Function, List, Change, Exit };
    Area area = Area::None;
    int line = 0;  // the function number, or the list window's line
};
// `directories` is the directory table, whose names give the directory lines' widths.
ClickPlace ClickPlaceOf(const Selection& selection, bool choosingDestination,
                        const std::vector<std::string>& directories, int column, int row);

// The message that the error trap shows for an error number.
const std::string& ErrorMessage(int number);

class KelpCopy {
public:
    // The time a copy's progress and batches are measured by; tests step it themselves.
    using CopyClock = std::function<std::chrono::steady_clock::time_point()>;
    explicit KelpCopy(Machine& machine, CopyClock copyClock = std::chrono::steady_clock::now);
    // The whole program: returns when the exit screen has ended the run, or at once on
    // Ctrl-C.
    void Run();

private:
    enum class Step { SourceDrive, Directory, Files, Operation, Exit };

    // Start-up, the flow and the one error trap (filemanager_program.cpp).
    void StartUp();
    // Runs the flow from the source drive list; true when the exit screen ended the run.
    bool RunFlow();
    Step RunOperation();
    void ErrorHandler(int number);
    // The operation under way is given up: a copy's unfinished file goes, files close.
    void AbandonOperation();

    // The frame and the exit screen (frame.cpp).
    void DrawFrame();
    void ExitScreen();

    // Drives and directories (drives.cpp, directory_list.cpp).
    void SelectDrive();
    void SelectDirectory();
    // Reads the subdirectories of `currentPath_` into the directory table; their count.
    int ListSubdirectories();
    void DrawDirectoryList();
    void DrawTreeMark(int line);
    void GoUpOneLevel();
    void ShowFreeSpace(int drive);

    // The file list (file_list.cpp).
    // Fills `table` from the listing of the pattern in its element 0 with the attribute
    // of `kind`, dropping `skipped` entries (. and ..) of a directory list; the max index.
    int ReadListing(std::vector<std::string>& table, std::size_t width, ListKind kind, int skipped);
    void SelectFiles();
    void ReadFileList();
    void SortFiles();
    void DrawFileList();

    // The selection loop (selection_loop.cpp).
    void SelectionLoop();
    // The next input that acts on the main screen, with the pointer hidden after it and
    // the keys typed ahead of it dropped.
    SelectMeaning WaitSelection();
    // What a click means on the main screen as it stands; none: the wait goes on.
    std::optional<SelectMeaning> ClickMeaningOf(const MouseHit& hit) const;
    // Does what a key or click means; true when it ends the selection.
    bool Apply(const SelectMeaning& meaning);
    // Forgets the presses and releases the mouse driver has counted: clicks made where
    // the mouse is not polled (an operation, an error's message) choose nothing later.
    void DropClicks();
    // Toggles the highlighted file's mark and draws its arrow; nothing on "No Files".
    void ToggleMark();
    void HighlightItem(const std::string& text, int line, int indent, int foreground,
                       int background);
    std::string ItemText(int line) const;
    int PathIndent() const;
    void RedrawList();
    void ScrollList(ScrollDirection direction);

    // Screen writing shared by the steps (frame.cpp).
    // Writes straight into the screen memory in the colours given: the cursor stays where
    // the text starts, and a long text runs on into the next row without scrolling.
    void PokeText(int row, int column, const std::string& text, int foreground, int background);
    void StatusText(int row, int column, const std::string& text);
    void ShowTitle(const std::string& title);
    void ClearListWindow();
    void ClearStatusRows(int first, int last);

    // ---- Operations -------------------------------------------------------------------
    // One file each: copy_move.cpp (functions 3, 4), erase_rename.cpp (5, 6),
    // directories.cpp (9, 10), show_file.cpp (7, 8). The flow calls them after the file
    // list (3-8) or straight after the directory step (9, 10), with the error trap around.
    // They may use: the steps' state (the file table and its window's marks and highlight,
    // currentPath_, the destination, the function, the drive, the directory step),
    // FileName, HasFiles, SelectDrive, SelectDirectory, GoUpOneLevel, ShowFreeSpace,
    // StatusText, PokeText, DrawFrame, console_, files_, machine_, and
    // copyState_/copyBuffer_, which the error trap cleans up after a copy or move.
    void CopyMarkedFiles();
    void CopyWithReport(const std::string& fileName);
    void Erase();
    void Rename();
    // Asks for a name on row 19 after `prompt`, at most `maximum` characters (12 a file
    // name, 8 a directory name); the default when the user entered nothing.
    std::string NameEntry(const std::string& prompt, const std::string& defaultName, int maximum);
    // Where the flow goes on: the directory list, or the drive list when no directory was
    // made and the current one has no list of subdirectories to go back to.
    Step MakeDirectory();
    void RemoveDirectory();
    // Displays (function 7) or prints (function 8) the highlighted file.
    void ShowFile();

    // The name of file table entry `index`: its record up to the first blank.
    std::string FileName(int index) const;
    // Whether the file list holds files (not the "No Files" line).
    bool HasFiles() const { return fileStep_.maxIndex >= 0; }

    // ---- The operations' own helpers and state (copy_move.cpp, erase_rename.cpp) ------
    // Called before each block of a copy: shows "file k of n" and the share done on the
    // progress row once the operation has run half a second; false when Esc asks to stop.
    bool CopyProgressed(std::uint64_t done, std::uint64_t total);
    // Puts the copies of the batch in place with one flush, then deletes the sources of
    // those moved by copying; raises the error of a copy that could not be placed.
    void PlaceBatch();

    // The name field of NameEntry: a file name, a directory name (no extension).
    static constexpr int FileNameMaximum = 12;
    static constexpr int DirectoryNameMaximum = 8;

    struct CopyRun {
        int file = 0;   // the file being copied, 1-based
        int files = 0;  // how many are marked
        std::chrono::steady_clock::time_point started;
        bool shown = false;                                  // the progress row has been written
        std::chrono::steady_clock::time_point shownAt;       // last written
        std::chrono::steady_clock::time_point batchStarted;  // of the copies waiting
        std::vector<std::string> movedSources;  // to delete once their copies are placed
    };

    Machine& machine_;
    Console console_;
    DosFiles files_;
    CopyClock copyClock_;
    bool mousePresent_ = false;
    std::string currentPath_;  // "C:\", "C:\DOS\": always ends in a backslash
    Selection selection_;
    DriveStep driveStep_;
    DirectoryStep directoryStep_;
    FileStep fileStep_;
    Destination destination_;
    CopyState copyState_;
    std::string copyBuffer_;
    CopyRun copyRun_;
};

}  // namespace kelp
