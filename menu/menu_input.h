#pragma once
// What an input means on kelpmenu's two screens: an action of the screen, from a key
// table or from where a click fell (an item, a legend word, the right button).
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "helpers/key_table.h"
#include "helpers/list_window.h"
#include "helpers/wait_input.h"
#include "menu/menu_layout.h"

namespace kelp {

enum class MenuAction {
    None,  // a key without a meaning, a press beside a title: the highlight is drawn again
    Up,
    Down,
    Home,
    End,
    Choose,        // a press on an item: the highlight on it
    ChooseAndRun,  // a first letter: the first item with it runs
    Run,           // Enter, or a release on an item: the highlighted item runs
    NextPage,
    PreviousPage,
    Edit,
    Delete,
    Add,
    DosCommand,
    Setup,
    Leave,
};

enum class SetupAction {
    None,  // as the menu's
    Up,
    Down,
    Home,
    End,
    Choose,  // a press on a row: the highlight on it
    Change,  // the highlighted row's value
    Leave,
};

// An input's meaning on a screen: the action and the list line it names (Choose).
template <class Action>
struct Meaning {
    Action action;
    int line = 0;
};

template <class Action>
struct WordAction {
    menulayout::ColumnSpan word;
    Action action;
};

// The action of the legend word at `column`, if a word is there.
template <class Action, std::size_t N>
std::optional<Action> ActionOfWord(const std::array<WordAction<Action>, N>& words, int column) {
    for (const WordAction<Action>& entry : words)
        if (entry.word.Holds(column)) return entry.action;
    return std::nullopt;
}

// The list line on the hit's row, when that row shows one of the list's `count` lines.
inline std::optional<int> ListLineOf(const MouseHit& hit, const menulayout::ListPlace& place,
                                     int count) {
    const int line = hit.row - place.firstRow;
    if (line < 0 || line >= count) return std::nullopt;
    return line;
}

// Whether the hit is on `text` as the list shows it, not on the blanks right of it.
inline bool OnText(const MouseHit& hit, const menulayout::ListPlace& place,
                   const std::string& text) {
    return place.column <= hit.column && hit.column < place.column + static_cast<int>(text.size());
}

// Moves `list` for the actions both screens share (Up, Down, Home, End, Choose); false,
// and nothing moved, for any other action.
template <class Action>
bool MoveList(ListWindow& list, const Meaning<Action>& meaning) {
    switch (meaning.action) {
        case Action::Up: list.Up(); return true;
        case Action::Down: list.Down(); return true;
        case Action::Home: list.Home(); return true;
        case Action::End: list.End(); return true;
        case Action::Choose: list.Choose(meaning.line); return true;
        default: return false;
    }
}

// The meaning of a click on a screen with a list and a legend. A left press on a line's
// text chooses it, beside the text it means None (the highlight is drawn again); a left
// release on a line's text is `releaseOnText`, when the screen gives it one, on the legend
// row its word's action; the right button's release is Leave. Other clicks mean nothing.
template <class Action, std::size_t N>
std::optional<Meaning<Action>> ClickMeaning(const MouseHit& hit, const menulayout::ListPlace& place,
                                            int count, const std::function<std::string(int)>& text,
                                            std::optional<Action> releaseOnText,
                                            const std::array<WordAction<Action>, N>& words) {
    if (hit.button == MouseButton::Right) {
        if (hit.press) return std::nullopt;
        return Meaning<Action>{Action::Leave};
    }
    if (hit.button != MouseButton::Left) return std::nullopt;
    const std::optional<int> line = ListLineOf(hit, place, count);
    const bool onText = line && OnText(hit, place, text(*line));
    if (hit.press) {
        if (!line) return std::nullopt;
        if (!onText) return Meaning<Action>{Action::None};
        return Meaning<Action>{Action::Choose, *line};
    }
    if (onText && releaseOnText) return Meaning<Action>{*releaseOnText};
    if (hit.row != menulayout::LegendRow) return std::nullopt;
    if (const auto action = ActionOfWord(words, hit.column)) return Meaning<Action>{*action};
    return std::nullopt;
}

}  // namespace kelp
