#pragma once
// The real terminal, on ncursesw: shows the 80x25 screen with code page 437 glyphs and PC
// colours, turns keys and mouse reports into key strings and driver events, sleeps in
// poll() when the program idles, and restores the terminal on every way out (normal end,
// exception, termination and crash signals; suspend and resume redraw).
//
// Glyphs come from platform/cp437.h, key and mouse decoding from platform/key_decoder.h,
// signals from platform/terminal_signals.h; the colour mapping and the curses key table
// are free functions here so that tests can check them. This header includes no curses
// header: its macros would clash with ordinary member names.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal_signals.h"

// The curses types, by their tag names (SCREEN and WINDOW).
struct screen;
struct _win_st;

namespace kelp {

// Terminal colour number (curses order: 0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white, 8-15 bright) of a PC colour number 0-15.
int TerminalColour(int pcColour);

// How an attribute byte is drawn on a terminal with `colours` colours.
struct CellStyle {
    int foreground;  // terminal colour number
    int background;  // terminal colour number
    bool bold;       // bright foreground on a terminal of 8 colours
    bool blink;
    bool operator==(const CellStyle&) const = default;
};
CellStyle StyleOf(std::uint8_t attribute, int colours);

// The key string of one key that curses read (get_wch): a function key code when
// `functionKey` (KEY_CODE_YES), else a character (see CharacterKey). Empty for keys that
// give none.
std::string KeyStringOf(bool functionKey, int code);

// How boxes are drawn: with their Unicode glyphs (double lines included) where the
// locale is UTF-8, with the terminal's own line characters (single lines, as outside
// UTF-8), or with ASCII '+', '-' and '|', for fonts that lack the double lines.
enum class BoxLines { Unicode, Single, Ascii };

class CursesTerminal : public Terminal {
public:
    // Takes over the terminal on standard input and output; throws std::runtime_error
    // when there is none or curses cannot drive it. Without `mouse` the terminal keeps
    // its own use of the mouse (selecting text) and reports none.
    explicit CursesTerminal(bool mouse = true, BoxLines lines = BoxLines::Unicode);
    ~CursesTerminal() override;
    CursesTerminal(const CursesTerminal&) = delete;
    CursesTerminal& operator=(const CursesTerminal&) = delete;

    void poll(Keyboard& keyboard, MouseDriver& mouse) override;
    void idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
              std::chrono::milliseconds timeout) override;
    void beep() override;
    bool mouseAvailable() const override { return mouse_; }
    void clearOnLeave() override { clearOnLeave_ = true; }

private:
    void render(const Screen& screen);
    void drawCell(int row, int column, const Cell& cell);
    void fillOutside(std::uint8_t border);
    void showCursor(const Screen& screen);
    // Undoes every mode turned on, in reverse; once.
    void restore();
    void handleSignals();
    void resize();
    void suspend();
    short pairOf(int foreground, int background);

    ::screen* screen_ = nullptr;
    ::_win_st* input_ = nullptr;
    bool utf8_ = false;
    BoxLines lines_;
    bool mouse_ = false;
    int colours_ = 0;
    bool fits_ = true;
    bool clearOnLeave_ = false;
    bool repaint_ = true;
    int cursorShown_ = -1;  // -1 unknown, 0 hidden, 1 shown
    std::optional<std::uint8_t> borderShown_;
    std::array<std::array<Cell, Screen::Columns>, Screen::Rows> shown_{};
    std::array<short, 16 * 16> pairs_{};  // pair number by foreground * 16 + background
    short nextPair_ = 1;
    KeyDecoder decoder_;
    std::optional<TerminalSignals> signals_;
};

}  // namespace kelp
