// Erase File(s), Rename File, and the name prompt on row 19.
#include "filemanager/filemanager_program.h"

namespace kelp {

void KelpCopy::Erase() {}

void KelpCopy::Rename() {}

std::string KelpCopy::NameEntry(const std::string& prompt, const std::string& defaultName,
                                int maximum) {
    static_cast<void>(prompt);
    static_cast<void>(maximum);
    return defaultName;
}

}  // namespace kelp
