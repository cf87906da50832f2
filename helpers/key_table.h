#pragma once
// A screen's keys as a constexpr table: each key string and the action it means there.
#include <array>
#include <cstddef>
#include <string>

namespace kelp {

template <class Action>
struct KeyAction {
    const std::string* key;  // one of keys:: (a table cannot hold strings themselves)
    Action action;
};

// The action of `key` in `table`, else `otherwise`.
template <class Action, std::size_t N>
Action ActionOfKey(const std::array<KeyAction<Action>, N>& table, const std::string& key,
                   Action otherwise = Action::None) {
    for (const KeyAction<Action>& entry : table)
        if (*entry.key == key) return entry.action;
    return otherwise;
}

}  // namespace kelp
