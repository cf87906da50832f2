#include "platform/terminal/curses_terminal.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <termcap.h>

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/mouse_driver.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal_signals.h"

namespace kelp {

namespace {

// Whether the terminal type can place the cursor; one that cannot (dumb) would show screens
// of blanks. Read from the terminal database before curses sets any mode of the terminal.
bool AddressesCursor(const char* term) {
    if (term == nullptr || tgetent(nullptr, term) != 1) return true;  // newterm refuses it
    const char* move = tigetstr("cup");
    return move != nullptr && move != reinterpret_cast<char*>(-1);
}

constexpr const char* TooSmallNotice = "Kelp needs an 80x25 terminal";
constexpr int EscDelayMs = 25;

// A fault's last act: the terminal as the user had it, before the default action.
void EndCursesAtCrash() { endwin(); }

// Sequences of the xterm, tmux and Linux console keys that terminfo may lack.
struct Sequence {
    const char* bytes;
    int code;
};
const Sequence ExtraSequences[] = {
    {"\033[A", KEY_UP},       {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},     {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},    {"\033OD", KEY_LEFT},   {"\033[H", KEY_HOME},
    {"\033[F", KEY_END},      {"\033OH", KEY_HOME},   {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},    {"\033[4~", KEY_END},   {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},     {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE},   {"\033[6~", KEY_NPAGE}, {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},     {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},   {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},   {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},   {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)},  {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},    {"\033[[D", KEY_F(4)},  {"\033[[E", KEY_F(5)},
    {"\033[1;3Q", KEY_F(50)},
};

}  // namespace

int TerminalColour(int pcColour) {
    // PC order black, blue, green, cyan, red, magenta, brown, white in curses numbers.
    constexpr int Base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Base[pcColour & 7] + (pcColour & 8);
}

CellStyle StyleOf(std::uint8_t attribute, int colours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool blink = (attribute & 0x80) != 0;
    if (colours >= 16)
        return {TerminalColour(foreground), TerminalColour(background), false, blink};
    return {TerminalColour(foreground & 7), TerminalColour(background), (foreground & 8) != 0,
            blink};
}

std::string KeyStringOf(bool functionKey, int code) {
    if (!functionKey) return code < 0 ? std::string{} : CharacterKey(static_cast<char32_t>(code));
    switch (code) {
        case KEY_UP: return keys::Up;
        case KEY_DOWN: return keys::Down;
        case KEY_LEFT: return keys::Left;
        case KEY_RIGHT: return keys::Right;
        case KEY_HOME:
        case KEY_A1:
        case KEY_FIND: return keys::Home;
        case KEY_END:
        case KEY_C1:
        case KEY_SELECT: return keys::End;
        case KEY_PPAGE:
        case KEY_A3: return keys::PgUp;
        case KEY_NPAGE:
        case KEY_C3: return keys::PgDn;
        case KEY_IC: return keys::Ins;
        case KEY_DC: return keys::Del;
        case KEY_BACKSPACE: return keys::Backspace;
        case KEY_ENTER: return keys::Enter;
        case KEY_BTAB: return keys::extended(15);
        default: break;
    }
    // Function keys: F1-F10, F11-F12, and with Shift, Ctrl and Alt as xterm numbers them.
    struct Range {
        int first, last, scanCode;
    };
    constexpr Range Ranges[] = {
        {1, 10, 59}, {11, 12, 133}, {13, 22, 84}, {25, 34, 94}, {49, 58, 104}};
    for (const Range& r : Ranges)
        if (code >= KEY_F(r.first) && code <= KEY_F(r.last))
            return keys::extended(r.scanCode + code - KEY_F(r.first));
    return {};
}

