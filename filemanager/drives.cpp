// The drive list and the free-space status row.
#include "filemanager/filemanager_layout.h"
#include "filemanager/filemanager_program.h"
#include "filemanager/filemanager_texts.h"
#include "helpers/disk_free_text.h"

namespace kelp {

namespace layout = copylayout;

void KelpCopy::SelectDrive() {
    Selection& s = selection_;
    DriveStep& d = driveStep_;
    s.listKind = ListKind::Drives;
    s.listColumn = layout::DriveColumn;
    s.functions.SetCount(layout::LastFunction + 1);
    s.drives.Reset(d.drives.Count());
    s.drives.SetHighlight(d.lastDrive);
    // Empty until a drive is chosen; the copy step then builds it from the highlighted entry and a
    // backslash.
    currentPath_.clear();
    ClearListWindow();
    ClearStatusRows(layout::FreeSpaceRow, layout::CountRow);
    d.names.assign(static_cast<std::size_t>(d.drives.Count()), std::string());
    for (int i = 0; i < d.drives.Count(); ++i) {
        std::string& name = d.names[static_cast<std::size_t>(i)];
        name = copytext::DrivePrefix + d.drives.Text(i);
        PokeText(layout::ListRowBase + i, layout::DriveColumn, name, layout::White, layout::Black);
    }
    console_.SetColours({}, {}, layout::Blue);
    // The loop draws every line plain, then the highlighted one is drawn again in inverse.
    PokeText(layout::ListRowBase + d.lastDrive, layout::DriveColumn,
             d.names[static_cast<std::size_t>(d.lastDrive)], layout::Black, layout::White);
    SelectionLoop();
    if (s.Back()) {
        // Esc while a destination is being chosen drops that choice and puts back the source path,
        // which was cleared above; driveNumber still holds the old drive, as it is set only below.
        if (destination_.choosing) {
            destination_.choosing = false;
            currentPath_ = destination_.sourcePath;
        }
        return;
    }
    d.driveNumber = d.drives.Number(s.drives.HighlightIndex());
}

void KelpCopy::ShowFreeSpace(int drive) {
    std::string text(layout::FreeSpaceDigits, ' ');
    DiskFreeText(machine_.dos, text, drive);
    // Leading blanks go, so the number starts at the status column; a text of blanks alone becomes
    // empty.
    text.erase(0, text.find_first_not_of(' '));
    // Kept so that SelectFiles can draw the row again without asking the disk.
    fileStep_.freeSpaceText = text;
    StatusText(layout::FreeSpaceRow, layout::StatusColumn, text + copytext::BytesFree);
}

}  // namespace kelp
