// The key and mouse decoder fed the bytes a terminal sends. Most bytes go in as the
// characters curses hands over undecoded; a few prefixes stand for what curses decodes
// itself: 0xFF k a function key, 0xFE s s r c a mouse report, 0xFD a b c a character
// outside ASCII, 0xFC the end of one read. Whatever arrives, the program gets only well
// formed key strings, take() holds nothing back, and mouse events stay on the screen,
// whether curses decoded them or the decoder did from their bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/keys.h"
#include "platform/mouse_driver.h"
#include "platform/terminal/key_decoder.h"

using kelp::fuzz::Require;

namespace {

const std::vector<std::string>& DecodedKeys() {
    using namespace kelp;
    static const std::vector<std::string> decoded = {
        keys::F1,    keys::F2,    keys::F3,        keys::F4,           keys::F5,
        keys::Home,  keys::Up,    keys::PgUp,      keys::Left,         keys::Right,
        keys::End,   keys::Down,  keys::PgDn,      keys::Ins,          keys::Del,
        keys::AltF2, keys::Enter, keys::Backspace, keys::extended(15), std::string{}};
    return decoded;
}

void Deliver(const kelp::MouseAction& a, kelp::MouseDriver& mouse) {
    Require(a.button >= 0 && a.button <= 2, "a mouse button is 0, 1 or 2");
    Require(a.row >= 1 && a.row <= 25 && a.column >= 1 && a.column <= 80,
            "a mouse event lies on the 80x25 screen");
    mouse.feed(a);
}

void TakeAndCheck(kelp::KeyDecoder& decoder, kelp::MouseDriver& mouse) {
    for (const kelp::DecodedInput& event : decoder.take()) {
        const auto* key = std::get_if<std::string>(&event);
        if (key == nullptr) {
            Deliver(std::get<kelp::MouseAction>(event), mouse);
            continue;
        }
        Require(!key->empty(), "no key is empty");
        Require(key->size() == 1 || (key->size() == 2 && (*key)[0] == '\0'),
                "a key is one character or character 0 and a scan code");
    }
    Require(decoder.take().empty(), "nothing is held after take()");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelp::KeyDecoder decoder;
    kelp::MouseDriver mouse;
    mouse.setAvailable(true);
    std::size_t i = 0;
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0u; };
    while (i < size) {
        const unsigned byte = next();
        if (byte == 0xFF) {
            decoder.feedKey(DecodedKeys()[next() % DecodedKeys().size()]);
        } else if (byte == 0xFE) {
            const unsigned long state = next() | (next() << 8) | (next() << 16);
            const int row = static_cast<int>(next()) - 8, column = static_cast<int>(next()) - 8;
            for (const kelp::MouseAction& a : kelp::DecodeMouse(state, row, column))
                Deliver(a, mouse);
        } else if (byte == 0xFD) {
            const char32_t c = (next() << 16 | next() << 8 | next()) & 0x1FFFFF;
            decoder.feed(c);
        } else if (byte == 0xFC) {
            TakeAndCheck(decoder, mouse);
        } else {
            decoder.feed(byte);
        }
    }
    TakeAndCheck(decoder, mouse);
    for (int button = 0; button < 3; ++button)
        Require(mouse.pressInfo(button).count >= mouse.releaseInfo(button).count,
                "every release has its press");
    return 0;
}
