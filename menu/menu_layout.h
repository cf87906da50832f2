#pragma once
// Where kelpmenu draws: the rows and columns (1-based) of the menu screen and the set-up
// screen, the widths of their fields, the colours it counts with and its box glyphs.
#include <string>

namespace kelp {

// The colours the menu falls back on where a hand-edited file's would not show, and the
// ranges the set-up cycles through.
namespace menucolour {
constexpr int Black = 0, White = 7, BrightWhite = 15;
constexpr int Backgrounds = 8;  // the attribute keeps three bits of background
constexpr int Colours = 16;     // letters and highlights
constexpr int Blink = 16;       // added to a foreground colour
}  // namespace menucolour

namespace menulayout {

// Where a screen shows its list: the row of line 0, the column of the texts, and how many
// cells are blanked before the highlighted text is printed.
struct ListPlace {
    int firstRow;
    int column;
    int blankWidth;
};

// Columns first to last of a legend word that a click stands for a key on.
struct ColumnSpan {
    int first;
    int last;
    constexpr bool Holds(int column) const { return first <= column && column <= last; }
};

// A rectangle in ScrollWindow's 0-based corners.
struct Corners {
    int top, left, bottom, right;
};

// Box characters of code page 437.
constexpr char Horizontal = '\xCD', TeeLeft = '\xCC', TeeRight = '\xB9';

// A separator across a box whose inside is `width` cells wide.
inline std::string Separator(int width) {
    return TeeLeft + std::string(static_cast<std::size_t>(width), Horizontal) + TeeRight;
}

// Both screens: the main box, the clock and date on row 3, the legend on row 23.
constexpr int MainBoxRow = 2, MainBoxColumn = 4, MainBoxWidth = 72, MainBoxHeight = 20;
constexpr int ClockRow = 3, ClockColumn = 6;
constexpr int ClockLastColumn = 19;  // the clock fills columns 6-19 (at 10-12 o'clock)
constexpr int DateColumn = 64;       // and the date columns 64-75
constexpr int LegendRow = 23;
constexpr int ParkedCursorColumn = 77;  // where the clock leaves the hidden cursor, row 23

// The menu screen.
constexpr int TitleRow = 3;
constexpr int ScreenMiddle = 40;  // the menu title is centred on it
constexpr int ItemBoxRow = 6, ItemBoxColumn = 29, ItemBoxWidth = 22, ItemBoxHeight = 11;
constexpr int PageLabelRow = 7, PageLabelColumn = 37;
constexpr int ItemSeparatorRow = 8;
constexpr int ItemRows = 10;
constexpr int TitleWidth = 20;  // shown of a title, and its edit field
constexpr ListPlace ItemList{9, 31, TitleWidth};
constexpr Corners ItemWindow{8, 29, 17, 50};  // cleared before a page is drawn
// A deleted item's rows are blanked from the box's first inside column.
constexpr int ItemBlankColumn = 30, ItemBlankWidth = 22;
constexpr int MenuLegendColumn = 7;
constexpr ColumnSpan ModWord{12, 14}, DelWord{26, 28}, AddWord{36, 38}, DosWord{46, 48},
    SetWord{56, 58}, NextWord{71, 74};

// Row 21: the messages, the edit line of an item and the F4 prompt.
constexpr int MessageRow = 21, MessageColumn = 6, MessageWidth = 71;
constexpr int ErrorColumn = 7;
constexpr int EditLegendColumn = 6;
constexpr int CommandLeadColumn = 31;  // " - " and the command, while the title is edited
constexpr int EditedTitleColumn = 11;  // the title as kept, after its prompt
constexpr int CommandColumn = 34, CommandWidth = 42;
constexpr int DosLineWidth = 69;              // the F4 prompt and its field, to column 74
constexpr std::size_t LongestDosPrompt = 49;  // leaves the F4 field at least 20 cells

// The set-up screen.
constexpr Corners SetupWindow{2, 5, 21, 75};  // cleared inside the main box
constexpr int SetupHeadingRow = 3, SetupHeadingColumn = 29;
constexpr int MakerRow = 4, MakerColumn = 26;
constexpr int NoticeRow = 6;
constexpr int NoticeColumn = 7, IndentedNoticeColumn = 31;
constexpr std::size_t NoticeFullLines = 3;  // the lines from column 7; the rest are indented
constexpr int SelectionRow = 15, SelectionColumn = 9;
constexpr int SetupLegendColumn = 6;
constexpr int SetupSeparatorRow = 13;
constexpr int SetupRows = 5;
constexpr int SetupTitleWidth = 30;  // shown of the title, its field, and then the blanking
constexpr ListPlace SetupList{17, 26, 35};
constexpr ColumnSpan ModifyWord{12, 17}, SelectWord{40, 45}, ExitWord{71, 74};

}  // namespace menulayout
}  // namespace kelp
