// Copy File(s) and Move File(s): the destination drive and directory, then each marked
// file of sourcePath copied (and for a move deleted) through CopyOneFile.
#include "filemanager/filemanager_program.h"

namespace kelp {

void KelpCopy::CopyMarkedFiles() {}

void KelpCopy::CopyWithReport(const std::string& fileName) { static_cast<void>(fileName); }

}  // namespace kelp
