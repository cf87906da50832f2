#pragma once
// The programs' one input model: a key string or a mouse hit, read through one wait that
// draws the screen and sleeps until something comes (the machine's idle wait). Each screen
// maps the event to an action of its own.
#include <functional>
#include <string>
#include <variant>

#include "console/console.h"
#include "platform/mouse_driver.h"

namespace kelp {

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

// A mouse press or release of one button at a 1-based text cell.
struct MouseHit {
    MouseButton button;
    bool press;
    int row;
    int column;
    bool operator==(const MouseHit&) const = default;
};

// A key string (never empty), or a mouse hit.
using InputEvent = std::variant<std::string, MouseHit>;

// Passes until an event comes, each taking the oldest key, else (with `mouse`) one mouse
// event as MouseEvent orders them (presses first, buttons left, right, middle).
// `eachPass` (a clock on the screen) runs on every pass, after the key is read; the idle
// wait sleeps between passes. With `mouse`, every pass shows the pointer (a pass that
// reads a key too).
InputEvent WaitInput(Console& console, bool mouse, const std::function<void()>& eachPass = {});

// The key of an event; "" for a mouse hit.
inline const std::string& KeyOf(const InputEvent& input) {
    static const std::string none;
    const std::string* key = std::get_if<std::string>(&input);
    return key != nullptr ? *key : none;
}

}  // namespace kelp
