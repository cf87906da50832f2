#include "helpers/wait_input.h"

#include "helpers/mouse_event.h"

namespace kelp {

InputEvent WaitInput(Console& console, bool mouse, const std::function<void()>& eachPass) {
    for (;;) {
        std::string key = console.ReadKey();
        if (eachPass) eachPass();
        if (!key.empty()) {
            // Every pass shows the pointer, as the mouse poll does, so that a screen that
            // hides it after each event finds it shown again.
            if (mouse) console.machine().mouse.showCursor();
            return key;
        }
        if (mouse) {
            int column = 0;
            int row = 0;
            int event = 0;
            MouseEvent(console.machine().mouse, column, row, event);
            if (event != 0) {
                const bool press = event <= mouseevent::MiddlePress;
                return MouseHit{static_cast<MouseButton>((event - 1) % 3), press, row, column};
            }
        }
        console.machine().idle();
    }
}

}  // namespace kelp
