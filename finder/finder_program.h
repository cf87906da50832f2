#pragma once
// kelpfind, the file finder: the user picks a drive and types a file name (wildcards
// allowed); every plain directory of the drive is collected breadth-first from the root
// and then searched in that order, and each place where a matching file is found is shown
// one at a time. Esc in the input loop ends the program.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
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

    // Fills the listing table with the entries of exactly `attribute` (0 plain files, 16
    // directories) that match the pattern in element 0, and sets the entry count.
    void ListEntries(int attribute);
    // Appends the plain subdirectories of one directory of the list to the list.
    void ScanDirectory(std::size_t index);
    // Whether a directory is seen for the first time in this walk (a link loop is not).
    bool FirstVisit(const std::string& path);
    // Builds the directory list of the drive breadth-first; false when the user stopped it.
    bool Walk(const std::string& driveText);
    // Leaves the hits of one directory of the list in the listing table.
    void Match(std::size_t index, const std::string& fileName);
    void SearchAndShow(const std::string& driveText, const std::string& fileName);
    // Shows the hits of one directory; false when the user stopped the search.
    bool ShowHits(std::size_t index);
    void ClearWorkArea();

    // During a long search: shows how far it got (`total` 0 while walking) and reports
    // whether Esc was pressed.
    bool ProgressStopped(std::size_t done, std::size_t total);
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

    // Walk and match.
    std::vector<std::string> directories_;
    std::vector<std::string> listing_;
    std::size_t entryCount_ = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;  // device, inode

    // Long-search progress.
    SteadyClock::time_point searchStart_;
    SteadyClock::time_point lastProgress_;
    bool progressShown_ = false;
};

}  // namespace kelp
