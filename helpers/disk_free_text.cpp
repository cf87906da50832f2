#include "helpers/disk_free_text.h"

#include <cstdint>

namespace kelp {

void DiskFreeText(Dos& dos, std::string& text, int drive) {
    const std::optional<std::uint64_t> free = dos.FreeSpace(drive);
    if (!free) return;
    // Digits from the right, a comma before every further group of three.
    std::string number;
    std::uint64_t rest = *free;
    for (std::size_t digits = 0; digits == 0 || rest > 0; ++digits, rest /= 10) {
        if (digits > 0 && digits % 3 == 0) number.insert(number.begin(), ',');
        number.insert(number.begin(), static_cast<char>('0' + rest % 10));
    }
    // A number longer than the text lengthens it: a cut number would be a wrong one.
    if (number.size() > text.size()) text.insert(0, number.size() - text.size(), ' ');
    text.replace(text.size() - number.size(), number.size(), number);
}

}  // namespace kelp
