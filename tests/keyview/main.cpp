// kelp_keyview: the 256 code page 437 glyphs in a 16x16 grid, and the key string of each
// key read (its bytes in decimal) with the last few before it and the last mouse event,
// and the 64 pairs of the eight base colours.
// Ctrl-Q or SIGTERM ends it; Ctrl-E ends it with an error, to show that path.
#include <deque>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "platform/real_machine.h"

namespace kelp {

namespace {

// Draws a character grid and a row of colour pairs once, then loops: it redraws three text rows,
// asks for a key, asks for a mouse event and idles when neither came. The quit and fail keys are
// tested straight after the read, so they are not recorded. A new key pushes the one shown so far
// into the history before taking its place. Mouse queries are skipped for the whole run when the
// reset at the start reports no mouse.
constexpr const char* Title = "Kelp key view              Ctrl-Q ends, Ctrl-E fails";
constexpr const char* FailureText = "ended by Ctrl-E";
// The four leading blanks put digit n over column 4 + n, where ShowGrid draws its cells.
constexpr const char* GridHeader = "    0123456789ABCDEF";
constexpr const char* KeyLabel = "Key ";
constexpr const char* EarlierLabel = "Earlier: ";
constexpr const char* MouseLabel = "Mouse: ";
constexpr const char* NoMouse = "not available";
constexpr const char* NoEvent = "none";
constexpr const char* ColourLabel = "Colours";
// The label takes columns 0 to 6, so one blank follows it; the 64 cells then end at column 71.
constexpr int ColourColumn = 8;
constexpr const char* PressText = "press ";
constexpr const char* ReleaseText = "release ";
constexpr const char* AtText = " at ";
constexpr const char* HexDigits = "0123456789ABCDEF";
const std::string Quit{'\x11'};
const std::string Fail{'\x05'};
// The header sits on the row above, and the 16 rows end at row 17, clear of KeyRow.
constexpr int GridRow = 2;
constexpr int KeyRow = 20;
constexpr int EarlierRow = 21;
constexpr int MouseRow = 22;
constexpr int ColourRow = 23;  // the 64 colour pairs of the eight base colours
constexpr std::size_t EarlierKept = 6;
constexpr std::uint8_t Normal = 0x07;
constexpr std::uint8_t Bright = 0x0F;

class KeyView {
public:
    explicit KeyView(Machine& machine) : machine_(machine), console_(machine) {}

    void Run() {
        console_.StartConsole();
        machine_.screen.setCursorVisible(false);
        mouse_ = machine_.mouse.reset();
        if (mouse_) machine_.mouse.showCursor();
        mouseText_ = mouse_ ? NoEvent : NoMouse;
        ShowGrid();
        ShowColours();
        for (;;) {
            ShowKeys();
            const std::string key = console_.ReadKey();
            // The whole key string is compared, so a longer key that merely contains the byte does
            // not end the program.
            if (key == Quit) return;
            if (key == Fail) throw std::runtime_error(FailureText);
            // Asked on every pass that gets here, with or without a key, so typing does not hold
            // back mouse events.
            const bool clicked = ReadMouse();
            if (!key.empty())
                RecordKey(key);
            else if (!clicked)
                machine_.idle();
        }
    }

private:
    void Write(int row, int column, const std::string& text, std::uint8_t attribute) {
        for (unsigned char c : text) {
            // Text too long for the row is cut here instead of running on into the next one.
            if (column >= Screen::Columns) break;
            machine_.screen.put(row, column++, c, attribute);
        }
    }
    void WriteLine(int row, const std::string& text) {
        // Function 6 with a count of 0 blanks the whole one-row area; without it a shorter text
        // would leave the end of the longer one standing.
        machine_.screen.scroll(6, 0, row, 0, row, Screen::Columns - 1, Normal);
        Write(row, 0, text, Normal);
    }

    void ShowGrid() {
        Write(0, 0, Title, Bright);
        Write(GridRow - 1, 0, GridHeader, Bright);
        for (int high = 0; high < 16; ++high) {
            Write(GridRow + high, 0, std::string{HexDigits[high], '0'}, Bright);
            for (int low = 0; low < 16; ++low)
                machine_.screen.put(GridRow + high, 4 + low,
                                    static_cast<std::uint8_t>(high * 16 + low), Normal);
        }
    }

    // Foreground f on background b as the digit f, backgrounds one after the other.
    void ShowColours() {
        Write(ColourRow, 0, ColourLabel, Normal);
        // The background goes in the attribute's high four bits: background 2 with foreground 3
        // gives attribute 35 (0x23) and the digit 3 at column 8 + 16 + 3 = 27.
        for (int background = 0; background < 8; ++background)
            for (int foreground = 0; foreground < 8; ++foreground)
                machine_.screen.put(ColourRow, ColourColumn + background * 8 + foreground,
                                    static_cast<std::uint8_t>('0' + foreground),
                                    static_cast<std::uint8_t>(background * 16 + foreground));
    }

    static std::string Bytes(const std::string& key) {
        std::string text;
        // Reading each byte as unsigned gives 224 for 0xE0, where a signed char would give -32.
        for (unsigned char c : key) text += (text.empty() ? "" : " ") + std::to_string(c);
        return text;
    }

    void RecordKey(const std::string& key) {
        // The first key has no key before it, so this keeps an empty entry out of the history.
        // With the eighth key a seventh entry goes in at the front and the oldest drops off the
        // back.
        if (count_ > 0) {
            earlier_.push_front(Bytes(last_));
            if (earlier_.size() > EarlierKept) earlier_.pop_back();
        }
        last_ = key;
        ++count_;
    }

    // One press or release from the driver, as the programs ask for it; false when none.
    bool ReadMouse() {
        if (!mouse_) return false;
        // Presses are asked for before releases and the first hit returns, so one pass reports at
        // most one event.
        for (bool press : {true, false})
            for (int button = 0; button < 3; ++button) {
                const MouseDriver::ButtonInfo info =
                    press ? machine_.mouse.pressInfo(button) : machine_.mouse.releaseInfo(button);
                if (info.count == 0) continue;
                // Positions are divided into cells of 8 and counted from 1, row first: x 80, y 16
                // with button 0 pressed reads "press 0 at 3,11".
                mouseText_ = std::string(press ? PressText : ReleaseText) + std::to_string(button) +
                             AtText + std::to_string(info.y / 8 + 1) + "," +
                             std::to_string(info.x / 8 + 1);
                return true;
            }
        return false;
    }

    void ShowKeys() {
        WriteLine(KeyRow, count_ == 0 ? std::string(KeyLabel) + "0:"
                                      : KeyLabel + std::to_string(count_) + ": " + Bytes(last_));
        std::string earlier = EarlierLabel;
        for (std::size_t i = 0; i < earlier_.size(); ++i) earlier += (i ? ", " : "") + earlier_[i];
        WriteLine(EarlierRow, earlier);
        WriteLine(MouseRow, MouseLabel + mouseText_);
    }

    Machine& machine_;
    Console console_;
    bool mouse_ = false;
    std::string mouseText_;
    std::string last_;
    int count_ = 0;
    std::deque<std::string> earlier_;
};

}  // namespace

}  // namespace kelp

int main() {
    return kelp::RunOnRealMachine([](kelp::Machine& machine) { kelp::KeyView(machine).Run(); });
}
