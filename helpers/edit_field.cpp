#include "helpers/edit_field.h"

#include <algorithm>

namespace kelp {

namespace {

// The field's cells counted from its first one; a field may run on into the next row.
class FieldCells {
public:
    // A field longer than the rest of the screen is edited as far as the screen goes.
    FieldCells(Screen& screen, std::size_t width)
        : screen_(screen),
          first_(screen.cursorRow() * Screen::Columns + screen.cursorColumn()),
          width_(static_cast<int>(std::min<std::size_t>(width, Cells - first_))) {}

    int width() const { return width_; }
    void moveTo(int offset) {
        const int cell = std::min(first_ + offset, Cells - 1);
        screen_.setCursor(cell / Screen::Columns, cell % Screen::Columns);
    }
    char read(int offset) {
        moveTo(offset);
        return static_cast<char>(screen_.readCharacter());
    }
    // Written through the character output, so the cell keeps its colour.
    void write(int offset, char c) {
        moveTo(offset);
        screen_.writeCharacter(static_cast<std::uint8_t>(c));
    }
    // Each cell from `from` on takes the character of its right neighbour; the field's
    // last cell becomes a blank.
    void shiftLeft(int from) {
        for (int offset = from; offset + 1 < width_; ++offset) write(offset, read(offset + 1));
        write(width_ - 1, ' ');
    }
    // Cells from the one at `from` to the second-last move one right; `from` becomes blank.
    void shiftRight(int from) {
        for (int offset = width_ - 2; offset >= from; --offset) write(offset + 1, read(offset));
        write(from, ' ');
    }

private:
    static constexpr int Cells = Screen::Rows * Screen::Columns;
    Screen& screen_;
    int first_;
    int width_;
};

constexpr char EnterCode = 13;
constexpr char EscCode = 27;
constexpr char BackspaceCode = 8;
constexpr char FirstPrintable = 32;
constexpr char LastPrintable = 122;

}  // namespace

void EditField(Console& console, int textLength, std::string& field) {
    FieldCells cells(console.screen(), field.size());
    const int width = cells.width();
    if (width <= 0) return;  // nothing to edit
    int length = std::clamp(textLength, 0, width);
    int offset = std::min(length, width - 1);

    for (;;) {
        cells.moveTo(offset);
        const std::string key = console.WaitKey();
        if (key.size() == 1) {
            const char c = key[0];
            if (c == EnterCode) {
                for (int i = 0; i < width; ++i) field[static_cast<std::size_t>(i)] = cells.read(i);
                cells.moveTo(width);
                return;
            }
            if (c == EscCode) return;
            if (c == BackspaceCode) {
                if (offset == 0) continue;
                --offset;
                cells.shiftLeft(offset);
                length = std::max(length - 1, 0);
            } else if (c >= FirstPrintable && c <= LastPrintable) {
                cells.write(offset, c);
                ++offset;
                length = std::max(length, offset);
                if (offset == width) offset = 0;
            }
        } else if (key.size() == 2 && key[0] == '\0') {
            if (key == keys::Home) {
                offset = 0;
            } else if (key == keys::End) {
                offset = std::min(length, width - 1);
            } else if (key == keys::Left) {
                offset = std::max(offset - 1, 0);
            } else if (key == keys::Right) {
                offset = (offset + 1) % width;
            } else if (key == keys::Del) {
                cells.shiftLeft(offset);
                length = std::max(length - 1, 0);
            } else if (key == keys::Ins) {
                cells.shiftRight(offset);
                length = std::min(length + 1, width);
            }
        }
    }
}

}  // namespace kelp
