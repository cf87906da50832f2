#pragma once
// Keys and mouse reports as the programs see them, made from what the terminal library
// read. Pure: no terminal, no library, so that tables and a fuzzer check it from bytes.
#include <string>
#include <vector>

namespace kelp {

// The key string of one character read from the terminal (a byte, or the code point of a
// character typed outside ASCII): Enter for CR and LF, Backspace for 8 and 127, the code
// page 437 code of a character outside ASCII; empty for those that give no key.
std::string CharacterKey(char32_t character);

// Turns what the terminal library reads in one go into key strings. An Esc immediately
// followed by F2 (which arrive together from terminals whose Alt sends an Esc prefix, and
// from the Linux console) becomes Alt-F2. Sequences that the library left undecoded never
// reach the program as an Esc: the keypad's (Esc O and a letter, from a keypad in
// application mode) give the key's character, any other Esc O or Esc [ sequence gives no
// key.
class KeyDecoder {
public:
    // A character as read: a key of its own or a byte of an undecoded sequence.
    void feed(char32_t character);
    // A key that the library decoded, as its key string (empty for one no program knows).
    void feedKey(const std::string& key);
    // The key strings decoded so far; what is held goes out as the keys it was.
    std::vector<std::string> take();

private:
    enum class Held { Nothing, Escape, Ss3, Csi };
    // One key read; `character` is its byte for a single character, else -1.
    void step(const std::string& key, int character);
    // The held Esc and what followed it, as the keys they were.
    void release();

    std::vector<std::string> keys_;
    Held held_ = Held::Nothing;
    std::string sequence_;  // the characters after a held Esc
};

// The button state of a mouse report, laid out as curses lays out its mmask_t (version
// 2): five bits for each button 1-3 (left, middle, right), at 5 * (button - 1).
namespace mousebits {
constexpr unsigned long Released = 1, Pressed = 2, Clicked = 4;
constexpr unsigned long DoubleClicked = 8, TripleClicked = 16;
constexpr unsigned long Of(int button, unsigned long bit) { return bit << (5 * (button - 1)); }
}  // namespace mousebits

// A mouse report in driver terms: button 0 left, 1 right, 2 middle, at a 1-based cell.
struct MouseAction {
    bool press;
    int button;
    int row;
    int column;
    bool operator==(const MouseAction&) const = default;
};
// The driver events of a mouse report (its button state) at a 0-based terminal cell,
// presses first; nothing for a report outside the 80x25 screen.
std::vector<MouseAction> DecodeMouse(unsigned long buttonState, int row, int column);

}  // namespace kelp
