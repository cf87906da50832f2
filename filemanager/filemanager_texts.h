#pragma once
// The fixed texts of kelpcopy: titles, the function names, the step titles, the status
// rows, the prompts and the error messages, exactly as the screens show them.
#include <array>
#include <string>

namespace kelp::copytext {

inline const std::string Title = "*** KELP-COPY ***";
inline const std::string MakerLine = "Kelp suite file manager";
// The exit screen: lines 1-3 from column 18, lines 4-7 from column 31.
inline const std::array<std::string, 7> Notice = {
    "Copies, moves, erases, renames, shows and prints your files,",
    "and makes and removes directories, on every drive letter.",
    "",
    "Tab ........... function box or list",
    "+ ............. mark files to copy, move, erase",
    "Enter, Esc .... choose, go back a step",
    "Help: the README of the Kelp suite",
};
inline const std::string Legend = "TAB - Change    ESC - Exit";
inline const std::string LegendChange = "Change";
inline const std::string LegendExit = "Exit";

inline const std::array<std::string, 11> FunctionNames = {
    "Name Sort",    "Extension Sort", "Date Sort",        "Copy File(s)",
    "Move File(s)", "Erase File(s)",  "Rename File",      "Display File",
    "Print File",   "Make Directory", "Remove Directory",
};

// Titles of the steps, shown on row 19 for the active area.
inline const std::string SelectFunction = "Select Function";
inline const std::string SelectDrive = "Select Drive";
inline const std::string SelectDirectory = "Select Directory";
inline const std::string SelectFiles = "Select File(s)";
inline const std::string SelectDestinationDrive = "Select Destination Drive";
inline const std::string SelectDestinationDirectory = "Select Destination Directory";

// Lists and status rows.
inline const std::string DrivePrefix = "Drive ";
inline const std::string AllFiles = "*.*";
inline const std::string NoFiles = "No Files";
inline const std::string BytesFree = " Bytes Free";
inline const std::string PathIs = "Path is..";
inline const std::string FileCount = "File(s)";

// Operations.
inline const std::string CopyingTo = "Copying to ";
inline const std::string MovingTo = "Moving to ";
inline const std::string NewNamePrompt = "New Name..";
inline const std::string DirNamePrompt = "Dir Name..";

// Error messages.
inline const std::string PrinterNotReady = "Printer Not Ready";
inline const std::string FileNotFound = "File Not Found";
inline const std::string FileAlreadyExists = "File Already Exists";
inline const std::string DiskFull = "Disk Full";
inline const std::string BadFileName = "Bad File Name";
inline const std::string DriveNotReady = "Drive Not Ready";
inline const std::string DirectoryNotEmpty = "Directory Not Empty";
inline const std::string PathNotFound = "Path Not Found";
inline const std::string UndefinedError = "Undefined Error";

// ---- Texts of the operations' own additions ----
// The progress row of a long copy or move: "File 2 of 3  45%   Esc - Stop".
inline const std::string ProgressFile = "File ";
inline const std::string ProgressOf = " of ";
inline const std::string ProgressStop = "Esc - Stop";

}  // namespace kelp::copytext
