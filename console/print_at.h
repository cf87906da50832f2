#pragma once
// Prints `text` at row `row`, column `column` (1-based) in the console's colours, as
// Console::PrintText prints: a text that does not fit in the rest of the row starts on
// the next one, and the cursor ends after it. A place off the screen is error 5, with
// nothing printed.
#include <string>

#include "console/console.h"

namespace kelp {

void PrintAt(Console& console, int row, int column, const std::string& text);

}  // namespace kelp
