// The list window's moves, held without a screen: kelpcopy's 23-line lists, kelpfind's
// 10-line drive list and kelpmenu's wrapping items.
#include <gtest/gtest.h>

#include <string>

#include "helpers/list_window.h"

namespace kelp {
namespace {

// Plays strings of one-letter moves on a list window and compares the redraw it asks for and the
// position it ends in with tables of expected values. Reset gives a window its item count and has
// to come before the moves. Further tests cover what strings of moves cannot reach: setting or
// choosing a line, placing an index, re-reading a list whose length changed, and marks.
constexpr ListWindow::Options CopyList{23, false, false};
constexpr ListWindow::Options FindDrives{10, false, false};
// The values are the number of lines, whether Up and Down wrap round at the ends, and whether
// items can be marked.
constexpr ListWindow::Options MenuItems{10, true, false};

// Moves written as letters: U Up, D Down, H Home, E End, < PageUp, > PageDown.
Redraw Apply(ListWindow& window, const std::string& moves) {
    // Only the last move's redraw is returned, so a case can use the earlier moves to get into
    // position. An empty string gives Nothing.
    Redraw last = Redraw::Nothing;
    for (char move : moves) {
        switch (move) {
            case 'U': last = window.Up(); break;
            case 'D': last = window.Down(); break;
            case 'H': last = window.Home(); break;
            case 'E': last = window.End(); break;
            case '<': last = window.PageUp(); break;
            case '>': last = window.PageDown(); break;
            default: ADD_FAILURE() << "no move " << move;
        }
    }
    return last;
}

std::string Times(int n, char move) { return std::string(static_cast<std::size_t>(n), move); }

// Here previous is the line the highlight was on before, counted in the window as it stands after
// any scroll. The defaulted comparison makes a test fail when any of the three differs.
struct Position {
    int top, line, previous;
    bool operator==(const Position&) const = default;
};

Position At(const ListWindow& w) { return {w.Top(), w.HighlightLine(), w.PreviousLine()}; }

// Lets a failed comparison print the position in words.
std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << "top " << p.top << " line " << p.line << " previous " << p.previous;
}

TEST(ListWindow, MovesFollowEachProgramsRules) {
    struct Case {
        const char* what;
        ListWindow::Options options;
        // The count decides how far PageDown goes in a 23-line window. With 48 items it moves one
        // window on, to top 23, although the last window starts at 25; with 47 it goes straight to
        // the last window, 47 - 23 = 24. With 40 the last window starts at 17, and a second
        // PageDown finds nothing more to show.
        int count;
        std::string moves;  // the last one is the move under test
        Position expected;
        Redraw redraw;
    } const cases[] = {
        {"Up at the top of the list", CopyList, 40, "U", {0, 0, 0}, Redraw::Nothing},
        {"Up on line 0 with items above scrolls down",
         CopyList,
         40,
         ">U",
         {16, 0, 1},
         Redraw::ScrolledDown},
        {"Down on line 22 scrolls up; the bottom line is the new highlight",
         CopyList,
         40,
         "ED",
         {1, 22, 21},
         Redraw::ScrolledUp},
        {"Down on the last item does nothing and keeps the previous line",
         CopyList,
         40,
         ">ED",
         {17, 22, 0},
         Redraw::Nothing},
        {"Down stops at the end of a list that fits",
         CopyList,
         3,
         "DDD",
         {0, 2, 1},
         Redraw::Nothing},
        {"End goes to the window's last line, not the list's",
         CopyList,
         40,
         "E",
         {0, 22, 0},
         Redraw::Lines},
        {"End in a short list", CopyList, 5, "DE", {0, 4, 1}, Redraw::Lines},
        {"Home goes to the window's first line, no scrolling",
         CopyList,
         40,
         "E" + Times(5, 'D') + "H",
         {5, 0, 22},
         Redraw::Lines},
        {"PgDn with fewer than 47 left shows the last window",
         CopyList,
         40,
         "DD>",
         {17, 2, 1},
         Redraw::Window},
        {"PgDn with more than 46 left moves a window on",
         CopyList,
         48,
         ">",
         {23, 0, 0},
         Redraw::Window},
        {"PgDn with 46 left shows the last window", CopyList, 47, ">", {24, 0, 0}, Redraw::Window},
        {"PgDn past the end does nothing", CopyList, 40, ">>", {17, 0, 0}, Redraw::Nothing},
        {"PgDn in a list that fits does nothing", CopyList, 23, ">", {0, 0, 0}, Redraw::Nothing},
        {"PgUp at top 10 goes to 0",
         CopyList,
         40,
         "E" + Times(10, 'D') + "<",
         {0, 22, 21},
         Redraw::Window},
        {"PgUp at top 46 goes back one window", CopyList, 100, ">><", {23, 0, 0}, Redraw::Window},
        {"PgUp at the top does nothing", CopyList, 40, "<", {0, 0, 0}, Redraw::Nothing},
        {"drives: Down on the bottom row scrolls",
         FindDrives,
         12,
         Times(10, 'D'),
         {1, 9, 8},
         Redraw::ScrolledUp},
        {"drives: the last drive stops Down",
         FindDrives,
         12,
         Times(12, 'D'),
         {2, 9, 8},
         Redraw::Nothing},
        {"drives: Up on the top row scrolls back",
         FindDrives,
         12,
         Times(11, 'D') + Times(10, 'U'),
         {1, 0, 1},
         Redraw::ScrolledDown},
        {"menu: Up on the first item goes to the last",
         MenuItems,
         3,
         "U",
         {0, 2, 0},
         Redraw::Lines},
        {"menu: Down on the last item goes to the first",
         MenuItems,
         3,
         "DDD",
         {0, 0, 2},
         Redraw::Lines},
        {"menu: End and Home", MenuItems, 4, "EH", {0, 0, 3}, Redraw::Lines},
        {"menu: an empty page keeps the highlight on line 0",
         MenuItems,
         0,
         "UDE",
         {0, 0, 0},
         Redraw::Nothing},
        {"menu: PgDn never scrolls a wrapping window",
         MenuItems,
         10,
         ">",
         {0, 0, 0},
         Redraw::Nothing},
    };
    // Each case gets its own window, so no position carries over from one to the next.
    for (const Case& c : cases) {
        ListWindow window(c.options);
        window.Reset(c.count);
        EXPECT_EQ(Apply(window, c.moves), c.redraw) << c.what;
        EXPECT_EQ(At(window), c.expected) << c.what;
    }
}

TEST(ListWindow, MenuHighlightBeyondThePageMovesIntoIt) {
    ListWindow window(MenuItems);
    window.Reset(3);
    // SetHighlight does not pull the line back to the three items, whose last line is 2.
    window.SetHighlight(7);  // the start item of a page that lost items
    EXPECT_EQ(window.HighlightLine(), 7);
    EXPECT_EQ(window.Down(), Redraw::Lines);
    EXPECT_EQ(At(window), (Position{0, 0, 7}));
    window.SetHighlight(7);
    window.Up();
    EXPECT_EQ(At(window), (Position{0, 6, 7})) << "Up counts down from where it stands";
}

TEST(ListWindow, RereadKeepsTheWindowFullAndTheHighlightOnTheList) {
    // Previous equals the highlight line in each expected position, as the whole window is redrawn
    // and no old highlight is left to take off. In the third case the highlight starts on index 5
    // + 22 = 27, past the new last index 26. The line drops to 21 and the top to 27 - 23 = 4, so
    // it ends on index 25, one short of the last.
    struct Case {
        const char* what;
        int count;
        std::string moves;
        int newCount;
        Position expected;
    } const cases[] = {
        {"5 of 40 erased at top 10, line 20: both stay",
         40,
         "E" + Times(10, 'D') + "UU",
         35,
         {10, 20, 20}},
        {"3 of 30 erased at top 5: the window stays full",
         30,
         "E" + Times(5, 'D') + "UU",
         27,
         {4, 20, 20}},
        {"the list ends above the highlight: it moves up a line",
         30,
         "E" + Times(5, 'D'),
         27,
         {4, 21, 21}},
        {"shrank below the top: the end, highlight on the last", 40, ">DDDDD", 10, {0, 9, 9}},
        {"shrank to nothing", 40, ">DDDDD", 0, {0, 0, 0}},
        {"a short list that shrank", 10, Times(8, 'D'), 5, {0, 4, 4}},
        {"grew: nothing moves", 5, "E", 50, {0, 4, 4}},
    };
    for (const Case& c : cases) {
        ListWindow window(CopyList);
        window.Reset(c.count);
        Apply(window, c.moves);
        EXPECT_EQ(window.Reread(c.newCount), Redraw::Window) << c.what;
        EXPECT_EQ(At(window), c.expected) << c.what;
        // Checked apart from the positions above, so that a wrong expected value in the table
        // cannot hide a highlight past the list's end.
        EXPECT_LE(window.HighlightIndex(), window.LastIndex()) << c.what;
    }
}

TEST(ListWindow, PlaceShowsTheDirectoryLeftInTheMiddleOrTheLastWindow) {
    struct Case {
        int count, index;
        int top, line;
    } const cases[] = {
        {31, 5, 0, 5},     // in the first window: on its line
        {31, 22, 0, 22},   // the first window's last line
        {31, 25, 8, 17},   // 30 subdirectories: the last window
        {60, 30, 19, 11},  // 11 lines above it
        {60, 48, 37, 11},  // from here on, the last window
        {60, 47, 36, 11},
    };
    for (const auto& c : cases) {
        ListWindow window(CopyList);
        window.Reset(c.count);
        EXPECT_EQ(window.Place(c.index), Redraw::Window);
        EXPECT_EQ(At(window), (Position{c.top, c.line, c.line})) << c.count << " " << c.index;
        EXPECT_EQ(window.HighlightIndex(), c.index);
    }
}

TEST(ListWindow, ChooseTakesOnlyLinesThatShowAnItem) {
    ListWindow window(CopyList);
    window.Reset(5);
    EXPECT_EQ(window.Choose(3), Redraw::Lines);
    EXPECT_EQ(At(window), (Position{0, 3, 0}));
    // Choosing the line already highlighted needs no redraw.
    EXPECT_EQ(window.Choose(3), Redraw::Nothing);
    EXPECT_EQ(window.Choose(5), Redraw::Nothing) << "below the last item";
    EXPECT_EQ(window.Choose(-1), Redraw::Nothing);
    // The highlight has not moved, but previous has caught up with it: it was 0 after the first
    // choice.
    EXPECT_EQ(At(window), (Position{0, 3, 3}));
    window.Reset(0);
    EXPECT_EQ(window.Choose(0), Redraw::Nothing) << "an empty list's line 0 is already chosen";
    EXPECT_EQ(window.Choose(1), Redraw::Nothing);
}

TEST(ListWindow, MarksStayWithTheirItemsAndGoWithTheList) {
    ListWindow window({23, false, true});
    window.Reset(40);
    EXPECT_TRUE(window.ToggleMark());
    window.End();
    EXPECT_TRUE(window.ToggleMark());  // index 22
    window.Down();                     // scrolls: index 23 under the highlight
    EXPECT_FALSE(window.IsMarked(window.HighlightIndex()));
    EXPECT_TRUE(window.IsMarked(0));
    EXPECT_TRUE(window.IsMarked(22));
    EXPECT_EQ(window.MarkCount(), 2);
    window.Up();  // back on index 22: its mark is still there
    // True means that the mark was changed, not that the item is now marked: this call takes the
    // mark off.
    EXPECT_TRUE(window.ToggleMark());
    EXPECT_FALSE(window.IsMarked(22));
    EXPECT_EQ(window.MarkCount(), 1);

    // Index 22 lost its mark above, so the one on index 0 is all that is left, and a cut to ten
    // items does not touch it.
    window.SetCount(10);
    EXPECT_EQ(window.MarkCount(), 1) << "index 0 remains";
    window.SetCount(0);
    EXPECT_EQ(window.MarkCount(), 0);

    window.Reset(3);
    window.ToggleMark();
    // The count is the same as before, so it is the re-reading itself that drops the mark, not a
    // shorter list.
    window.Reread(3);
    EXPECT_EQ(window.MarkCount(), 0) << "a re-read list starts unmarked";
    EXPECT_FALSE(window.IsMarked(0));

    window.Reread(0);
    EXPECT_FALSE(window.ToggleMark()) << "the line of an empty list is no item";
    EXPECT_EQ(window.MarkCount(), 0);

    // With marking turned off in the options, ToggleMark refuses even on a line that shows an
    // item.
    ListWindow unmarked(CopyList);
    unmarked.Reset(5);
    EXPECT_FALSE(unmarked.ToggleMark());
    EXPECT_FALSE(unmarked.IsMarked(0));
}

// The content moves up when the highlight goes down past the bottom line. The numbers are checked
// as well because they have to match the function numbers of the video service.
TEST(ListWindow, ScrolledRedrawsNameTheirDirection) {
    EXPECT_EQ(ScrollOf(Redraw::ScrolledUp), ScrollDirection::Up);
    EXPECT_EQ(ScrollOf(Redraw::ScrolledDown), ScrollDirection::Down);
    EXPECT_EQ(static_cast<int>(ScrollDirection::Up), 6) << "the video service's functions";
    EXPECT_EQ(static_cast<int>(ScrollDirection::Down), 7);
}

}  // namespace
}  // namespace kelp
