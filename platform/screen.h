#pragma once
// The text video memory of the PC: 25 x 80 cells of a code page 437 character and an
// attribute (background * 16 + foreground, bit 7 blink), one hardware cursor and a border
// colour. Plain data: the programs change it, the terminal shows it, tests read it.
// Positions here are 0-based, as the video service counts them.
#include <cstdint>
#include <string>

namespace kelp {

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;

    Cell& at(int row, int column) { return cells_[row][column]; }
    const Cell& at(int row, int column) const { return cells_[row][column]; }

    // Hardware cursor (video service 02h/03h).
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursor(int row, int column);
    void setCursorVisible(bool visible) { cursorVisible_ = visible; }

    std::uint8_t border() const { return border_; }
    void setBorder(std::uint8_t colour) { border_ = colour; }

    // Character at the cursor (video service 08h).
    std::uint8_t readCharacter() const { return cells_[cursorRow_][cursorColumn_].character; }
    // Character output at the cursor keeping the cell's colour, then one cell on; past the
    // last column it goes on at the start of the next row (it stops at the last cell).
    void writeCharacter(std::uint8_t character);
    // Scroll a rectangle (inclusive corners) up (function 6) or down (function 7) by
    // `lines`, filling what comes free with blanks in `attribute`; 0 lines blanks it all.
    void scroll(int function, int lines, int top, int left, int bottom, int right,
                std::uint8_t attribute);
    // A character-attribute pair straight into video memory.
    void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
        cells_[row][column] = Cell{character, attribute};
    }

    // For tests and the terminal: `length` characters of a row from a column.
    std::string text(int row, int column = 0, int length = Columns) const;

private:
    Cell cells_[Rows][Columns]{};
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    bool cursorVisible_ = true;
    std::uint8_t border_ = 0;
};

}  // namespace kelp
