#include "helpers/drive_list.h"

#include <algorithm>

namespace kelp {

char DriveList::Letter(int index) const { return static_cast<char>('A' + Number(index) - 1); }

std::string DriveList::Text(int index) const { return {Letter(index), ':'}; }

int DriveList::Number(int index) const { return index + 1 + (skipsB && index > 0 ? 1 : 0); }

DriveList DetectDrives(Dos& dos, int highestIndexLimit) {
    DriveList list;
    const int current = dos.CurrentDrive();
    list.skipsB = dos.FloppyCount() <= 1;
    // Select disk on the current drive leaves it current and gives the number of logical
    // drives (1 = A:); A: itself is never asked, as it is entry 0 whatever it answers.
    int drive = dos.SelectDrive(current) + 2;
    while (drive > 1 && !dos.FreeSpace(drive)) --drive;
    list.highestIndex = std::max(0, std::min(drive - 1 - (list.skipsB ? 1 : 0), highestIndexLimit));
    return list;
}

}  // namespace kelp
