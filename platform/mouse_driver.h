#pragma once
// The mouse driver: presence, pointer show/hide counting, and per button (0 left,
// 1 right, 2 middle) the presses and releases since the last question with the position
// of the last one in virtual pixels (cell row r, column c, 1-based, is pixel
// x = (c - 1) * 8, y = (r - 1) * 8). Reading a count clears it.
#include <array>

namespace kelp {

// A mouse report in driver terms: button 0 left, 1 right, 2 middle, at a 1-based cell.
struct MouseAction {
    bool press;
    int button;
    int row;
    int column;
    bool operator==(const MouseAction&) const = default;
};

class MouseDriver {
public:
    struct ButtonInfo {
        int count = 0;
        int x = 0;
        int y = 0;
    };

    // Set by the machine: the terminal reports mouse events and the user allows it.
    void setAvailable(bool available) { available_ = available; }
    // Driver reset (interrupt 33h function 0): is a mouse there.
    bool reset();
    // The pointer is shown at level 0; showing again stays there, as the driver's counter did.
    void showCursor() {
        if (shown_ < 0) ++shown_;
    }
    void hideCursor() { --shown_; }
    int cursorLevel() const { return shown_; }

    ButtonInfo pressInfo(int button);
    ButtonInfo releaseInfo(int button);

    // Whether a loop asked for events since the last idle wait and an event is still
    // held for it: its next pass takes it, so the wait must not sleep. (A loop that
    // does not ask about the mouse sleeps as before.) Starts the next round of asking.
    bool heldForAsker();

    // Fed by the terminal, with 1-based cell positions. A release whose press was not seen
    // (a fast click that the terminal library reports as a release alone) counts as a
    // press and then a release there, as the PC's driver saw it.
    void press(int button, int row, int column);
    void release(int button, int row, int column);
    void feed(const MouseAction& action) {
        if (action.press)
            press(action.button, action.row, action.column);
        else
            release(action.button, action.row, action.column);
    }

private:
    bool available_ = false;
    int shown_ = -1;
    std::array<ButtonInfo, 3> presses_{};
    std::array<ButtonInfo, 3> releases_{};
    std::array<bool, 3> down_{};  // pressed and not yet released; a reset keeps it
    bool asked_ = false;          // a count was read since the last idle wait
};

}  // namespace kelp
