/*
 * Turns characters and decoded keys into key strings through a small state machine, and mouse
 * button states into press and release actions. feed and feedKey both end in step, which holds
 * back an Esc and the bytes after it until later input shows whether they form a sequence. take
 * flushes what is still held, so a sequence has to arrive whole between two calls of it. The mouse
 * decoding keeps no state.
 */
#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace kelp {

namespace {

// The character of a keypad key in application mode (Esc O and this letter): M Enter,
// X '=', j-y the characters * + , - . / 0-9; empty for the rest.
std::string KeypadKey(int letter) {
    if (letter == 'M') return keys::Enter;
    if (letter == 'X') return "=";
    // The letters lie 0x40 above their characters: 'j' (0x6A) gives '*' (0x2A) and 'p' (0x70)
    // gives '0' (0x30).
    if (letter >= 'j' && letter <= 'y') return std::string(1, static_cast<char>(letter - 0x40));
    return {};
}

bool IsSequenceFinal(int c) { return c >= 0x40 && c <= 0x7E; }
bool IsSequenceMiddle(int c) { return c >= 0x20 && c <= 0x3F; }

}  // namespace

std::string CharacterKey(char32_t character) {
    if (character == 8 || character == 127) return keys::Backspace;
    if (character == '\n' || character == '\r') return keys::Enter;
    if (character > 0 && character < 127) return std::string(1, static_cast<char>(character));
    // Character 0 fails the test above and ends here as no key.
    if (character < 128) return {};
    const auto cp437 = UnicodeToCp437(character);
    return cp437 ? std::string(1, static_cast<char>(*cp437)) : std::string{};
}

void KeyDecoder::release() {
    if (held_ == Held::Nothing) return;
    keys_.push_back(keys::Esc);
    for (char c : sequence_) keys_.emplace_back(1, c);
    held_ = Held::Nothing;
    sequence_.clear();
}

void KeyDecoder::feed(char32_t character) {
    const std::string key = CharacterKey(character);
    // An empty key passes -1, which lies outside both sequence ranges. The unsigned cast keeps
    // code page 437 bytes above 127 from turning negative.
    step(key, key.size() == 1 ? static_cast<unsigned char>(key[0]) : -1);
}

void KeyDecoder::feedKey(const std::string& key) { step(key, -1); }

void KeyDecoder::step(const std::string& key, int c) {
    switch (held_) {
    case Held::Nothing:
        break;
    case Held::Escape:
        if (key == keys::F2) {
            held_ = Held::Nothing;
            keys_.push_back(keys::AltF2);
            return;
        }
        if (c == 'O' || c == '[') {
            held_ = c == 'O' ? Held::Ss3 : Held::Csi;
            sequence_ = key;
            return;
        }
        // No sequence after all: the Esc goes out first, then the key in hand is treated below as
        // if nothing had been held, so a second Esc is held anew.
        release();
        break;
    case Held::Ss3:
    case Held::Csi:
        // After Esc [ the bytes '1', '5' are collected here, and '~' (0x7E) then ends the sequence
        // without a key.
        if (held_ == Held::Csi && IsSequenceMiddle(c)) {
            sequence_ += key;
            return;
        }
        if (IsSequenceFinal(c)) {
            const std::string keypad = held_ == Held::Ss3 ? KeypadKey(c) : std::string{};
            held_ = Held::Nothing;
            sequence_.clear();
            if (!keypad.empty()) keys_.push_back(keypad);
            return;
        }
        release();
        break;
    }
    if (key == keys::Esc)
        held_ = Held::Escape;
    else if (!key.empty())
        keys_.push_back(key);
}

std::vector<std::string> KeyDecoder::take() {
    // An Esc that nothing followed in this batch was the Esc key itself.
    release();
    std::vector<std::string> out;
    out.swap(keys_);
    return out;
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
            // The click bits count in both passes, so a click reported alone gives a press and a
            // release. For the right button (driver 1, library 3) Clicked becomes 4 << 10 = 4096.
            const unsigned long wanted = Of(button, press ? Pressed : Released) |
                                         Of(button, Clicked | DoubleClicked | TripleClicked);
            if (buttonState & wanted) actions.push_back({press, driver, row + 1, column + 1});
        }
    return actions;
}

}  // namespace kelp
