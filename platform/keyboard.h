#pragma once
// The type-ahead buffer of key strings (0-2 bytes: a character, or 0 and a scan code),
// filled by the terminal and read by the console layer.
#include <deque>
#include <string>

namespace kelp {

class Keyboard {
public:
    void push(std::string key) { keys_.push_back(std::move(key)); }
    // The oldest key waiting, or an empty string when none is.
    std::string pop();
    bool empty() const { return keys_.empty(); }
    void clear() { keys_.clear(); }

private:
    std::deque<std::string> keys_;
};

}  // namespace kelp
