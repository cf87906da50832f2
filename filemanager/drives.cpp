// The drives the file manager offers, the drive list and the free-space status row.
#include <algorithm>

#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/disk_free_text.h"

namespace kelp {

namespace layout = copylayout;

void KelpCopy::DetectDrives() {
    Dos& dos = machine_.dos;
    const int current = dos.CurrentDrive();
    state_.singleFloppy = dos.FloppyCount() <= 1 ? 1 : 0;
    // Probe downwards from two past the number of logical drives (1 = A:) to the highest
    // drive that answers; A: is the last one asked.
    int drive = dos.SelectDrive(current) + 2;
    while (drive > 1 && !dos.FreeSpace(drive)) --drive;
    state_.highestDrive =
        std::clamp(drive - 1 - state_.singleFloppy, 0, layout::HighestDriveIndex);
    state_.driveNames.assign(static_cast<std::size_t>(state_.highestDrive) + 1, std::string());
}

void KelpCopy::SelectDrive() {
    FileManagerState& s = state_;
    s.listKind = ListKind::Drives;
    s.listColumn = layout::DriveColumn;
    s.functionMaximum = layout::LastFunction;
    s.listCursor = s.lastDrive;
    s.topIndex = 0;
    s.currentPath.clear();
    ClearListWindow();
    ClearStatusRows(layout::FreeSpaceRow, layout::CountRow);
    for (int i = 0; i <= s.highestDrive; ++i) {
        const int skipB = s.singleFloppy == 1 && i > 0 ? 1 : 0;
        std::string& name = s.driveNames[static_cast<std::size_t>(i)];
        name = copytext::DrivePrefix + static_cast<char>('A' + i + skipB) + ":";
        PutText(layout::ListRowBase + i, layout::DriveColumn, name, layout::White, layout::Black);
    }
    console_.SetColours({}, {}, layout::Blue);
    PutText(layout::ListRowBase + s.lastDrive, layout::DriveColumn,
            s.driveNames[static_cast<std::size_t>(s.lastDrive)], layout::Black, layout::White);
    SelectionLoop();
    if (s.backFlag) {
        if (s.destinationMode) {
            s.destinationMode = false;
            s.currentPath = s.sourcePath;
        }
        return;
    }
    const int i = s.listCursor;
    s.driveNumber = i + 1 + (s.singleFloppy == 1 && i > 0 ? 1 : 0);
    std::string& name = s.driveNames[static_cast<std::size_t>(i)];
    name = name.substr(name.size() - 2);
}

void KelpCopy::ShowFreeSpace(int drive) {
    std::string text(layout::FreeSpaceDigits, ' ');
    DiskFreeText(machine_.dos, text, drive);
    text.erase(0, text.find_first_not_of(' '));
    state_.freeSpaceText = text;
    StatusText(layout::FreeSpaceRow, layout::StatusColumn, text + copytext::BytesFree);
}

}  // namespace kelp
