#pragma once
// The fixed texts of kelpmenu: file names, screen texts, legends and the batch lines.
#include <array>
#include <string>
#include <vector>

namespace kelp::menutext {

inline const std::string MenuFile = "menu.lst";
inline const std::string LoopBatchFile = "pick.bat";
// The old menu.lst, kept by the first save of a run that could not read all of it.
inline const std::string BackupFile = "menu.bak";

// Defaults of a first run.
inline const std::string DefaultTitle = "*** KELP-MENU ***";
inline const std::string FileManagerTitle = "DOS Functions";
inline const std::string FileManagerCommand = "Kelpcopy.exe";
inline const std::string FinderTitle = "Find a File";
inline const std::string FinderCommand = "Kelpfind.exe";

// pick.bat.
inline const std::string LineEnd = "\r\n";
inline constexpr char EndOfText = '\x1a';  // Ctrl-Z: the interpreter reads no further
inline const std::string EchoOff = "echo off";
inline const std::string LoopLabel = ":loop1";
inline const std::string MenuProgram = "kelpmenu";
inline const std::string ChangeDirectory = "cd\\";
inline const std::string PauseLine = "pause";
inline const std::string BatchPrefix = "command /c ";
inline const std::string RepeatLoop = "goto loop1";
inline const std::string EndLabel = ":loop2";
inline const std::string ClearLine = "cls";
inline const std::string LeaveLoop = "goto loop2";

// Messages left on the terminal when the menu cannot go on.
inline const std::string LoopBatchFailed = "cannot write pick.bat (";
inline const std::string LoopEnds = "): the menu loop ends";
inline const std::string HomeNotInBatch =
    "the name of the current directory cannot be written into pick.bat";

// The menu screen.
inline const std::string PageLabel = "Menu";
inline const std::string MenuLegend =
    "F1 - Mod  Alt F2 - Del  F3 - Add  F4 - DOS  F5 - Set  PgUp/Dn - Next";
// A key name of a legend, shown again in the highlights colour at its column.
struct LegendName {
    int column;
    std::string text;
};
inline const std::vector<LegendName> MenuLegendNames = {
    {7, "F1"}, {17, "Alt F2"}, {31, "F3"}, {41, "F4"}, {51, "F5"}, {61, "PgUp/Dn"}};
inline const std::string EditLegend =
    "  BAT files need BAT extension            Terminate with / for PAUSE   ";
inline const std::string TitlePrompt = "New..";
inline const std::string CommandLead = " - ";
inline const std::string ErrorLead = "Error #";
inline const std::string Morning = " am";
inline const std::string Afternoon = " pm";

// The set-up screen.
inline const std::string SetupLegend = std::string(" F1 - Modify") + std::string(17, ' ') +
                                       "\x18\x19" + " - Select" + std::string(19, ' ') +
                                       "ESC - Exit  ";
inline const std::vector<LegendName> SetupLegendNames = {{7, "F1"}, {35, "\x18\x19"}, {65, "ESC"}};
inline const std::string SetupHeading = " KELP MENU Ver.2.0 ";
inline const std::string MakerLine = "Kelp suite - menu, file manager and finder";
// Lines 1-3 start at column 7, lines 4-7 at column 31.
inline const std::array<std::string, 7> Notice = {
    "Each item runs through pick.bat, and the menu comes back after it.",
    "Pick an item with the arrow keys, its first letter or the mouse.",
    "",
    "F1 changes the highlighted row",
    "Up and Down choose the row",
    "Esc goes back to the menu",
    "Help: the README of the Kelp suite",
};
inline const std::string SetupSelection = "Page, Color, and Title Selection....";
inline const std::string PagesLabel = "Page(s) in Menu";
inline const std::array<std::string, 3> ColourLabels = {"Background", "Letters", "Highlights"};
inline const std::string TitleLabel = "Menu Title is....";
inline const std::string NewTitlePrompt = "Enter New Title.. ";
inline const std::array<std::string, 16> ColourNames = {
    "Black",     "Blue",          "Green",  "Cyan",         "Red",         "Magenta",
    "Brown",     "White",         "Grey",   "Light Blue",   "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow", "Bright White",
};

}  // namespace kelp::menutext
