/*
 * Shows a PC text screen through curses and turns the terminal's input into key strings and mouse
 * driver events. Each call of idle() handles waiting signals, draws the cells that changed, sleeps
 * until input, a signal or the timeout, and then lets poll() read all that has arrived, keys
 * passing through KeyDecoder. The handlers of the deferred signals just set a flag and write to a
 * pipe; handleSignals() does the work later, outside the handler. That state is global, so one
 * terminal can run at a time, and restore() must undo the constructor before another starts.
 */
#include "platform/curses_terminal.h"

// Both must stand before curses.h: the first keeps its functions from being macros that would
// clash with names such as beep, the second declares the wide-character calls used below.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/keys.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

namespace kelp {

namespace {

constexpr const char* TooSmallNotice = "Kelp needs an 80x25 terminal";
// How long curses waits after an Esc byte for the rest of a key sequence; a longer wait would
// delay the Esc key itself.
constexpr int EscDelayMs = 25;

// Only one terminal runs at a time; its signal handlers talk to it through these.
volatile std::sig_atomic_t cursesActive = 0;
// Indexed by signal number. A signal that comes twice before Take sees it counts once.
volatile std::sig_atomic_t pendingSignals[NSIG] = {};
// The handler writes to [1], and idle() waits on [0] beside the keyboard. -1 means that no
// terminal is running.
int signalPipe[2] = {-1, -1};

constexpr int DeferredSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int TerminatingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SavedAction {
    int signal;
    struct sigaction action;
};
// Holds just the signals whose handlers Install replaced, so RestoreSignals leaves the ignored
// ones alone.
std::vector<SavedAction> savedActions;

// The flag is set before the byte is written, so whoever the byte wakes finds it. The write fails
// when the pipe is full, which does no harm: bytes are already waiting there. errno is put back
// for the code that was interrupted.
extern "C" void OnDeferredSignal(int signal) {
    const int saved = errno;
    pendingSignals[signal] = 1;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The last act before the default action of a crash: give the user their terminal back.
extern "C" void OnCrashSignal(int signal) {
    // Cleared first, so that a second crash inside endwin does not call it again.
    if (cursesActive) {
        cursesActive = 0;
        endwin();
    }
    raise(signal);  // the handler was reset on entry: this is the default action
}

// Sets a handler without saving the old one; suspend() uses it to put ours back without a second
// entry in savedActions.
void SetHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void Install(int signal, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) return;  // ignored by whoever started us: keep it so
    SetHandler(signal, handler, flags);
    savedActions.push_back({signal, old});
}

void InstallSignals() {
    for (int s : DeferredSignals) Install(s, OnDeferredSignal, SA_RESTART);
    // SA_RESETHAND restores the default action on entry, and SA_NODEFER lets the raise in the
    // handler act at once instead of waiting for the handler to return.
    for (int s : CrashSignals) Install(s, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
}

void RestoreSignals() {
    for (auto it = savedActions.rbegin(); it != savedActions.rend(); ++it)
        sigaction(it->signal, &it->action, nullptr);
    savedActions.clear();
}

// Dies by `signal` with its default action, as if we had never caught it.
[[noreturn]] void DieBy(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A blocked signal would stay pending and the raise would not end the process.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Reached when the signal did not kill after all: the status is the one a shell reports for
    // it, 143 for SIGTERM (15).
    _exit(128 + signal);
}

void CloseSignalPipe() {
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

// The flag is cleared before the caller acts, so a signal that arrives during the work is seen on
// the next round.
bool Take(int signal) {
    if (!pendingSignals[signal]) return false;
    pendingSignals[signal] = 0;
    return true;
}

// Sequences of the xterm, tmux and Linux console keys that terminfo may lack.
struct Sequence {
    const char* bytes;
    int code;
};
// The last entry is Alt F2: KEY_F(50) falls in the 49-58 range of KeyStringOf and gives 104 + 1 =
// 105.
const Sequence ExtraSequences[] = {
    {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},
    {"\033[F", KEY_END},    {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},  {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},   {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)}, {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)}, {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},
    {"\033[1;3Q", KEY_F(50)},
};

}  // namespace

// The two orders swap the bits of red and blue, and the bright bit 8 is carried over: light red,
// 12, becomes 1 + 8 = 9.
int TerminalColour(int pcColour) {
    // PC order black, blue, green, cyan, red, magenta, brown, white in curses numbers.
    constexpr int Base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Base[pcColour & 7] + (pcColour & 8);
}

// Splits a PC attribute: bits 0-3 foreground, 4-6 background, 7 blink. 0x1E, yellow on blue, gives
// foreground 11 on background 4 with 16 colours; with fewer, foreground 3 in bold, as bold stands
// in for the bright bit.
CellStyle StyleOf(std::uint8_t attribute, int colours) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool blink = (attribute & 0x80) != 0;
    if (colours >= 16) return {TerminalColour(foreground), TerminalColour(background), false, blink};
    return {TerminalColour(foreground & 7), TerminalColour(background), (foreground & 8) != 0, blink};
}

