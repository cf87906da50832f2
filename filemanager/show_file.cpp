// Display File and Print File: the highlighted file cut into lines of at most 80
// characters, shown page by page or sent to the printer.
#include "filemanager/filemanager_program.h"

namespace kelp {

void KelpCopy::ShowFile() {}

}  // namespace kelp
