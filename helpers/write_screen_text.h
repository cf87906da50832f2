#pragma once
// Writes `text` with the attribute (background * 16 + foreground, 8 bits) straight into
// the cells from the cursor on, going on at the start of the next row; the cursor stays.
#include <string>

#include "platform/screen.h"

namespace kelp {

void WriteScreenText(Screen& screen, const std::string& text, int foreground, int background);

}  // namespace kelp
