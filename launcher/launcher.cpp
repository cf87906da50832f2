/*
 * Works out the loop's directory and drive table from three environment values, touching no file;
 * the caller has to look at problem before it uses either.
 */
#include "launcher/launcher.h"

#include <string_view>

namespace kelp {

LoopPlace LoopPlaceOf(const char* home, const char* dataHome, const char* drives) {
    LoopPlace place;
    const std::string_view homeDirectory = home != nullptr ? home : "";
    // A relative XDG_DATA_HOME is not one: the base directory rules say to ignore it.
    const std::string_view data = dataHome != nullptr ? dataHome : "";
    if (data.starts_with('/')) {
        place.directory = std::string(data) + "/kelp";
    } else if (homeDirectory.starts_with('/')) {
        place.directory = std::string(homeDirectory) + "/.local/share/kelp";
    }
    if (drives != nullptr && *drives != '\0') {
        place.drives = drives;
    } else if (homeDirectory.starts_with('/')) {
        place.drives = "C=" + std::string(homeDirectory);
    }
    // HOME may be unset when the others suffice: /data and C=/work give /data/kelp, C=/work and no
    // problem.
    if (place.directory.empty() || place.drives.empty())
        place.problem = "HOME is not set to a directory (an absolute path)";
    return place;
}

}  // namespace kelp
