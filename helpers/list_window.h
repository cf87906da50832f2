#pragma once
// A list window: `Rows()` screen lines that show items `Top()` to `Top() + Rows() - 1` of a
// list of `Count()` items, one of them highlighted. It holds no text and draws nothing:
// each move says what the caller redraws. kelpcopy's function box and its drive,
// directory and file lists, kelpfind's drive list and kelpmenu's items (and set-up rows)
// all move by these rules.
//
// Lines count from 0 (the window's first line), indices from 0 (the list's first item);
// index = Top() + line. An empty list (count 0) still has line 0 for the highlight to
// stand on (kelpcopy's "No Files" line), so LastIndex() is 0 then.
//
// Moves, with L the highlight line, P the previous line, T the top, N = LastIndex() and
// R = Rows():
//   Up      L > 0: P = L, L - 1.            Else T > 0: P = L + 1, T - 1, scrolled down.
//   Down    L < R - 1 and L + T < N: P = L, L + 1.  Else T < N - (R - 1): P = L - 1,
//           T + 1, scrolled up. (The highlight stays on the bottom line; the item that
//           comes into it is the new highlight.)
//   In a wrapping window (kelpmenu) Up and Down never scroll: P = L always, Up on line 0
//   goes to line N, Down on line N (or beyond it) to line 0. It shows the whole list.
//   Home    P = L, L = 0: the window's first line, no scrolling.
//   End     P = L, L = min(R - 1, N - T): the window's last item, no scrolling.
//   PageDown  only when N - T > R - 1: T + R when N - T > 2R, else T = N - (R - 1); L and
//           P stay, the whole window is drawn again.
//   PageUp  only when T > 0: T = max(0, T - R); L and P stay, the whole window.
//   A move that changes nothing leaves P as it was (Home, End and a wrapping window's Up
//   and Down set P = L all the same).
//   Lines beyond the list are never reached by a move; SetHighlight may put L there (the
//   menu restores its start item without looking at the page).
#include <vector>

#include "helpers/scroll_direction.h"

namespace kelp {

// What the caller redraws after a move, besides the previous line in normal colours and
// the highlight line reversed, which it draws after every move (also after Nothing).
enum class Redraw {
    Nothing,       // nothing moved
    Lines,         // only the highlight moved: the previous and the highlight line
    ScrolledUp,    // scroll the window up one line (the new bottom line is the highlight)
    ScrolledDown,  // scroll the window down one line (the new top line is the highlight)
    Window,        // the top changed by more than a line: draw every line again
};

// The ScrollWindow direction of a scrolled redraw (ScrolledUp or ScrolledDown).
ScrollDirection ScrollOf(Redraw redraw);

class ListWindow {
public:
    struct Options {
        int rows = 1;        // screen lines of the window, 1 or more
        bool wrap = false;   // Up and Down go round at the ends instead of stopping there
        bool marks = false;  // items may be marked (kelpcopy's files)
    };

    explicit ListWindow(Options options);

    // A fresh list of `count` items: top, highlight and previous on 0, no marks.
    void Reset(int count);
    // The count changes and nothing else moves (the menu's items after an edit or a
    // page change; kelpcopy's function box, which reaches 10 or 8). Marks of items that
    // remain are kept.
    void SetCount(int count);
    // kelpcopy's re-read of a directory that may have shrunk or grown: the highlight keeps
    // its line unless the list now ends above it, a list longer than the window keeps the
    // window full, and both stay within the list. Marks are cleared.
    Redraw Reread(int count);
    // The highlight on `line` (0 to Rows() - 1, also beyond the list), drawn afresh: P = L.
    void SetHighlight(int line);
    // kelpcopy's return into a directory on the item `index` it left: on its line when it
    // is in the first window, else with the top Rows() / 2 lines above it, or the list's
    // last window when it stands in that. P = L.
    Redraw Place(int index);
    // The highlight as drawn: the next draw has no previous line to restore (P = L).
    void Settle();

    Redraw Up();
    Redraw Down();
    Redraw Home();
    Redraw End();
    Redraw PageUp();
    Redraw PageDown();
    // The highlight on a line a click or a first letter chose (P = L, L = line); a line
    // past LastShownLine() is refused (Nothing). The caller decides what a click on an
    // empty list means: kelpcopy's "No Files" line may be chosen, the menu's empty page not.
    Redraw Choose(int line);

    // Marks (a window with marks): toggles the highlighted item's mark; false, and nothing
    // changed, when the highlight is on no item (an empty list) or the window has no marks.
    bool ToggleMark();
    bool IsMarked(int index) const;
    int MarkCount() const { return markCount_; }
    void ClearMarks();

    int Count() const { return count_; }
    int Rows() const { return rows_; }
    // The last index the highlight may reach: Count() - 1, 0 for an empty list.
    int LastIndex() const;
    // The last line that shows an item: min(Rows() - 1, LastIndex() - Top()).
    int LastShownLine() const;
    int Top() const { return top_; }
    int HighlightLine() const { return line_; }
    int PreviousLine() const { return previous_; }
    int HighlightIndex() const { return top_ + line_; }

private:
    int rows_;
    bool wrap_;
    bool hasMarks_;
    int count_ = 0;
    int top_ = 0;
    int line_ = 0;
    int previous_ = 0;
    std::vector<char> marks_;  // one flag per item, when the window has marks
    int markCount_ = 0;
};

}  // namespace kelp
