#pragma once
// The fixed texts of kelpfind: the title, the notice, the prompt and the status line's
// messages, exactly as the screen shows them.
#include <array>
#include <cstddef>
#include <string>

namespace kelp::findtext {

inline const std::string Title = "*** KELP FIND ***";
inline const std::string MakerLine = "A Kelp Suite program";
// Lines 1-3 from column 5, lines 4-7 from column 30.
inline const std::array<std::string, 7> Notice = {
    "Looks for a file name in every directory of a drive, level by level.",
    "The name may hold wildcards * and ?; upper and lower case are the same.",
    "",
    "Up, Down ....... choose the drive",
    "Type the name .. Enter starts the search",
    "Each place ..... any key shows the next",
    "Esc ............ stop the search, or leave",
};
inline const std::string DriveLabel = "Drive";
inline const std::string FilenamePrompt = "Filename to find.. ";

// The status line's texts cover one another: each is exactly StatusWidth long.
constexpr std::size_t StatusWidth = 40;
inline const std::string EscToExit = "ESC to Exit                             ";
inline const std::string EscToStop = "ESC to Stop, Any Other Key to Continue  ";
inline const std::string NoFilesFound = "No Files Found!...Press Any Key         ";
inline const std::string DriveNotReady = "Disk Drive Not Ready                    ";
// "Error #" and the number, then blanks over the rest of a longer message.
inline const std::string ErrorPrefix = "Error #";
constexpr std::size_t ErrorTailBlanks = 30;
// "Searching... 12 directories read", cut or padded to StatusWidth.
inline const std::string Searching = "Searching... ";
inline const std::string DirectoriesRead = " directories read";

inline const std::string FoundFile = "Found file.. ";
inline const std::string Location = "Location.... ";

}  // namespace kelp::findtext
