// A file's bytes shown on a terminal, in two pieces cut anywhere: nothing the terminal is
// given acts as a control (no C0 control but CR, LF, tab and backspace, no DEL, no C1
// control raw or in UTF-8), and in UTF-8 it is all whole characters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "shell/terminal_text.h"

using kelp::fuzz::Require;

namespace {

void CheckShown(const std::string& shown, bool utf8) {
    for (std::size_t i = 0; i < shown.size();) {
        const auto c = static_cast<unsigned char>(shown[i]);
        const bool allowed = c >= 0x20 || c == '\r' || c == '\n' || c == '\t' || c == '\b';
        Require(allowed && c != 0x7f, "no control byte but CR, LF, tab and backspace");
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (!utf8) {
            Require(c > 0x9f, "no C1 control");
            ++i;
            continue;
        }
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        Require(length > 0 && i + length <= shown.size(), "whole UTF-8 characters");
        for (std::size_t k = 1; k < length; ++k)
            Require((static_cast<unsigned char>(shown[i + k]) & 0xc0) == 0x80,
                    "whole UTF-8 characters");
        Require(!(c == 0xc2 && static_cast<unsigned char>(shown[i + 1]) < 0xa0),
                "no C1 control in UTF-8");
        i += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    for (const bool utf8 : {true, false}) {
        kelp::TerminalText text(utf8);
        const std::string shown =
            text.Take(bytes.substr(0, cut)) + text.Take(bytes.substr(cut)) + text.Finish();
        CheckShown(shown, utf8);
    }
    return 0;
}