CursesTerminal::CursesTerminal(bool mouse, BoxLines lines) : lines_(lines) {
    // Our handlers go in first, so that curses leaves these signals to us.
    signals_.emplace(EndCursesAtCrash);
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");

    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    const char* term = std::getenv("TERM");
    const bool addressed = AddressesCursor(term);
    if (addressed) screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        throw std::runtime_error(std::string("cannot drive the terminal of type ") +
                                 (term != nullptr ? term : "(none: TERM is not set)") +
                                 (addressed ? "" : " (it cannot place the cursor)"));
    }
    set_term(screen_);
    signals_->armCrashHook(true);
    raw();
    noecho();
    nonl();
    // Keys are read from a pad, which curses never refreshes on a read: nothing reaches
    // the terminal outside idle().
    input_ = newpad(1, 1);
    keypad(input_, TRUE);
    nodelay(input_, TRUE);
    meta(input_, TRUE);
    set_escdelay(EscDelayMs);
    for (const Sequence& s : ExtraSequences)
        if (key_defined(s.bytes) == 0) define_key(s.bytes, s.code);

    if (has_colors() && start_color() == OK) {
        colours_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
        // Pair 0 paints white on black, so that it serves one combination: the 64 of a
        // terminal of 8 colours need every pair it has.
        assume_default_colors(TerminalColour(7), TerminalColour(0));
    }
    if (mouse) {
        mouseinterval(0);
        const mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED |
                               BUTTON2_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED;
        mouse_ = mousemask(wanted, nullptr) != 0;
        // The terminal's own reports come to the decoder as bytes: the library would drop
        // a release whose press it did not see. (Its mouse is still read where it has
        // one of its own, such as gpm on the Linux console.)
        const char* report = tigetstr("kmous");
        if (mouse_ && report != nullptr && report != reinterpret_cast<char*>(-1))
            define_key(report, 0);
    }
}

CursesTerminal::~CursesTerminal() { restore(); }

void CursesTerminal::restore() {
    if (screen_ == nullptr) return;
    if (mouse_) mousemask(0, nullptr);
    curs_set(1);
    keypad(input_, FALSE);
    delwin(input_);
    signals_->armCrashHook(false);
    endwin();
    if (clearOnLeave_) {
        // The terminal's own screen, now shown again, is cleared with its clear sequence.
        const char* clear = tigetstr("clear");
        if (clear != nullptr && clear != reinterpret_cast<char*>(-1)) putp(clear);
        std::fflush(stdout);
    }
    delscreen(screen_);
    screen_ = nullptr;
    signals_.reset();
}

void CursesTerminal::handleSignals() {
    signals_->drain();
    if (const int ending = signals_->takeEnding()) {
        restore();
        DieBy(ending);
    }
    if (signals_->take(SIGTSTP)) suspend();
    if (signals_->take(SIGCONT)) {
        // Whoever had the terminal meanwhile may have changed its modes: take it afresh.
        endwin();
        repaint_ = true;
    }
    if (signals_->take(SIGWINCH)) resize();
}

void CursesTerminal::suspend() {
    endwin();
    signals_->stopUntilContinued();
    repaint_ = true;
}

void CursesTerminal::resize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    repaint_ = true;
}

constexpr wint_t ControlC = 3;
constexpr wint_t ControlZ = 26;

void CursesTerminal::poll(Keyboard& keyboard, MouseDriver& mouse) {
    handleSignals();
    // While the "needs 80x25" notice stands in for the screen, keys and clicks are read
    // and dropped: the program must not act on what the user cannot see. Ctrl-C passes.
    const bool shown = LINES >= Screen::Rows && COLS >= Screen::Columns;
    for (;;) {
        wint_t code = 0;
        const int kind = wget_wch(input_, &code);
        if (kind == ERR) break;
        const bool functionKey = kind == KEY_CODE_YES;
        if (functionKey && code == KEY_RESIZE) {
            repaint_ = true;
        } else if (functionKey && code == KEY_MOUSE) {
            MEVENT event{};
            if (getmouse(&event) == OK && shown)
                for (const MouseAction& a : DecodeMouse(event.bstate, event.y, event.x))
                    mouse.feed(a);
        } else if (!functionKey && code == ControlZ) {
            // Raw mode reads Ctrl-Z as a byte: it suspends, as it does in any terminal.
            suspend();
        } else if (!shown && !(!functionKey && code == ControlC)) {
            continue;  // Ctrl-C alone still ends the menu loop, whatever the size
        } else if (functionKey) {
            decoder_.feedKey(KeyStringOf(true, static_cast<int>(code)));
        } else {
            decoder_.feed(static_cast<char32_t>(code));
        }
    }
    for (DecodedInput& event : decoder_.take()) {
        if (auto* key = std::get_if<std::string>(&event))
            keyboard.push(std::move(*key));
        else
            mouse.feed(std::get<MouseAction>(event));
    }
}

