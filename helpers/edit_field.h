#pragma once
// Edits a one-line field already shown at the cursor: overwrite only, Home, End, Left,
// Right, Ins, Del, Backspace; Enter reads the field's cells back into `field` (its length
// is the width) and leaves the cursor one cell right of it; Esc leaves `field` as passed.
#include <string>

#include "console/console.h"

namespace kelp {

void EditField(Console& console, int textLength, std::string& field);

}  // namespace kelp
