#pragma once
// kelpfind, the file finder: the user picks a drive and types a file name (wildcards
// allowed); every plain directory of the drive is searched breadth-first from the root,
// each read once, and each place where a matching file is found is shown one at a time.
// Esc in the input loop ends the program.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "console/console.h"
#include "finder/finder_input.h"
#include "finder/finder_layout.h"
#include "helpers/drive_list.h"
#include "helpers/list_window.h"
#include "platform/disk/dos_walk.h"
#include "platform/machine.h"

namespace kelp {

class KelpFind {
public:
    using SearchClock = std::function<std::chrono::steady_clock::time_point()>;

    // `progressAfter`: how long a search runs before the status line shows how far it got
    // and Esc can stop it. `searchClock` times the search (its key checks and progress).
    explicit KelpFind(Machine& machine,
                      std::chrono::milliseconds progressAfter = std::chrono::milliseconds(300),
                      SearchClock searchClock = std::chrono::steady_clock::now);

    // Runs the finder until the user presses Esc in the input loop.
    void Run();

private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The frame (frame.cpp).
    void DrawFinderScreen();
    void DrawTitleAndNotice();
    void ShowStatus(const std::string& status, int foreground);
    void ClearWorkArea();
    void ErrorTrap(int number);
    // Waits for a key, then drops the keys typed after it.
    std::string WaitAndDrain();

    // The drive list and the name field (name_entry.cpp).
    void DrawDriveList();
    void DrawDrive(int line, bool chosen);
    void DrawHighlight();
    // The input loop; returns when the user presses Esc.
    void InputLoop();
    void ScrollDriveList(ScrollDirection direction);
    void EditName(EntryAction action, const std::string& key);
    std::string FieldText();
    void WriteField(const std::string& field);
    // The field's name without trailing blanks, or empty when its form is refused.
    std::string CheckName();

    // The search and its hits (search.cpp). `drive`: 0 = A.
    void SearchAndShow(int drive, const std::string& fileName);
    // Shows the hits of the directory the walk is at, starting with `hit`, one key each;
    // false when the user stopped the search.
    bool ShowHits(DirectoryWalk& walk, DirEntry hit);
    // While the search runs: whether Esc was pressed; after a while also how far it got.
    bool SearchStopped(std::size_t directoriesSearched);
    void StartTiming();

    Machine& machine_;
    Console console_;
    std::chrono::milliseconds progressAfter_;
    SearchClock searchClock_;

    DriveList drives_;
    ListWindow driveWindow_{{.rows = findlayout::ListRows}};

    // Name field: the cursor's offset in it and the length of the text typed.
    int cursorOffset_ = 0;
    int textLength_ = 0;

    // Long-search progress.
    TimePoint searchStart_;
    TimePoint lastKeyCheck_;
    TimePoint lastProgress_;
    bool progressShown_ = false;
};

}  // namespace kelp
