// The key and mouse decoder, from what the terminal library reads: characters and bytes of
// sequences it left undecoded, keys it decoded, mouse reports.
#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "platform/keys.h"
#include "platform/mouse_driver.h"
#include "platform/terminal/key_decoder.h"

namespace kelp {
namespace {

// What the decoder gives: key strings and mouse events, in order.
using Keys = std::vector<DecodedInput>;
// One read of the terminal library: a character, or a key it decoded (as its key string).
using Read = std::variant<char32_t, std::string>;

Keys Decode(const std::vector<Read>& reads) {
    KeyDecoder decoder;
    for (const Read& read : reads) {
        if (const auto* c = std::get_if<char32_t>(&read))
            decoder.feed(*c);
        else
            decoder.feedKey(std::get<std::string>(read));
    }
    Keys keys = decoder.take();
    EXPECT_TRUE(decoder.take().empty()) << "something was held after take()";
    return keys;
}

Keys DecodeBytes(const std::string& bytes) {
    std::vector<Read> reads;
    for (unsigned char c : bytes) reads.emplace_back(char32_t{c});
    return Decode(reads);
}

TEST(KeyDecoder, CharactersGiveTheirKeyStrings) {
    const std::pair<char32_t, std::string> cases[] = {
        {8, keys::Backspace},
        {127, keys::Backspace},  // Ctrl-H terminals and DEL terminals
        {'\r', keys::Enter},
        {'\n', keys::Enter},
        {9, keys::Tab},
        {'+', keys::Plus},
        {17, "\x11"},
        {'a', "a"},
        {0xE9, "\x82"},
        {0x2591, "\xb0"},  // typed outside ASCII: code page 437
        {0, ""},
        {0x263A, ""},
        {0xA0, ""},
        {0x85, ""},
        {0x20AC, ""},
    };
    for (const auto& [character, key] : cases)
        EXPECT_EQ(CharacterKey(character), key) << std::hex << static_cast<unsigned>(character);
}

TEST(KeyDecoder, UndecodedSequencesGiveTheirKeyOrNone) {
    struct Case {
        const char* terminal;
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        // the keypad in application mode: Enter, + - * / . 0 9 =
        {"xterm, tmux keypad", "\033OM", {keys::Enter}},
        {"xterm keypad", "\033Ok", {"+"}},
        {"xterm keypad", "\033Om", {"-"}},
        {"xterm keypad", "\033Oj", {"*"}},
        {"xterm keypad", "\033Oo", {"/"}},
        {"xterm keypad", "\033On", {"."}},
        {"xterm keypad", "\033Op", {"0"}},
        {"xterm keypad", "\033Oy", {"9"}},
        {"xterm keypad", "\033OX", {"="}},
        {"tmux keypad, two keys in one read", "\033Ok\033OM", {"+", keys::Enter}},
        // keys no program knows: nothing
        {"xterm keypad 5 (Begin)", "\033OE", {}},
        {"xterm Meta+Up (modifier 9)", "\033[1;9A", {}},
        {"xterm, tmux bracketed paste", "\033[200~ab\033[201~", {"a", "b"}},
        // cut off: Alt+[ or Alt+O, then the rest as typed
        {"any, a sequence cut off", "\033[?", {"?"}},
        {"any, Esc then O: Alt+O", "\033O", {}},
        {"any", "\033O\033", {keys::Esc}},
        {"any", "\033[\r", {keys::Enter}},
        // Esc and other keys stay what they were
        {"any, a lone Esc", "\033", {keys::Esc}},
        {"any, Esc twice", "\033\033", {keys::Esc, keys::Esc}},
        {"any, Esc and a control character", "\033\x03", {keys::Esc, keys::CtrlC}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeBytes(c.bytes), c.keys)
            << c.terminal << ": " << testing::PrintToString(c.bytes);
    // a decoded key ends a sequence too
    EXPECT_EQ(Decode({char32_t{27}, char32_t{'O'}, keys::Up}), (Keys{keys::Up}));
}

TEST(KeyDecoder, EscArrivingWithF2IsAltF2) {
    struct Case {
        const char* terminal;
        std::vector<Read> read;
        Keys keys;
    };
    const Read esc = char32_t{27}, f2 = keys::F2;
    const Case cases[] = {
        {"any, a lone Esc", {esc}, {keys::Esc}},
        {"Linux console, xterm with metaSendsEscape: Alt+F2", {esc, f2}, {keys::AltF2}},
        {"any", {esc, esc, f2}, {keys::Esc, keys::AltF2}},
        {"any", {esc, keys::Up}, {keys::Esc, keys::Up}},
        {"any", {f2, esc}, {keys::F2, keys::Esc}},
        {"any, a character between", {esc, char32_t{0}, f2}, {keys::Esc, keys::F2}},
        {"any, a key no program knows between", {esc, std::string{}, f2}, {keys::Esc, keys::F2}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.read), c.keys) << c.terminal;

    KeyDecoder apart;  // read apart, they are two keys
    apart.feed(27);
    EXPECT_EQ(apart.take(), Keys{keys::Esc});
    apart.feedKey(keys::F2);
    EXPECT_EQ(apart.take(), Keys{keys::F2});
}

// Terminals whose Alt sends Esc: Alt and a key arrive as Esc and the key in one read.
TEST(KeyDecoder, EscArrivingWithAnotherKeyIsThatKeyWithAltAndDropped) {
    struct Case {
        const char* key;
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"Alt+x", "\033x", {}},
        {"Alt+Shift+x", "\033X", {}},
        {"Alt+1", "\0331", {}},
        {"Alt+Enter", "\033\r", {}},
        {"Alt+Backspace (DEL)", "\033\x7f", {}},
        {"Alt+Backspace (Ctrl-H)", "\033\b", {}},
        {"Alt+Tab", "\033\t", {}},
        {"Alt+Space", "\033 ", {}},
        {"between keys", "a\033xb", {"a", "b"}},
        {"a lone Esc before Alt+x", "\033\033x", {keys::Esc}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBytes(c.bytes), c.keys) << c.key;
    EXPECT_EQ(Decode({char32_t{27}, char32_t{0xE9}}), Keys{})
        << "Alt with a character outside ASCII";
    EXPECT_EQ(Decode({char32_t{27}, keys::Backspace}), Keys{})
        << "Alt+Backspace, Backspace decoded (kbs)";
    EXPECT_EQ(Decode({char32_t{27}, keys::Enter}), Keys{}) << "Alt+Enter, Enter decoded (kent)";

    KeyDecoder apart;  // typed apart, Esc acts at once and the key is itself
    apart.feed(27);
    EXPECT_EQ(apart.take(), Keys{keys::Esc});
    apart.feed('x');
    EXPECT_EQ(apart.take(), Keys{"x"});
}

// Mouse reports as the terminal sends them: SGR (Esc [ < button ; column ; row, M for a
// press, m for a release) and X10 (Esc [ M and button, column and row, each plus 32).
TEST(MouseDecoder, TerminalReportsGiveDriverEventsOrArrowKeys) {
    auto x10 = [](int button, int column, int row) {
        return std::string("\033[M") + char(32 + button) + char(32 + column) + char(32 + row);
    };
    struct Case {
        const char* report;
        std::string bytes;
        Keys events;
    };
    const Case cases[] = {
        {"SGR left press", "\033[<0;57;23M", {MouseAction{true, 0, 23, 57}}},
        {"SGR release whose press was not seen", "\033[<0;57;23m", {MouseAction{false, 0, 23, 57}}},
        {"SGR right", "\033[<2;1;1M", {MouseAction{true, 1, 1, 1}}},
        {"SGR middle release", "\033[<1;80;25m", {MouseAction{false, 2, 25, 80}}},
        {"SGR Ctrl+click", "\033[<16;5;5M", {MouseAction{true, 0, 5, 5}}},
        {"SGR wheel up", "\033[<64;10;10M", {keys::Up}},
        {"SGR wheel down", "\033[<65;10;10M", {keys::Down}},
        {"SGR wheel sideways", "\033[<66;10;10M", {}},
        {"SGR motion", "\033[<32;10;10M", {}},
        {"SGR motion, no button", "\033[<35;10;10M", {}},
        {"SGR off the screen", "\033[<0;81;1M\033[<0;1;26M\033[<0;0;1M", {}},
        {"SGR malformed", "\033[<0;5M\033[<0;5;5;5M\033[<;5;5M\033[<0;99999999;1M", {}},
        {"X10 left press", x10(0, 40, 13), {MouseAction{true, 0, 13, 40}}},
        {"X10 release whose press was not seen: left",
         x10(3, 40, 13),
         {MouseAction{false, 0, 13, 40}}},
        {"X10 right click",
         x10(2, 40, 13) + x10(3, 41, 13),
         {MouseAction{true, 1, 13, 40}, MouseAction{false, 1, 13, 41}}},
        {"X10 middle click and a key",
         x10(1, 1, 1) + x10(3, 1, 1) + "x",
         {MouseAction{true, 2, 1, 1}, MouseAction{false, 2, 1, 1}, "x"}},
        {"X10 wheel", x10(64, 5, 5) + x10(65, 5, 5), {keys::Up, keys::Down}},
        {"X10 off the screen", x10(0, 81, 1) + x10(0, 1, 26), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBytes(c.bytes), c.events) << c.report;

    // An X10 report split over two reads is one report; its bytes are never keys.
    KeyDecoder split;
    for (char c : x10(0, 40, 13).substr(0, 4)) split.feed(static_cast<unsigned char>(c));
    EXPECT_EQ(split.take(), Keys{});
    split.feed('H');
    split.feed('-');
    EXPECT_EQ(split.take(), (Keys{MouseAction{true, 0, 13, 40}}));
}

// Whatever arrives, the program gets only well-formed key strings, and take() holds
// nothing back.
TEST(KeyDecoder, RandomBytesGiveOnlyKeyStrings) {
    std::mt19937 random(20260105);
    const std::vector<std::string> decoded = {keys::F1,  keys::F2,    keys::Up,
                                              keys::Del, keys::AltF2, std::string{}};
    for (int round = 0; round < 2000; ++round) {
        KeyDecoder decoder;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i) {
            const unsigned draw = random() % 300;
            if (draw < 256) {
                // mostly the bytes of sequences: Esc, O, [, digits, ;
                static constexpr char Likely[] = "\033\033\033O[[0123;~A";
                const char32_t c =
                    draw < 128 ? static_cast<unsigned char>(Likely[draw % (sizeof Likely - 1)])
                               : draw;
                decoder.feed(c);
            } else if (draw < 290) {
                decoder.feedKey(decoded[draw % decoded.size()]);
            } else {
                decoder.feed(0x2500 + draw);  // box drawing typed outside ASCII
            }
        }
        const Keys keys = decoder.take();
        for (const DecodedInput& event : keys) {
            const std::string key = std::get<std::string>(event);
            ASSERT_FALSE(key.empty());
            ASSERT_TRUE(key.size() == 1 || (key.size() == 2 && key[0] == '\0'))
                << testing::PrintToString(key);
        }
        ASSERT_LE(keys.size(), static_cast<std::size_t>(length));
        ASSERT_TRUE(decoder.take().empty());
    }
}

TEST(MouseDecoder, ReportsBecomeDriverEventsAtOneBasedCells) {
    using namespace mousebits;
    struct Case {
        unsigned long state;
        int row, column;
        std::vector<MouseAction> actions;
    };
    const Case cases[] = {
        {Of(1, Pressed), 12, 39, {{true, 0, 13, 40}}},
        {Of(1, Released), 12, 39, {{false, 0, 13, 40}}},
        {Of(3, Pressed), 0, 0, {{true, 1, 1, 1}}},  // the library's button 3 is the right one
        {Of(2, Released), 24, 79, {{false, 2, 25, 80}}},
        {Of(1, Clicked), 3, 4, {{true, 0, 4, 5}, {false, 0, 4, 5}}},
        {Of(1, DoubleClicked), 3, 4, {{true, 0, 4, 5}, {false, 0, 4, 5}}},
        {Of(1, Released) | Of(3, Pressed), 1, 1, {{true, 1, 2, 2}, {false, 0, 2, 2}}},
        {Of(1, Pressed), 25, 0, {}},
        {Of(1, Pressed), 0, 80, {}},
        {Of(1, Pressed), -1, 0, {}},
        {Of(4, Pressed), 5, 5, {}},  // the wheel
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeMouse(c.state, c.row, c.column), c.actions)
            << std::hex << c.state << " at " << std::dec << c.row << "," << c.column;
}

// A touchpad tap or a fast click: the press and the release arrive in one read, and
// ncurses 6.4 reports one event with only "button 1 released" set. The driver counts the
// press it never saw, at the same cell, so that the program moves there before it chooses.
TEST(MouseDecoder, AFastClickReportedAsAReleaseAloneIsAPressAndARelease) {
    MouseDriver mouse;
    mouse.setAvailable(true);
    auto feed = [&](unsigned long state, int row, int column) {
        for (const MouseAction& a : DecodeMouse(state, row, column)) mouse.feed(a);
    };
    using namespace mousebits;
    feed(Of(1, Released), 10, 30);
    MouseDriver::ButtonInfo press = mouse.pressInfo(0), release = mouse.releaseInfo(0);
    EXPECT_EQ(press.count, 1);
    EXPECT_EQ(release.count, 1);
    EXPECT_EQ(std::pair(press.x, press.y), std::pair(30 * 8, 10 * 8));
    EXPECT_EQ(std::pair(release.x, release.y), std::pair(30 * 8, 10 * 8));

    // held: the press and the release come as two reports, and count once each
    feed(Of(1, Pressed), 4, 5);
    feed(Of(1, Released), 4, 6);
    press = mouse.pressInfo(0);
    release = mouse.releaseInfo(0);
    EXPECT_EQ(press.count, 1);
    EXPECT_EQ(release.count, 1);
    EXPECT_EQ(press.x, 5 * 8);
    EXPECT_EQ(release.x, 6 * 8);
    EXPECT_EQ(mouse.pressInfo(1).count + mouse.releaseInfo(1).count, 0);
}

}  // namespace
}  // namespace kelp