void CursesTerminal::idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
                          std::chrono::milliseconds timeout) {
    handleSignals();
    render(screen);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_->descriptor(), POLLIN, 0}};
    const auto ms = static_cast<int>(std::min<long long>(timeout.count(), 1000 * 60 * 60));
    if (::poll(fds, 2, ms > 0 ? ms : 0) > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The terminal is gone: nothing can be shown or typed any more.
        restore();
        DieBy(SIGHUP);
    }
    poll(keyboard, mouse);
}

void CursesTerminal::beep() { ::beep(); }

short CursesTerminal::pairOf(int foreground, int background) {
    if (foreground == TerminalColour(7) && background == TerminalColour(0)) return 0;
    short& pair = pairs_[static_cast<std::size_t>(foreground * 16 + background)];
    if (pair == 0 && nextPair_ < COLOR_PAIRS) {
        init_pair(nextPair_, static_cast<short>(foreground), static_cast<short>(background));
        pair = nextPair_++;
    }
    return pair;
}

void CursesTerminal::drawCell(int row, int column, const Cell& cell) {
    const CellStyle style = StyleOf(cell.attribute, colours_);
    attr_t attributes = (style.bold ? A_BOLD : 0) | (style.blink ? A_BLINK : 0);
    short pair = 0;
    if (colours_ > 0)
        pair = pairOf(style.foreground, style.background);
    else if ((cell.attribute & 0x70) != 0)
        attributes |= A_REVERSE;  // no colours: a light background shows reversed
    const AsciiGlyph plain = Cp437ToAscii(cell.character);
    if (utf8_ && !(plain.lineDrawing && lines_ != BoxLines::Unicode)) {
        const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), L'\0'};
        cchar_t glyph{};
        setcchar(&glyph, text, attributes, pair, nullptr);
        mvwadd_wch(stdscr, row, column, &glyph);
    } else {
        chtype shown = static_cast<unsigned char>(plain.character);
        if (plain.lineDrawing)
            shown = lines_ == BoxLines::Ascii
                        ? static_cast<chtype>(LineDrawingAscii(plain.character))
                        : NCURSES_ACS(plain.character);
        mvwaddch(stdscr, row, column, shown | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
    }
}

void CursesTerminal::fillOutside(std::uint8_t border) {
    chtype blank = ' ';
    if (colours_ > 0) {
        const int background = TerminalColour(colours_ >= 16 ? border & 15 : border & 7);
        blank |= static_cast<chtype>(COLOR_PAIR(pairOf(TerminalColour(7), background)));
    }
    for (int row = 0; row < LINES; ++row) {
        if (row < Screen::Rows)
            mvwhline(stdscr, row, Screen::Columns, blank, COLS - Screen::Columns);
        else
            mvwhline(stdscr, row, 0, blank, COLS);
    }
}

void CursesTerminal::showCursor(const Screen& screen) {
    const int visible = fits_ && screen.cursorVisible() ? 1 : 0;
    if (visible) wmove(stdscr, screen.cursorRow(), screen.cursorColumn());
    if (visible != cursorShown_) {
        curs_set(visible);
        cursorShown_ = visible;
    }
}

void CursesTerminal::render(const Screen& screen) {
    const bool fits = LINES >= Screen::Rows && COLS >= Screen::Columns;
    if (fits != fits_) repaint_ = true;
    fits_ = fits;
    if (repaint_) {
        clearok(curscr, TRUE);
        werase(stdscr);
        borderShown_.reset();
        cursorShown_ = -1;
    }
    if (!fits_) {
        wattr_set(stdscr, A_NORMAL, 0, nullptr);
        mvwaddnstr(stdscr, 0, 0, TooSmallNotice, COLS);
    } else {
        if (borderShown_ != screen.border()) {
            fillOutside(screen.border());
            borderShown_ = screen.border();
        }
        for (int row = 0; row < Screen::Rows; ++row)
            for (int column = 0; column < Screen::Columns; ++column) {
                const Cell& cell = screen.at(row, column);
                Cell& shown =
                    shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
                if (repaint_ || cell != shown) {
                    drawCell(row, column, cell);
                    shown = cell;
                }
            }
    }
    repaint_ = false;
    showCursor(screen);
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace kelp
