#pragma once
// Lists the entries of one directory matching a pattern and exactly one attribute
// (0 plain files, 16 directories; the archive bit ignored) as listing records.
// table[0] holds the pattern ("C:\DOS\*.*" followed by a character 0); records go into
// table[1], table[2], ... each written whole over what the element held (its length
// kept; a file record is at least 39 long), and the element after the last record gets a
// character 0 as its first character (the end mark). The table grows as needed; new
// elements are blanks as long as the element before them.
// Record (0-based): 0-11 name, 12-19 size right-aligned, 22-29 MM-DD-YY, 32-36 HH:MM,
// 37 'a' or 'p', 38 a character 0 (the rest of a longer element blank). Directory
// listings fill 0-11 and blank the rest.
#include <string>
#include <vector>

#include "platform/disk/dos.h"

namespace kelp {

void ListDirectory(Dos& dos, int attribute, std::vector<std::string>& table);

// The whole record of one entry, every character of `element` written (a directory
// listing's record holds the name alone, a file's is at least 39 characters): what an
// earlier, longer record left there never shows through.
void WriteListingRecord(std::string& element, const DirEntry& entry, bool directories);

}  // namespace kelp
