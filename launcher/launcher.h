#pragma once
// kelp: the menu loop of the suite in a directory of the user's own, with C: over the home
// directory, in one command.
#include <string>

namespace kelp {

// Where the loop runs and which drive table it gets, from the values of HOME, XDG_DATA_HOME
// and KELP_DRIVES (nullptr when unset). `problem` says why it cannot start, else empty.
struct LoopPlace {
    std::string directory;  // ${XDG_DATA_HOME:-$HOME/.local/share}/kelp
    std::string drives;     // KELP_DRIVES as given, or C= the home directory
    std::string problem;
};
LoopPlace LoopPlaceOf(const char* home, const char* dataHome, const char* drives);

}  // namespace kelp
