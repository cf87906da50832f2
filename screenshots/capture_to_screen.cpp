// Turns a tmux pane capture (`capture-pane -p -e -N`: UTF-8 text with colour sequences) of
// an 80x25 screen back into the PC's text video memory: 25 rows of 80 character and
// attribute bytes, code page 437, PC colours, as picture tools for text screens read it.
// Used by make_screenshots.sh; reads standard input, writes standard output.
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/curses_terminal.h"

namespace {

constexpr int DefaultForeground = 7;  // what the pane shows as its default colours
constexpr int DefaultBackground = 0;

struct Pen {
    int foreground = DefaultForeground;  // PC colour 0-15
    int background = DefaultBackground;  // PC colour 0-15
    bool bold = false;
    bool reverse = false;
};

// The PC colour that the terminal shows as terminal colour `colour` (0-15).
int PcColourOf(int colour) {
    for (int pc = 0; pc < 16; ++pc)
        if (kelp::TerminalColour(pc) == colour) return pc;
    return DefaultForeground;
}

// One colour sequence's parameters, as in "1;38;5;12".
void ApplySgr(const std::string& parameters, Pen& pen) {
    std::vector<int> values;
    std::istringstream in(parameters);
    for (std::string part; std::getline(in, part, ';');)
        values.push_back(part.empty() ? 0 : std::stoi(part));
    if (values.empty()) values.push_back(0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int v = values[i];
        if (v == 0)
            pen = Pen{};
        else if (v == 1)
            pen.bold = true;
        else if (v == 22)
            pen.bold = false;
        else if (v == 7)
            pen.reverse = true;
        else if (v == 27)
            pen.reverse = false;
        else if (v >= 30 && v <= 37)
            pen.foreground = PcColourOf(v - 30);
        else if (v >= 90 && v <= 97)
            pen.foreground = PcColourOf(v - 90 + 8);
        else if (v == 39)
            pen.foreground = DefaultForeground;
        else if (v >= 40 && v <= 47)
            pen.background = PcColourOf(v - 40);
        else if (v >= 100 && v <= 107)
            pen.background = PcColourOf(v - 100 + 8);
        else if (v == 49)
            pen.background = DefaultBackground;
        else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            const int colour = values[i + 2] < 16 ? PcColourOf(values[i + 2]) : DefaultForeground;
            (v == 38 ? pen.foreground : pen.background) = colour;
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
            i += 4;  // direct colours: not used by the programs
        }
    }
}

// Decodes one UTF-8 character at text[i], advancing i; malformed bytes give U+FFFD.
char32_t NextCharacter(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i++);
    int length = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0) return U'\uFFFD';
    char32_t code = length == 0 ? lead : lead & (0x3F >> length);
    for (; length > 0; --length) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return U'\uFFFD';
        code = (code << 6) | (byte(i++) & 0x3F);
    }
    return code;
}

}  // namespace

int main() {
    std::map<char32_t, std::uint8_t> cp437;
    for (int code = 255; code >= 1; --code)
        cp437[kelp::Cp437ToUnicode(static_cast<std::uint8_t>(code))] =
            static_cast<std::uint8_t>(code);
    cp437[U' '] = ' ';

    std::array<std::uint8_t, kelp::Screen::Rows * kelp::Screen::Columns * 2> memory{};
    for (std::size_t k = 0; k < memory.size(); k += 2) {
        memory[k] = ' ';
        memory[k + 1] = DefaultForeground;
    }
    Pen pen;
    int row = 0;
    for (std::string line; row < kelp::Screen::Rows && std::getline(std::cin, line); ++row) {
        int column = 0;
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                const std::size_t end = line.find_first_of(
                    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
                if (end == std::string::npos) break;
                if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), pen);
                i = end + 1;
                continue;
            }
            const char32_t character = NextCharacter(line, i);
            if (column >= kelp::Screen::Columns) continue;
            const auto found = cp437.find(character);
            int foreground = pen.foreground, background = pen.background;
            if (pen.bold && foreground < 8) foreground += 8;
            if (pen.reverse) std::swap(foreground, background);
            // Bit 7 is a bright background, as the picture tool reads it with iCE colours.
            const auto attribute =
                (background & 7) << 4 | (background >= 8 ? 0x80 : 0) | foreground;
            const std::size_t cell =
                (static_cast<std::size_t>(row) * kelp::Screen::Columns + column) * 2;
            memory[cell] = found == cp437.end() ? '?' : found->second;
            memory[cell + 1] = static_cast<std::uint8_t>(attribute);
            ++column;
        }
    }
    std::fwrite(memory.data(), 1, memory.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
