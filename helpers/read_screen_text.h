#pragma once
// Reads as many cells as `text` has characters from the cursor rightwards into `text`;
// the cursor ends one cell right of the last cell read.
#include <string>

#include "platform/screen.h"

namespace kelp {

void ReadScreenText(Screen& screen, std::string& text);

}  // namespace kelp
