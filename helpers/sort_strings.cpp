#include "helpers/sort_strings.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/disk/dos_names.h"

namespace kelp {

namespace {

constexpr std::size_t GatheredFrom = 65536;

}  // namespace

void SortStrings(int keyLength, int count, std::vector<std::string>& table, std::size_t first) {
    if (keyLength <= 0 || count < 2 || first >= table.size()) return;
    const std::size_t key = static_cast<std::size_t>(keyLength);
    const std::size_t n = std::min(static_cast<std::size_t>(count), table.size() - first);
    std::string* const run = table.data() + first;
    // Byte order over the key; an element shorter than the key compares only what it has;
    // equal keys by position, which keeps their order without a stable sort's buffer of
    // half the strings. The second of each: the position that place takes its string from.
    KeyedOrder from = KeyedByteOrder(
        n, [key, run](std::size_t i) { return std::string_view(run[i]).substr(0, key); });
    if (n >= GatheredFrom) {
        // Gathered in that order into a second array, each string fetched a few ahead, and
        // moved back: a third of the time of following the cycles, each step of which waits
        // for memory. Below this many the cycles take little time, and the second array
        // would be a large share of the program's memory.
        std::vector<std::string> sorted;
        sorted.reserve(n);
        constexpr std::size_t FetchAhead = 16;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + FetchAhead < n) __builtin_prefetch(run + from[i + FetchAhead].second);
            sorted.push_back(std::move(run[from[i].second]));
        }
        std::move(sorted.begin(), sorted.end(), run);
        return;
    }
    // The strings moved along the cycles of that order, each cycle once.
    for (std::size_t i = 0; i < n; ++i) {
        if (from[i].second == i) continue;
        std::string held = std::move(run[i]);
        std::size_t at = i;
        while (from[at].second != i) {
            const std::size_t next = from[at].second;
            run[at] = std::move(run[next]);
            from[at].second = static_cast<std::uint32_t>(at);
            at = next;
        }
        run[at] = std::move(held);
        from[at].second = static_cast<std::uint32_t>(at);
    }
}

}  // namespace kelp
