#pragma once
// The terminal of screen tests: a queue of key strings, mouse events and looks at the
// screen. Each idle wait of the program delivers the next input (running the looks that
// stand before it); when the program waits and nothing is left, ScriptEnded is thrown so
// that a test can drive a whole program and then inspect the screen it left. A refresh
// (idle with timeout 0) delivers nothing.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/mouse_driver.h"
#include "platform/terminal/terminal.h"

namespace kelp {

class ScriptEnded : public std::runtime_error {
public:
    ScriptEnded() : std::runtime_error("script ended while the program waited for input") {}
};

class ScriptedTerminal : public Terminal {
public:
    explicit ScriptedTerminal(bool mouse = true) : mouse_(mouse) {}

    // One key string, delivered at one idle wait.
    ScriptedTerminal& key(std::string key);
    // Several keys, each at its own idle wait.
    ScriptedTerminal& keys(const std::vector<std::string>& keys);
    // Each character of `text` as a key, each at its own idle wait.
    ScriptedTerminal& type(const std::string& text);
    // Keys that all arrive together at one idle wait (typed ahead).
    ScriptedTerminal& typeAhead(const std::vector<std::string>& keys);
    // Mouse button (0 left, 1 right, 2 middle) pressed or released at a 1-based cell.
    ScriptedTerminal& press(int button, int row, int column);
    ScriptedTerminal& release(int button, int row, int column);
    ScriptedTerminal& click(int button, int row, int column);  // press, then release
    // Press and release at one idle wait, as a fast click or a tap arrives.
    ScriptedTerminal& quickClick(int button, int row, int column);
    // A look at the screen at the next idle wait, before the next input is delivered.
    ScriptedTerminal& look(std::function<void(const Screen&)> look);

    void poll(Keyboard& keyboard, MouseDriver& mouse) override;
    void idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
              std::chrono::milliseconds timeout) override;
    void beep() override { ++beeps_; }
    bool mouseAvailable() const override { return mouse_; }
    void clearOnLeave() override { clearsOnLeave_ = true; }

    int beeps() const { return beeps_; }
    int idles() const { return idles_; }
    bool finished() const { return steps_.empty(); }
    bool clearsOnLeave() const { return clearsOnLeave_; }

private:
    using Look = std::function<void(const Screen&)>;
    using Step = std::variant<std::vector<std::string>, std::vector<MouseAction>, Look>;
    std::deque<Step> steps_;
    bool mouse_;
    int beeps_ = 0;
    int idles_ = 0;
    bool clearsOnLeave_ = false;
};

}  // namespace kelp
