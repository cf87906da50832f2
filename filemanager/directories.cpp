// Make Directory and Remove Directory.
#include "filemanager/filemanager_program.h"

namespace kelp {

void KelpCopy::MakeDirectory() {}

void KelpCopy::RemoveDirectory() {}

}  // namespace kelp
