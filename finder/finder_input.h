#pragma once
// What a key means on kelpfind's two waiting screens: the drive list with the name field,
// and a hit. The finder has no mouse (a wheel arrives as Up and Down).
#include <array>
#include <string>

#include "helpers/key_table.h"
#include "platform/keys.h"

namespace kelp {

enum class EntryAction {
    None,  // a key the field does not take: the highlight is drawn again
    Up,
    Down,    // the drive choice
    Search,  // Enter: the name is checked, then searched for
    Leave,   // Esc: the program ends
    Left,
    Right,
    Home,
    End,  // the field's cursor
    Delete,
    Backspace,
    Insert,  // the field's text
    Type,    // a character of a name (8.3 characters and wildcards)
};

enum class HitAction {
    Next,  // any key but Esc: the next hit
    Stop,  // Esc: the search ends
};

constexpr std::array<KeyAction<EntryAction>, 11> EntryKeys = {{
    {&keys::Up, EntryAction::Up},
    {&keys::Down, EntryAction::Down},
    {&keys::Enter, EntryAction::Search},
    {&keys::Esc, EntryAction::Leave},
    {&keys::Left, EntryAction::Left},
    {&keys::Right, EntryAction::Right},
    {&keys::Home, EntryAction::Home},
    {&keys::End, EntryAction::End},
    {&keys::Del, EntryAction::Delete},
    {&keys::Backspace, EntryAction::Backspace},
    {&keys::Ins, EntryAction::Insert},
}};

constexpr std::array<KeyAction<HitAction>, 1> HitKeys = {{
    {&keys::Esc, HitAction::Stop},
}};

// Characters the name field takes: the 8.3 name characters and the wildcards.
constexpr bool IsNameCharacter(unsigned char c) {
    return c == 33 || (c >= 35 && c <= 42) || c == 45 || c == 46 || (c >= 48 && c <= 57) ||
           (c >= 63 && c <= 90) || (c >= 94 && c <= 122);
}

// The action of a key on the drive list and name field: a named key from the table, a
// name character Type, any other None.
inline EntryAction EntryActionOf(const std::string& key) {
    const bool character = key.size() == 1 && IsNameCharacter(static_cast<unsigned char>(key[0]));
    return ActionOfKey(EntryKeys, key, character ? EntryAction::Type : EntryAction::None);
}

inline HitAction HitActionOf(const std::string& key) {
    return ActionOfKey(HitKeys, key, HitAction::Next);
}

}  // namespace kelp