// functionKey tells a curses key code from a character, since the numbers alone could be either.
// The result is empty for what has no PC key or CP437 character, and KeyDecoder adds no key for
// it.
std::string KeyStringOf(bool functionKey, int code) {
    if (!functionKey) {
        if (code == 8 || code == 127) return keys::Backspace;
        if (code == '\n' || code == '\r') return keys::Enter;
        if (code > 0 && code < 127) return std::string(1, static_cast<char>(code));
        if (code < 128) return {};
        const auto cp437 = UnicodeToCp437(static_cast<char32_t>(code));
        return cp437 ? std::string(1, static_cast<char>(*cp437)) : std::string{};
    }
    switch (code) {
    case KEY_UP: return keys::Up;
    case KEY_DOWN: return keys::Down;
    case KEY_LEFT: return keys::Left;
    case KEY_RIGHT: return keys::Right;
    case KEY_HOME: case KEY_A1: case KEY_FIND: return keys::Home;
    case KEY_END: case KEY_C1: case KEY_SELECT: return keys::End;
    case KEY_PPAGE: case KEY_A3: return keys::PgUp;
    case KEY_NPAGE: case KEY_C3: return keys::PgDn;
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
    // First and last curses number, then the scan code of the first. Ctrl F3 is KEY_F(27): 94 + 27
    // - 25 = 96. Numbers between the ranges, such as 23 and 24, give an empty string.
    constexpr Range Ranges[] = {{1, 10, 59}, {11, 12, 133}, {13, 22, 84}, {25, 34, 94}, {49, 58, 104}};
    for (const Range& r : Ranges)
        if (code >= KEY_F(r.first) && code <= KEY_F(r.last))
            return keys::extended(r.scanCode + code - KEY_F(r.first));
    return {};
}

namespace {
// The character of a keypad key in application mode (Esc O and this letter): M Enter,
// X '=', j-y the characters * + , - . / 0-9; empty for the rest.
std::string KeypadKey(int letter) {
    if (letter == 'M') return keys::Enter;
    if (letter == 'X') return "=";
    // The letters lie 0x40 above their characters: 'j' (0x6A) gives '*' (0x2A), 'p' (0x70) gives
    // '0' (0x30).
    if (letter >= 'j' && letter <= 'y') return std::string(1, static_cast<char>(letter - 0x40));
    return {};
}

// The byte ranges of a control sequence: middle bytes are parameters and the like, a final byte
// ends it. The -1 that feed() uses for "not a single character" is in neither.
bool IsSequenceFinal(int c) { return c >= 0x40 && c <= 0x7E; }
bool IsSequenceMiddle(int c) { return c >= 0x20 && c <= 0x3F; }
}  // namespace

// Gives up on a held sequence and passes it on as typed keys: Esc, '[' and '1' held become three
// keys.
void KeyDecoder::release() {
    if (held_ == Held::Nothing) return;
    keys_.push_back(keys::Esc);
    for (char c : sequence_) keys_.emplace_back(1, c);
    held_ = Held::Nothing;
    sequence_.clear();
}

// Curses hands over a sequence it does not know as loose characters. This holds an Esc and what
// follows until it is clear whether they form one; a complete unknown sequence is swallowed, so
// that Esc [ 9 9 ~ does not type "[99~" into a field.
void KeyDecoder::feed(bool functionKey, int code) {
    const std::string key = KeyStringOf(functionKey, code);
    const int c = !functionKey && key.size() == 1 ? static_cast<unsigned char>(key[0]) : -1;
    switch (held_) {
    case Held::Nothing:
        break;
    case Held::Escape:
        // 60 is the scan code of F2 (59 + 1): some terminals send Alt as an Esc before the key.
        if (key == keys::extended(60)) {
            held_ = Held::Nothing;
            keys_.push_back(keys::AltF2);
            return;
        }
        if (c == 'O' || c == '[') {
            held_ = c == 'O' ? Held::Ss3 : Held::Csi;
            sequence_ = key;
            return;
        }
        // The Esc was a key of its own. It goes out first, and the current key is then treated
        // afresh below, where a second Esc is held in turn.
        release();
        break;
    case Held::Ss3:
    case Held::Csi:
        if (held_ == Held::Csi && IsSequenceMiddle(c)) {
            sequence_ += key;
            return;
        }
        if (IsSequenceFinal(c)) {
            // After Esc O one letter completes the sequence, and it may be a keypad key; Esc [ can
            // have middle bytes before its end.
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

// Called when no more input is waiting, so a held Esc is now known to be the key itself. Nothing
// held is carried over to the next poll().
std::vector<std::string> KeyDecoder::take() {
    release();
    std::vector<std::string> out;
    out.swap(keys_);
    return out;
}

// Curses counts cells from 0 and the driver's actions from 1. Positions outside the PC screen give
// no action.
std::vector<MouseAction> DecodeMouse(unsigned long buttonState, int row, int column) {
    if (row < 0 || row >= Screen::Rows || column < 0 || column >= Screen::Columns) return {};
    struct Button {
        int driver;
        unsigned long pressed, released, clicked;
    };
    // Curses numbers the middle button 2 and the right one 3; the driver counts left,
    // right, middle.
    const Button Buttons[] = {
        {0, BUTTON1_PRESSED, BUTTON1_RELEASED,
         BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED},
        {1, BUTTON3_PRESSED, BUTTON3_RELEASED,
         BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED},
        {2, BUTTON2_PRESSED, BUTTON2_RELEASED,
         BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED},
    };
    std::vector<MouseAction> actions;
    // Presses come before releases, because one event can hold both: a click of button 1 at row 8,
    // column 4 gives a press and then a release of button 0 at 9, 5.
    for (bool press : {true, false})
        for (const Button& b : Buttons)
            if (buttonState & ((press ? b.pressed : b.released) | b.clicked))
                actions.push_back({press, b.driver, row + 1, column + 1});
    return actions;
}

CursesTerminal::CursesTerminal(bool mouse) {
    if (cursesActive || signalPipe[0] >= 0) throw std::logic_error("a terminal is already running");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");
    // Non-blocking, so that a handler cannot hang on a full pipe and the drain in handleSignals()
    // ends when it is empty; close-on-exec keeps the pipe out of programs that are started.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("cannot make a signal pipe: ") + std::strerror(errno));

    // Must come before curses starts, which takes its character encoding from the locale.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    // Our handlers go in first, so that curses leaves these signals to us.
    InstallSignals();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        // The destructor does not run when a constructor throws, so what was set up so far is
        // undone here.
        RestoreSignals();
        CloseSignalPipe();
        const char* term = std::getenv("TERM");
        throw std::runtime_error(std::string("cannot drive the terminal of type ") +
                                 (term != nullptr ? term : "(none: TERM is not set)"));
    }
    set_term(screen_);
    cursesActive = 1;
    raw();
    noecho();
    nonl();
    // Keys are read from a pad, which curses never refreshes on a read: nothing reaches
    // the terminal outside idle().
    input_ = newpad(1, 1);
    keypad(input_, TRUE);
    // Makes wget_wch return ERR when nothing is waiting, which is what ends the loop in poll().
    nodelay(input_, TRUE);
    meta(input_, TRUE);
    set_escdelay(EscDelayMs);
    for (const Sequence& s : ExtraSequences)
        if (key_defined(s.bytes) == 0) define_key(s.bytes, s.code);

    if (has_colors() && start_color() == OK) {
        // Rounds down to what StyleOf can use: 256 colours count as 16, fewer than 8 as none.
        colours_ = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
        // Pair 0 paints white on black, so that it serves one combination: the 64 of a
        // terminal of 8 colours need every pair it has.
        assume_default_colors(TerminalColour(7), TerminalColour(0));
    }
    if (mouse) {
        // Without a click interval curses reports a press at once instead of waiting to see
        // whether it becomes a click.
        mouseinterval(0);
        const mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED |
                               BUTTON2_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED;
        mouse_ = mousemask(wanted, nullptr) != 0;
    }
}

CursesTerminal::~CursesTerminal() { restore(); }

// Does nothing the second time, so the destructor may follow a call from elsewhere. The handlers
// go before the pipe they write to is closed.
void CursesTerminal::restore() {
    if (!cursesActive) return;
    if (mouse_) mousemask(0, nullptr);
    curs_set(1);
    keypad(input_, FALSE);
    delwin(input_);
    cursesActive = 0;
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    RestoreSignals();
    CloseSignalPipe();
}

void CursesTerminal::handleSignals() {
    char drain[64];
    // Drained before the flags are read: a signal that comes later leaves a new byte, and the next
    // wait ends at once.
    while (read(signalPipe[0], drain, sizeof drain) > 0) {
    }
    for (int s : TerminatingSignals) {
        if (Take(s)) {
            // The terminal is given back first; dying by the signal itself then shows the parent
            // the true cause.
            restore();
            DieBy(s);
        }
    }
    if (Take(SIGTSTP)) suspend();
    if (Take(SIGCONT)) {
        // Whoever had the terminal meanwhile may have changed its modes: take it afresh.
        endwin();
        repaint_ = true;
    }
    if (Take(SIGWINCH)) resize();
}

void CursesTerminal::suspend() {
    endwin();
    // With our handler still in place the SIGTSTP below would just set a flag and the process
    // would not stop.
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    // The whole process group stops, as a shell's job does, so that parents waiting for
    // this program (a batch interpreter, a shell running it) give the terminal back too.
    kill(0, SIGTSTP);  // stops here until continued
    SetHandler(SIGTSTP, OnDeferredSignal, SA_RESTART);
    repaint_ = true;
}

// Our SIGWINCH handler keeps curses from learning the new size by itself, so it is asked for here;
// a size of zero is ignored.
void CursesTerminal::resize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    repaint_ = true;
}

constexpr wint_t ControlZ = 26;

// Mouse events go to the driver as they are read, while keys gather in the decoder until the input
// is used up, so that a sequence is seen whole.
void CursesTerminal::poll(Keyboard& keyboard, MouseDriver& mouse) {
    handleSignals();
    for (;;) {
        wint_t code = 0;
        const int kind = wget_wch(input_, &code);
        if (kind == ERR) break;
        const bool functionKey = kind == KEY_CODE_YES;
        if (functionKey && code == KEY_RESIZE) {
            repaint_ = true;
        } else if (functionKey && code == KEY_MOUSE) {
            MEVENT event{};
            if (getmouse(&event) == OK)
                for (const MouseAction& a : DecodeMouse(event.bstate, event.y, event.x)) {
                    if (a.press)
                        mouse.press(a.button, a.row, a.column);
                    else
                        mouse.release(a.button, a.row, a.column);
                }
        } else if (!functionKey && code == ControlZ) {
            // Raw mode reads Ctrl-Z as a byte: it suspends, as it does in any terminal.
            suspend();
        } else {
            decoder_.feed(functionKey, static_cast<int>(code));
        }
    }
    for (std::string& key : decoder_.take()) keyboard.push(std::move(key));
}

void CursesTerminal::idle(const Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
                          std::chrono::milliseconds timeout) {
    handleSignals();
    render(screen);
    // The pipe closes a gap: a signal that arrives after handleSignals() but before the wait has
    // left a byte there, and the wait returns at once.
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    // Capped at an hour so that the count fits an int; a negative one becomes 0 below, since poll
    // would take it as no limit.
    const auto ms = static_cast<int>(std::min<long long>(timeout.count(), 1000 * 60 * 60));
    if (::poll(fds, 2, ms > 0 ? ms : 0) > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The terminal is gone: nothing can be shown or typed any more.
        restore();
        DieBy(SIGHUP);
    }
    poll(keyboard, mouse);
}

// The :: reaches the curses function; without it the method would call itself.
void CursesTerminal::beep() { ::beep(); }

// Makes a colour pair the first time a combination is used. 0 in the table means not made yet;
// when the terminal has no pairs left, 0 is also the answer and the cell shows in the default
// white on black.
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
    if (utf8_) {
        const wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.character)), L'\0'};
        cchar_t glyph{};
        // The wide call takes the pair as an argument of its own; the narrow one below needs it
        // merged into the character.
        setcchar(&glyph, text, attributes, pair, nullptr);
        mvwadd_wch(stdscr, row, column, &glyph);
    } else {
        const AsciiGlyph g = Cp437ToAscii(cell.character);
        const chtype shown = g.lineDrawing ? NCURSES_ACS(g.character) : static_cast<unsigned char>(g.character);
        mvwaddch(stdscr, row, column, shown | attributes | static_cast<chtype>(COLOR_PAIR(pair)));
    }
}

// Paints what lies right of and below the PC screen in the border colour. render() calls it when
// the terminal is large enough, so the width is not negative.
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
    // curs_set is called on a change alone; the -1 that render() sets on a repaint equals neither
    // state and forces the call.
    if (visible != cursorShown_) {
        curs_set(visible);
        cursorShown_ = visible;
    }
}

// shown_ holds the cells as last drawn, so an unchanged screen costs a comparison. A repaint
// ignores it and draws each cell again.
void CursesTerminal::render(const Screen& screen) {
    const bool fits = LINES >= Screen::Rows && COLS >= Screen::Columns;
    // Crossing the size limit either way repaints, so the notice and the screen do not mix.
    if (fits != fits_) repaint_ = true;
    fits_ = fits;
    if (repaint_) {
        // Makes the next doupdate redraw the terminal from nothing, including what other programs
        // left on it.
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
                Cell& shown = shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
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
