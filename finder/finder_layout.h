#pragma once
// Where kelpfind's screen puts things (1-based rows and columns), its colours and glyphs.
#include <cstddef>

namespace kelp::findlayout {

// Colours: normal is White on Black, texts and the status Yellow, the chosen drive Black
// on White.
constexpr int Black = 0;
constexpr int White = 15;
constexpr int Yellow = 14;
constexpr int BlinkingYellow = Yellow + 16;

// The frame: a double border round rows 1-25, single rules across rows 4, 12 and 23, and
// a single line down column 71 from row 12 that parts the drive list from the work area.
constexpr int FirstRow = 1, LastRow = 25, FirstColumn = 1, LastColumn = 80;
constexpr int RuleRows[] = {4, 12, 23};
constexpr int DividerColumn = 71, DividerTop = 12, DividerBottom = 25, DividerCross = 23;

// Glyphs of code page 437.
constexpr char DoubleTopLeft = '\xC9', DoubleTopRight = '\xBB';
constexpr char DoubleBottomLeft = '\xC8', DoubleBottomRight = '\xBC';
constexpr char DoubleHorizontal = '\xCD', DoubleVertical = '\xBA';
constexpr char RuleLeft = '\xC7', RuleRight = '\xB6', SingleHorizontal = '\xC4';
constexpr char SingleVertical = '\xB3', DividerTopJoin = '\xC2', DividerCrossing = '\xC5';
constexpr char DividerBottomJoin = '\xCF';

// The title, the maker line, the notice and the label over the drive list.
constexpr int TitleRow = 2, TitleColumn = 32;
constexpr int MakerRow = 3, MakerColumn = 31;
constexpr int NoticeRow = 5, NoticeColumn = 5, KeysColumn = 30;
constexpr std::size_t NoticeTextLines = 3;  // lines from NoticeColumn; the keys after them
constexpr int DriveLabelColumn = 73;

// The drive list: line l at row ListRow + l.
constexpr int ListRow = 13, ListColumn = 75, ListRows = 10;
constexpr int ListLastColumn = ListColumn + 3;

// The prompt, the work area and the status line start at TextColumn.
constexpr int TextColumn = 3;
constexpr int FieldRow = 15, FieldColumn = 22, FieldWidth = 12;
constexpr int FoundRow = 17;
constexpr int LocationRow = 19, LocationWidth = 68;
constexpr std::size_t LocationPathLength = 55;  // a longer path shows its last characters
constexpr int StatusRow = 24;
constexpr int ErrorClearWidth = 21;  // what a key after an error message blanks
// The work area that a search clears when it ends (rows 17-22, columns 3-69).
constexpr int WorkTop = 17, WorkLeft = 3, WorkBottom = 22, WorkRight = 69;

// A hit's listing record: 39 characters.
constexpr std::size_t RecordLength = 39;

}  // namespace kelp::findlayout
