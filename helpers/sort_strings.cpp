#include "helpers/sort_strings.h"

#include <algorithm>
#include <cstring>

namespace kelp {

void SortStrings(int keyLength, int count, std::vector<std::string>& table, std::size_t first) {
    if (keyLength <= 0 || count < 2 || first >= table.size()) return;
    const std::size_t key = static_cast<std::size_t>(keyLength);
    const std::size_t end = first + std::min(static_cast<std::size_t>(count), table.size() - first);
    // Byte order over the key; an element shorter than the key compares only what it has.
    const auto less = [key](const std::string& a, const std::string& b) {
        const std::size_t na = std::min(a.size(), key);
        const std::size_t nb = std::min(b.size(), key);
        const int order = std::memcmp(a.data(), b.data(), std::min(na, nb));
        return order != 0 ? order < 0 : na < nb;
    };
    const auto begin = table.begin() + static_cast<std::ptrdiff_t>(first);
    std::stable_sort(begin, table.begin() + static_cast<std::ptrdiff_t>(end), less);
}

}  // namespace kelp
