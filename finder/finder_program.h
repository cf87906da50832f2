#pragma once
// kelpfind, the file finder: the user picks a drive and types a file name (wildcards
// allowed); every plain directory of the drive is searched breadth-first from the root,
// each read once, and each place where a matching file is found is shown one at a time.
// Esc in the input loop ends the program.
#include <chrono>
#include <cstddef>
#include <string>

#include "console/console.h"
#include "platform/dos_walk.h"
#include "platform/machine.h"

namespace kelp {

class KelpFind {
public:
    // `progressAfter`: how long a search runs before the status line shows how far it got
    // and Esc can stop it.
    explicit KelpFind(Machine& machine,
                      std::chrono::milliseconds progressAfter = std::chrono::milliseconds(300));

    // Runs the finder until the user presses Esc in the input loop.
    void Run();

private:
    using SteadyClock = std::chrono::steady_clock;

    void DetectDrives();
    void DrawFinderScreen();
    void DrawTitleAndNotice();
    void PutText(int row, int column, const std::string& text);
    void DrawDriveList();
    std::string DriveText(int index) const;
    void DrawDrive(int row, bool chosen);
    // The input loop; returns when the user presses Esc.
    void InputLoop();
    void MoveDriveChoice(bool up);
    void ScrollDriveList(int function);
    void EditName(const std::string& key);
    std::string FieldText();
    void WriteField(const std::string& field);
    // The field's name without trailing blanks, or empty when its form is refused.
    std::string CheckName();

    void SearchAndShow(const std::string& driveText, const std::string& fileName);
    // Shows the hits of the directory the walk is at, starting with `hit`, one key each;
    // false when the user stopped the search.
    bool ShowHits(DirectoryWalk& walk, DirEntry hit);
    void ClearWorkArea();

    // While the search runs: whether Esc was pressed; after a while also how far it got.
    bool SearchStopped(std::size_t directoriesSearched);
    void StartTiming();
    void ShowStatus(const std::string& status, int foreground);
    void WaitAndDrain(std::string& key);
    void ErrorTrap(int number);

    Machine& machine_;
    Console console_;
    std::chrono::milliseconds progressAfter_;

    // Drives.
    int highestDrive_ = 0;
    int singleFloppy_ = 0;
    int listTop_ = 0;
    int chosenRow_ = 0;
    int previousRow_ = 0;

    // Name field.
    int cursorOffset_ = 0;
    int textLength_ = 0;

    // Long-search progress.
    SteadyClock::time_point searchStart_;
    SteadyClock::time_point lastKeyCheck_;
    SteadyClock::time_point lastProgress_;
    bool progressShown_ = false;
};

}  // namespace kelp
