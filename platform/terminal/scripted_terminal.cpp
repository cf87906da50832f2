/*
 * Builder calls append steps to one queue, and idle() consumes it from the front. One step holds
 * all that a single wait delivers, so the grouping sets the timing: click() queues two steps,
 * quickClick() one. Looks use up no wait of their own.
 */
#include "platform/terminal/scripted_terminal.h"

#include "platform/keyboard.h"

namespace kelp {

ScriptedTerminal& ScriptedTerminal::key(std::string key) {
    steps_.emplace_back(std::vector<std::string>{std::move(key)});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::keys(const std::vector<std::string>& keys) {
    for (const auto& k : keys) key(k);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::type(const std::string& text) {
    // Cuts by byte: a character of two bytes in UTF-8 becomes two keys at two waits.
    for (char c : text) key(std::string(1, c));
    return *this;
}

ScriptedTerminal& ScriptedTerminal::typeAhead(const std::vector<std::string>& keys) {
    // An empty list still uses up one wait, whereas keys() with an empty list queues nothing.
    steps_.emplace_back(keys);
    return *this;
}

ScriptedTerminal& ScriptedTerminal::press(int button, int row, int column) {
    steps_.emplace_back(std::vector<MouseAction>{{true, button, row, column}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::release(int button, int row, int column) {
    steps_.emplace_back(std::vector<MouseAction>{{false, button, row, column}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::click(int button, int row, int column) {
    return press(button, row, column).release(button, row, column);
}

ScriptedTerminal& ScriptedTerminal::quickClick(int button, int row, int column) {
    steps_.emplace_back(
        std::vector<MouseAction>{{true, button, row, column}, {false, button, row, column}});
    return *this;
}

ScriptedTerminal& ScriptedTerminal::look(std::function<void(const Screen&)> look) {
    steps_.emplace_back(std::move(look));
    return *this;
}

void ScriptedTerminal::poll(Keyboard&, MouseDriver&) {}

void ScriptedTerminal::idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
                            std::chrono::milliseconds timeout) {
    if (timeout.count() == 0) return;  // a refresh during long work delivers nothing
    // Counts the wait that ends in ScriptEnded too.
    ++idles_;
    while (!steps_.empty()) {
        // Taken off the queue before it runs, so a look that throws is not run again, and
        // finished() is already true inside the last look.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (auto* look = std::get_if<Look>(&step)) {
            (*look)(screen);
            continue;
        }
        if (auto* keys = std::get_if<std::vector<std::string>>(&step)) {
            for (auto& k : *keys) keyboard.push(k);
        } else {
            for (const MouseAction& m : std::get<std::vector<MouseAction>>(step)) mouse.feed(m);
        }
        return;
    }
    // Looks at the end of the queue have run by now, in this same wait.
    throw ScriptEnded();
}

}  // namespace kelp
