#include "helpers/wait_input.h"

#include "helpers/mouse_event.h"

namespace kelp {

Input WaitInput(Console& console, bool mouse, const std::function<void()>& eachPass) {
    for (;;) {
        std::string key = console.ReadKey();
        if (eachPass) eachPass();
        if (!key.empty()) return key;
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
