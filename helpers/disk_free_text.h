#pragma once
// A drive's free space as text with thousands commas.
#include <string>

#include "platform/disk/dos.h"

namespace kelp {

// Writes the free bytes of `drive` (0 = current, 1 = A, ...) with thousands commas into
// the rightmost characters of `text`, keeping the characters to their left; a text too
// short for the whole number is lengthened to hold it exactly. Leaves the text as it was for a
// drive without a disk.
void DiskFreeText(Dos& dos, std::string& text, int drive);

}  // namespace kelp
