/*
 * Keeps a list's scroll position, highlight and marks as plain numbers and answers each move with
 * the redraw it calls for. The highlighted item is not stored: it follows from top_ + line_, so a
 * scroll alone changes it. Moves of the highlight save the old line in previous_ first, because
 * the caller needs it to restore that line's colours.
 */
#include "helpers/list_window.h"

#include <algorithm>

namespace kelp {

// Any value other than ScrolledDown gives Up.
ScrollDirection ScrollOf(Redraw redraw) {
    return redraw == Redraw::ScrolledDown ? ScrollDirection::Down : ScrollDirection::Up;
}

ListWindow::ListWindow(Options options)
    : rows_(std::max(options.rows, 1)), wrap_(options.wrap), hasMarks_(options.marks) {}

void ListWindow::Reset(int count) {
    top_ = 0;
    line_ = 0;
    previous_ = 0;
    SetCount(count);
    ClearMarks();
}

void ListWindow::SetCount(int count) {
    count_ = std::max(count, 0);
    if (!hasMarks_) return;
    const auto size = static_cast<std::size_t>(count_);
    // Marks on the items about to be cut off leave the total before resize drops their flags.
    if (size < marks_.size())
        markCount_ -= static_cast<int>(std::count(marks_.begin() + count_, marks_.end(), 1));
    marks_.resize(size, 0);
}

Redraw ListWindow::Reread(int count) {
    SetCount(count);
    ClearMarks();
    const int last = count_ - 1;  // -1 for an empty list
    const int lastTop = std::max(0, last - (rows_ - 1));
    // With 10 rows, top_ 20 and line_ 9, a re-read that finds 25 items sets line_ to 4, then top_
    // to 15: item 19 is highlighted.
    if (last - top_ < line_) line_ = last - top_;
    // A list longer than the window whose end now stands above the bottom line: the
    // window shows its last R items; the highlight keeps its line.
    if (last > rows_ - 2 && last - top_ < rows_) top_ = last - (rows_ - 1);
    // A list that shrank below the top: the window shows its end, the highlight its last.
    if (top_ > lastTop) {
        // Only a list with fewer items than rows gets here, as the step above has already moved a
        // longer one to its end; so top_ becomes 0.
        top_ = lastTop;
        line_ = last - top_;
    }
    // An empty list arrives here with line_ at -1 and is brought back to 0.
    line_ = std::clamp(line_, 0, std::max(0, last - top_));
    previous_ = line_;
    return Redraw::Window;
}

void ListWindow::SetHighlight(int line) {
    line_ = std::clamp(line, 0, rows_ - 1);
    previous_ = line_;
}

Redraw ListWindow::Place(int index) {
    const int last = LastIndex();
    index = std::clamp(index, 0, last);
    // With 10 rows and 50 items, index 30 gives top_ 25 and line_ 5; index 46 is not below 49 - 5,
    // so top_ is 40 and line_ 6.
    if (index <= rows_ - 1)
        top_ = 0;
    else
        top_ = index < last - rows_ / 2 ? index - rows_ / 2 : last - (rows_ - 1);
    line_ = index - top_;
    previous_ = line_;
    return Redraw::Window;
}

void ListWindow::Settle() { previous_ = line_; }

Redraw ListWindow::Up() {
    if (wrap_) {
        previous_ = line_;
        line_ = line_ > 0 ? line_ - 1 : std::min(LastIndex(), rows_ - 1);
        return line_ == previous_ ? Redraw::Nothing : Redraw::Lines;
    }
    if (line_ > 0) {
        previous_ = line_--;
        return Redraw::Lines;
    }
    if (top_ > 0) {
        // The text moves down a line, so the item highlighted until now stands one line lower.
        previous_ = line_ + 1;
        --top_;
        return Redraw::ScrolledDown;
    }
    return Redraw::Nothing;
}

Redraw ListWindow::Down() {
    const int last = LastIndex();
    if (wrap_) {
        previous_ = line_;
        line_ = line_ < std::min(last, rows_ - 1) ? line_ + 1 : 0;
        return line_ == previous_ ? Redraw::Nothing : Redraw::Lines;
    }
    if (line_ < rows_ - 1 && line_ + top_ < last) {
        previous_ = line_++;
        return Redraw::Lines;
    }
    if (top_ < last - (rows_ - 1)) {
        previous_ = line_ - 1;
        ++top_;
        return Redraw::ScrolledUp;
    }
    return Redraw::Nothing;
}

Redraw ListWindow::Home() {
    previous_ = line_;
    line_ = 0;
    return line_ == previous_ ? Redraw::Nothing : Redraw::Lines;
}

Redraw ListWindow::End() {
    previous_ = line_;
    line_ = LastShownLine();
    return line_ == previous_ ? Redraw::Nothing : Redraw::Lines;
}

Redraw ListWindow::PageDown() {
    const int below = LastIndex() - top_;  // items below the window's first line
    if (below <= rows_ - 1) return Redraw::Nothing;
    // With 10 rows and 50 items, top_ 20 has 29 items below and goes to 30; from there 19 remain,
    // so it goes to 40, the last full window.
    top_ = below > 2 * rows_ ? top_ + rows_ : LastIndex() - (rows_ - 1);
    return Redraw::Window;
}

Redraw ListWindow::PageUp() {
    if (top_ <= 0) return Redraw::Nothing;
    top_ = std::max(0, top_ - rows_);
    return Redraw::Window;
}

Redraw ListWindow::Choose(int line) {
    if (line < 0 || line > LastShownLine()) return Redraw::Nothing;
    previous_ = line_;
    line_ = line;
    return line_ == previous_ ? Redraw::Nothing : Redraw::Lines;
}

bool ListWindow::ToggleMark() {
    const int index = HighlightIndex();
    // Without the marks option marks_ stays empty, so this one range check covers that case too.
    if (index < 0 || index >= static_cast<int>(marks_.size())) return false;
    char& mark = marks_[static_cast<std::size_t>(index)];
    mark = mark != 0 ? 0 : 1;
    markCount_ += mark != 0 ? 1 : -1;
    return true;
}

bool ListWindow::IsMarked(int index) const {
    return index >= 0 && index < static_cast<int>(marks_.size()) &&
           marks_[static_cast<std::size_t>(index)] != 0;
}

void ListWindow::ClearMarks() {
    std::fill(marks_.begin(), marks_.end(), 0);
    markCount_ = 0;
}

int ListWindow::LastIndex() const { return std::max(count_ - 1, 0); }

int ListWindow::LastShownLine() const { return std::min(rows_ - 1, LastIndex() - top_); }

}  // namespace kelp
