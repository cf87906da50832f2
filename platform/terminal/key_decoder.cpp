#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal/cp437.h"

namespace kelp {

namespace {

// The character of a keypad key in application mode (Esc O and this letter): M Enter,
// X '=', j-y the characters * + , - . / 0-9; empty for the rest.
std::string KeypadKey(int letter) {
    if (letter == 'M') return keys::Enter;
    if (letter == 'X') return "=";
    if (letter >= 'j' && letter <= 'y') return std::string(1, static_cast<char>(letter - 0x40));
    return {};
}

// What a terminal whose Alt sends Esc sends after it for Alt with a key: any character
// but Esc and the controls, and Enter, Backspace and Tab.
bool IsAltKey(int c) { return c >= 32 || c == '\r' || c == '\b' || c == '\t'; }

bool IsSequenceFinal(int c) { return c >= 0x40 && c <= 0x7E; }
bool IsSequenceMiddle(int c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

std::string CharacterKey(char32_t character) {
    if (character == 8 || character == 127) return keys::Backspace;
    if (character == '\n' || character == '\r') return keys::Enter;
    if (character > 0 && character < 127) return std::string(1, static_cast<char>(character));
    if (character < 128) return {};
    const auto cp437 = UnicodeToCp437(character);
    return cp437 ? std::string(1, static_cast<char>(*cp437)) : std::string{};
}

void KeyDecoder::release() {
    switch (held_) {
        case Held::Nothing:
        case Held::Mouse:  // the rest of its report follows, in this read or the next
            return;
        case Held::Escape: pushKey(keys::Esc); break;
        case Held::Ss3:
        case Held::Csi:
            // Cut off: Alt with O or [ (no key), then what followed as the keys it was.
            for (char c : sequence_.substr(1)) pushKey(std::string(1, c));
            break;
    }
    held_ = Held::Nothing;
    sequence_.clear();
}

void KeyDecoder::feed(char32_t character) {
    if (held_ == Held::Mouse) {
        // The three bytes of an Esc [ M report: the button code, column and row, plus 32.
        mouseBytes_.push_back(static_cast<int>(character & 0xFFFF) - 32);
        if (mouseBytes_.size() < 3) return;
        held_ = Held::Nothing;
        mouseReport(mouseBytes_[0], mouseBytes_[1], mouseBytes_[2], false);
        mouseBytes_.clear();
        return;
    }
    const std::string key = CharacterKey(character);
    step(key, key.size() == 1 ? static_cast<unsigned char>(key[0]) : -1);
}

void KeyDecoder::feedKey(const std::string& key) {
    // Backspace and Enter may come decoded (terminfo's kbs and kent): still characters.
    step(key, key.size() == 1 ? static_cast<unsigned char>(key[0]) : -1);
}

void KeyDecoder::step(const std::string& key, int c) {
    switch (held_) {
        case Held::Nothing: break;
        case Held::Mouse:  // a key the library decoded: the report was cut off
            held_ = Held::Nothing;
            mouseBytes_.clear();
            break;
        case Held::Escape:
            if (key == keys::F2) {
                held_ = Held::Nothing;
                pushKey(keys::AltF2);
                return;
            }
            if (c == 'O' || c == '[') {
                held_ = c == 'O' ? Held::Ss3 : Held::Csi;
                sequence_ = key;
                return;
            }
            if (IsAltKey(c)) {
                held_ = Held::Nothing;  // Alt with this key, which no program knows
                return;
            }
            release();
            break;
        case Held::Ss3:
        case Held::Csi:
            if (held_ == Held::Csi && IsSequenceMiddle(c)) {
                sequence_ += key;
                return;
            }
            if (IsSequenceFinal(c)) {
                const bool ss3 = held_ == Held::Ss3;
                const std::string sequence = std::exchange(sequence_, {});
                held_ = Held::Nothing;
                if (ss3) {
                    if (std::string keypad = KeypadKey(c); !keypad.empty())
                        pushKey(std::move(keypad));
                } else if (sequence == "[" && c == 'M') {
                    held_ = Held::Mouse;
                } else if (sequence.starts_with("[<") && (c == 'M' || c == 'm')) {
                    sgrReport(sequence.substr(2), c == 'm');
                }
                return;
            }
            release();
            break;
    }
    if (key == keys::Esc)
        held_ = Held::Escape;
    else if (!key.empty())
        pushKey(key);
}

void KeyDecoder::sgrReport(const std::string& parameters, bool released) {
    int values[3] = {};
    std::size_t at = 0;
    for (int& value : values) {
        if (at > parameters.size()) return;
        const std::size_t end = std::min(parameters.find(';', at), parameters.size());
        const std::string digits = parameters.substr(at, end - at);
        const bool number = !digits.empty() && digits.size() <= 5 &&
                            digits.find_first_not_of("0123456789") == std::string::npos;
        if (!number) return;
        value = std::stoi(digits);
        at = end + 1;
    }
    if (at != parameters.size() + 1) return;
    mouseReport(values[0], values[1], values[2], released);
}

void KeyDecoder::mouseReport(int code, int column, int row, bool released) {
    code &= ~(4 | 8 | 16);                     // Shift, Alt and Ctrl held with the button
    if (code < 0 || (code & 32) != 0) return;  // the pointer moved: not asked for
    if ((code & 64) != 0) {
        // A wheel step moves as the arrow keys do; sideways steps and releases do nothing.
        if (!released && (code & 3) <= 1) pushKey((code & 3) == 0 ? keys::Up : keys::Down);
        return;
    }
    // Reports number the buttons 0 left, 1 middle, 2 right; an Esc [ M release is 3 and
    // names none: it is the last button pressed, or the left one.
    constexpr int DriverButton[] = {0, 2, 1};
    const bool anonymous = (code & 3) == 3;
    const int button = anonymous ? std::max(buttonDown_, 0) : DriverButton[code & 3];
    const bool press = !anonymous && !released;
    if (press)
        buttonDown_ = button;
    else if (button == buttonDown_)
        buttonDown_ = -1;
    if (row < 1 || row > Screen::Rows || column < 1 || column > Screen::Columns) return;
    events_.emplace_back(MouseAction{press, button, row, column});
}

std::vector<DecodedInput> KeyDecoder::take() {
    release();
    return std::exchange(events_, {});
}

std::vector<MouseAction> DecodeMouse(unsigned long buttonState, int row, int column) {
    if (row < 0 || row >= Screen::Rows || column < 0 || column >= Screen::Columns) return {};
    using namespace mousebits;
    // The library numbers the middle button 2 and the right one 3; the driver counts left,
    // right, middle.
    constexpr int LibraryButton[] = {1, 3, 2};
    std::vector<MouseAction> actions;
    for (bool press : {true, false})
        for (int driver = 0; driver < 3; ++driver) {
            const int button = LibraryButton[driver];
            const unsigned long wanted = Of(button, press ? Pressed : Released) |
                                         Of(button, Clicked | DoubleClicked | TripleClicked);
            if (buttonState & wanted) actions.push_back({press, driver, row + 1, column + 1});
        }
    return actions;
}

}  // namespace kelp
