#pragma once
// Sorts a run of a string table into ascending order of a key prefix.
#include <cstddef>
#include <string>
#include <vector>

namespace kelp {

// Sorts table[first] .. table[first + count - 1] (the part of that run the table holds)
// ascending by the unsigned bytes of each element's first keyLength characters; equal
// keys keep their order. Key length 0 and counts below 2 change nothing.
void SortStrings(int keyLength, int count, std::vector<std::string>& table, std::size_t first);

}  // namespace kelp
