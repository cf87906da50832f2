#pragma once
// Text of files shown on a terminal: control bytes other than CR, LF, tab and backspace
// become their code page 437 glyphs, as the full-screen programs show them, so that no
// file can set a title, switch screens or make the terminal type replies. Output that is
// not a terminal gets the bytes as they are.
#include <string>
#include <string_view>

namespace kelp {

class TerminalText {
public:
    // `utf8`: the terminal shows UTF-8 (glyphs in Unicode); else ASCII stand-ins.
    explicit TerminalText(bool utf8) : utf8_(utf8) {}
    // The bytes as the terminal is given them. A UTF-8 character cut at the end is held
    // back for the next call, so text may come in pieces.
    std::string Take(std::string_view bytes);
    // What is still held back, as glyphs.
    std::string Finish();

private:
    std::string Glyph(unsigned char byte) const;

    bool utf8_;
    std::string held_;
};

}  // namespace kelp
