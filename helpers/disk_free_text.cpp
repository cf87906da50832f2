#include "helpers/disk_free_text.h"

#include <cstdint>

namespace kelp {

void DiskFreeText(Dos& dos, std::string& text, int drive) {
    const std::optional<std::uint64_t> free = dos.FreeSpace(drive);
    if (!free) return;
    std::uint64_t rest = *free;
    std::size_t digits = 0;
    // From the right end leftwards: digits, a comma before every further group of three.
    for (std::size_t position = text.size(); position > 0;) {
        if (digits > 0 && digits % 3 == 0) {
            text[--position] = ',';
            if (position == 0) break;
        }
        text[--position] = static_cast<char>('0' + rest % 10);
        ++digits;
        rest /= 10;
        if (rest == 0) break;
    }
}

}  // namespace kelp
