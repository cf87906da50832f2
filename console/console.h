#pragma once
// The console conventions all three programs share: 1-based rows 1-25 and columns 1-80,
// colours 0-31 (16-31 blinking) on backgrounds 0-15, printing with the pending wrap at
// column 81 and the scroll of rows 1-24, key strings read without waiting, number texts
// and error numbers. One Console per program, on the program's machine.
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/dos_error.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace kelp {

// Ctrl-C read while the break check is on: the program's flow is abandoned wherever it
// waited for a key. Not a DosError, so that no error handler takes it for a failure.
class BreakPressed : public std::runtime_error {
public:
    BreakPressed() : std::runtime_error("interrupted by Ctrl-C") {}
};

class Console {
public:
    explicit Console(Machine& machine) : machine_(machine) {}

    Machine& machine() { return machine_; }
    Screen& screen() { return machine_.screen; }

    // State cleared, text mode 80x25, White on Black, screen cleared. (Closing the
    // program's files is the program's own DosFiles::CloseAllFiles.)
    void StartConsole();
    // Each argument may be left out. Row 1-25, column 1-80, visible 0/1; else error 5.
    void SetCursor(std::optional<int> row = {}, std::optional<int> column = {},
                   std::optional<int> visible = {});
    // Foreground 0-31, background 0-15, border 0-15; else error 5.
    void SetColours(std::optional<int> foreground = {}, std::optional<int> background = {},
                    std::optional<int> border = {});
    void ClearScreen();
    void PrintText(const std::string& text, bool lineEnd = false);
    void PrintNumber(long value, bool lineEnd = false);
    static std::string NumberString(long value);
    int CursorRow() const;
    int CursorColumn() const;
    // The oldest key waiting, or "" at once. With the break check on, Ctrl-C throws
    // BreakPressed instead of being returned.
    std::string ReadKey();
    void SetBreakCheck(bool on) { breakCheck_ = on; }
    // Reads keys (idling in between) until one comes, and returns it.
    std::string WaitKey();
    void DrainKeys();
    void Beep();
    // Throws DosError(number), or DosError(5) for a number outside 1-255.
    [[noreturn]] static void RaiseError(int number);
    static int ErrorNumber(const DosError& error) { return error.number(); }

    // The attribute byte that the current colours write.
    std::uint8_t attribute() const;
    int foreground() const { return foreground_; }
    int background() const { return background_; }

private:
    struct Position {
        int row;
        int column;
    };
    void endLine();
    void scrollTextArea();
    // The hardware cursor may be moved behind the console's back (by the helpers): the
    // console follows it, and keeps its pending wrap only while the cursor stayed put.
    bool inStep() const;
    Position current() const;
    void follow();
    void place();

    Machine& machine_;
    int row_ = 1;     // 1-25
    int column_ = 1;  // 1-81; 81 = the wrap is pending
    int foreground_ = 7;
    int background_ = 0;
    bool breakCheck_ = false;
};

}  // namespace kelp
