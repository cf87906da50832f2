/*
 * Turns raw bytes into text that a terminal can show without obeying control codes. Take walks
 * over the bytes: plain ones pass, controls go through Glyph, and in UTF-8 mode CharacterLength
 * decides whether a high byte starts a whole character. An unfinished character waits in held_
 * between calls, so Finish must follow the last Take or those bytes are lost.
 */
#include "shell/terminal_text.h"

#include "platform/terminal/cp437.h"

namespace kelp {

namespace {

constexpr unsigned char Delete = 0x7f;
constexpr unsigned char FirstC1 = 0x80;
constexpr unsigned char LastC1 = 0x9f;

bool ShownAsItIs(unsigned char c) {
    return (c >= 0x20 && c != Delete) || c == '\r' || c == '\n' || c == '\t' || c == '\b';
}

// Writes one to three bytes, which is enough up to U+FFFF: U+263A becomes E2 98 BA.
std::string Utf8(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xc0 | (code >> 6));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        bytes += static_cast<char>(0xe0 | (code >> 12));
        bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        bytes += static_cast<char>(0x80 | (code & 0x3f));
    }
    return bytes;
}

// The length of the UTF-8 character that starts `text`: 0 when it is not one, -1 when
// `text` ends before it does. C1 controls written in UTF-8 count as no character.
int CharacterLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Reads the first byte unchecked, so the text must not be empty.
    const unsigned char lead = byte(0);
    const int length = lead >= 0xc2 && lead <= 0xdf   ? 2
                       : lead >= 0xe0 && lead <= 0xef ? 3
                       : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                      : 0;
    if (length == 0) return 0;
    // The narrower ranges of the second byte that keep out overlong forms, surrogates,
    // code points past U+10FFFF and, after C2, the C1 controls.
    const unsigned char low = lead == 0xe0 || lead == 0xc2 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    // A wrong byte is found before the end is: E2 41 gives 0, while E2 82 alone gives -1 and may
    // still be completed.
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= text.size()) return -1;
        const unsigned char next = byte(static_cast<std::size_t>(i));
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) return 0;
    }
    return length;
}

}  // namespace

std::string TerminalText::Glyph(unsigned char byte) const {
    if (utf8_) return Utf8(Cp437ToUnicode(byte));
    return std::string(1, Cp437ToAscii(byte).character);
}

std::string TerminalText::Take(std::string_view bytes) {
    // Bytes held back earlier go in front, so a character split between two calls is read as one.
    std::string text = held_ + std::string(bytes);
    held_.clear();
    std::string shown;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < FirstC1) {
            shown += ShownAsItIs(c) ? std::string(1, text[i]) : Glyph(c);
            ++i;
            continue;
        }
        if (!utf8_) {
            // Without UTF-8, only 80 to 9F are replaced; higher bytes pass unchanged.
            shown += c <= LastC1 ? Glyph(c) : std::string(1, text[i]);
            ++i;
            continue;
        }
        const int length = CharacterLength(std::string_view(text).substr(i));
        if (length < 0) {
            held_ = text.substr(i);
            break;
        }
        if (length == 0) {
            // Steps over a single byte, so a good character right after a bad byte is still
            // recognised.
            shown += Glyph(c);
            ++i;
            continue;
        }
        shown += text.substr(i, static_cast<std::size_t>(length));
        i += static_cast<std::size_t>(length);
    }
    return shown;
}

std::string TerminalText::Finish() {
    std::string shown;
    // Each held byte gets a glyph of its own, since the character was never completed.
    for (char c : held_) shown += Glyph(static_cast<unsigned char>(c));
    held_.clear();
    return shown;
}

}  // namespace kelp
