#pragma once
// What an input means on kelpcopy's main screen: an action from the key table, or from
// where a click fell (a function, a list line, a legend word, the right or middle button).
#include <array>
#include <optional>
#include <string>

#include "filemanager/filemanager_program.h"
#include "helpers/key_table.h"
#include "helpers/wait_input.h"

namespace kelp {

enum class SelectAction {
    None,  // a key without a meaning: the highlight is drawn again
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Mark,             // "+": the highlighted file's mark toggled, then Down
    SwitchPanel,      // Tab, the middle button, "Change": the other area takes the keys
    Choose,           // Enter: the selection ends
    Back,             // Esc, the right button, "Exit": the selection ends with Back
    PointAtFunction,  // a left press on a function: the box takes the keys, on it
    PointAtLine,      // a left press on a list line: the highlight on it, its release chooses
    TakeFunction,     // a left release on a function: the box takes it and the wait goes on
    SortNow,          // a left release on a sort while the file list is shown: it sorts
    ChooseArmed,      // a left release on a list line after a press on one: Enter
};

// An input's meaning: the action and the function or list line it names.
struct SelectMeaning {
    SelectAction action = SelectAction::None;
    int line = 0;
};

constexpr std::array<KeyAction<SelectAction>, 10> SelectKeys = {{
    {&keys::Up, SelectAction::Up},
    {&keys::Plus, SelectAction::Mark},
    {&keys::Down, SelectAction::Down},
    {&keys::End, SelectAction::End},
    {&keys::PgDn, SelectAction::PageDown},
    {&keys::PgUp, SelectAction::PageUp},
    {&keys::Home, SelectAction::Home},
    {&keys::Esc, SelectAction::Back},
    {&keys::Tab, SelectAction::SwitchPanel},
    {&keys::Enter, SelectAction::Choose},
}};

// The action of a key; None for a key the table does not hold.
SelectAction ActionOfKey(const std::string& key);

// The meaning of a click at `place`; none for a click that means nothing (the wait goes
// on). `filesShown`: the list window shows the file list; `armed`: a left press on a list
// line came before. Changes nothing.
std::optional<SelectMeaning> ClickMeaning(const MouseHit& hit, const ClickPlace& place,
                                          bool filesShown, Function function, bool armed);

}  // namespace kelp
