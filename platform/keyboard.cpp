/*
 * Moves the front key out before the queue drops its slot.
 */
#include "platform/keyboard.h"

namespace kelp {

std::string Keyboard::pop() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

}  // namespace kelp
