#pragma once
// Where kelpcopy's screen puts things (1-based rows and columns), its colours, glyphs and
// the form of its listing records.
#include <cstddef>

namespace kelp::copylayout {

// Colours: normal is White on Black, titles and status Yellow on Black, the highlight
// Black on White; the border turns Blue with the first drive list.
constexpr int Black = 0;
constexpr int Blue = 1;
constexpr int White = 15;
constexpr int Yellow = 14;
constexpr int BlinkingYellow = Yellow + 16;

// The frame.
constexpr int FrameRow = 1, FrameColumn = 2, FrameHeight = 22, FrameWidth = 76;
constexpr int TitleRow = 2, TitleColumn = 12;
constexpr int MakerRow = 3, MakerColumn = 11;
constexpr int BoxRow = 5, BoxColumn = 11, BoxHeight = 10, BoxWidth = 18;
constexpr int LegendRow = 24, LegendColumn = 8;
constexpr int ChangeColumn = 14, ChangeLast = 19;  // the word "Change"
constexpr int ExitColumn = 30, ExitLast = 33;      // the word "Exit"

// The function box: function n at row FunctionRowBase + n.
constexpr int FunctionRowBase = 6, FunctionColumn = 13;
constexpr int LastFunction = 10;     // drive and directory lists
constexpr int LastFileFunction = 8;  // the file list stops at "Print File"

// Status rows, written from their column and padded with blanks up to StatusEnd.
constexpr int StatusRow = 19, FreeSpaceRow = 20, PathRow = 21, CountRow = 22;
constexpr int StatusColumn = 4, CountColumn = 3, StatusEnd = 37;
constexpr int StatusClearLeft = 3, StatusClearRight = 36;
constexpr std::size_t ShownPath = 24;        // "Path is.." shows the path's last characters
constexpr std::size_t FreeSpaceDigits = 26;  // the largest free space, with commas

// The list window: line l (0-22) at row ListRowBase + l.
constexpr int ListRowBase = 2, ListTop = 2, ListBottom = 24, ListLeft = 36, ListRight = 78;
constexpr int LastLine = 22;
constexpr int PageLines = LastLine + 1;
constexpr int FileColumn = 40, DriveColumn = 55;
constexpr int MarkColumn = 38;  // the arrow of a marked file
constexpr int TreeColumn = 54;  // the tree marks of the directory list
constexpr int FileItemWidth = 39, DriveItemWidth = 8;
// The path line is shifted left by half its length, but no further than the window's
// first column: a cell left of the window would never be cleared.
constexpr int MaxIndent = 2 * (DriveColumn - ListLeft);
constexpr std::size_t ShownPathLine = ListRight - ListLeft + 1;  // columns 36-78
constexpr int HighestDriveIndex = 20;                            // 21 drives at most

// The exit screen.
constexpr int ExitTitleColumn = 32, ExitMakerColumn = 31;
constexpr int NoticeRow = 8, NoticeColumn = 18, AddressColumn = 31;
constexpr int ClearLeft = 3, ClearRight = 78;

// Glyphs of code page 437.
constexpr char MarkArrow = '\x1A';
constexpr char TreeBranch = '\xC3', TreeLast = '\xC0';

// Listing records: 0-11 name, 12-19 size, 22-29 date, 32-38 time, a/p and a character 0.
constexpr std::size_t RecordLength = 39;
constexpr std::size_t NameWidth = 12;
constexpr std::size_t DirectoryWidth = 12;
constexpr std::size_t BaseNameWidth = 8;
constexpr std::size_t ShownExtension = 4;  // the extension and one blank
constexpr std::size_t RecordTail = 27;     // size, date and time
constexpr std::size_t ExtensionKey = 3;

}  // namespace kelp::copylayout
