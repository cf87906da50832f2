#pragma once
// Keys and mouse reports as the programs see them, made from what the terminal library
// read. Pure: no terminal, no library, so that tables and a fuzzer check it from bytes.
#include <string>
#include <variant>
#include <vector>

#include "platform/mouse_driver.h"

namespace kelp {

// The key string of one character read from the terminal (a byte, or the code point of a
// character typed outside ASCII): Enter for CR and LF, Backspace for 8 and 127, the code
// page 437 code of a character outside ASCII; empty for those that give no key.
std::string CharacterKey(char32_t character);

// One thing read from the terminal: a key string, or a mouse button pressed or released.
using DecodedInput = std::variant<std::string, MouseAction>;

// Turns what the terminal library reads in one go into key strings and mouse events.
// - Esc arriving together with another character (a printable one, Enter, Backspace,
//   Tab) is that key with Alt, as terminals whose Alt sends an Esc prefix send it: a key
//   no program knows, dropped whole. Esc with F2 becomes Alt-F2; Esc alone stays Esc.
// - Sequences that the library left undecoded never reach the program as an Esc: the
//   keypad's (Esc O and a letter, from a keypad in application mode) give the key's
//   character, any other Esc O or Esc [ sequence gives no key.
// - Mouse reports, in both encodings (Esc [ M and three bytes; Esc [ < b ; x ; y M or m),
//   give their press or release at the cell, nothing off the 80x25 screen; a wheel step
//   gives Up or Down, never a click.
class KeyDecoder {
public:
    // A character as read: a key of its own or a byte of an undecoded sequence.
    void feed(char32_t character);
    // A key that the library decoded, as its key string (empty for one no program knows).
    void feedKey(const std::string& key);
    // What was decoded so far; a held Esc goes out as Esc, a sequence cut off as no key.
    std::vector<DecodedInput> take();

private:
    enum class Held { Nothing, Escape, Ss3, Csi, Mouse };
    // One key read; `character` is its byte for a single character, else -1.
    void step(const std::string& key, int character);
    // What is held, as it counts when nothing more of it comes.
    void release();
    void pushKey(std::string key) { events_.emplace_back(std::move(key)); }
    // A whole report: its button code (Esc [ M less 32, or the SGR number) at a 1-based
    // cell; `released` for the SGR final m.
    void mouseReport(int code, int column, int row, bool released);
    // An SGR report from its parameters "b;x;y" (what follows "[<").
    void sgrReport(const std::string& parameters, bool released);

    std::vector<DecodedInput> events_;
    Held held_ = Held::Nothing;
    std::string sequence_;         // the characters after a held Esc
    std::vector<int> mouseBytes_;  // of an Esc [ M report, less 32 each
    int buttonDown_ = -1;          // of the last press: an Esc [ M release names no button
};

// The button state of a mouse report, laid out as curses lays out its mmask_t (version
// 2): five bits for each button 1-3 (left, middle, right), at 5 * (button - 1).
namespace mousebits {
constexpr unsigned long Released = 1, Pressed = 2, Clicked = 4;
constexpr unsigned long DoubleClicked = 8, TripleClicked = 16;
constexpr unsigned long Of(int button, unsigned long bit) { return bit << (5 * (button - 1)); }
}  // namespace mousebits

// The driver events of a mouse report (its button state) at a 0-based terminal cell,
// presses first; nothing for a report outside the 80x25 screen.
std::vector<MouseAction> DecodeMouse(unsigned long buttonState, int row, int column);

}  // namespace kelp
