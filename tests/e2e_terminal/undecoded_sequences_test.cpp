// Sequences that curses hands over undecoded, byte by byte (the keypad of tmux and xterm
// in application mode, keys that the terminal description lacks): never an Esc.
#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/keys.h"
#include "platform/curses_terminal.h"

namespace kelp {
namespace {

std::vector<std::string> Decode(const std::string& bytes) {
    KeyDecoder decoder;
    for (unsigned char c : bytes) decoder.feed(false, c);
    return decoder.take();
}

TEST(TerminalKeys, UndecodedSequencesGiveTheirKeyOrNone) {
    using Keys = std::vector<std::string>;
    struct Case {
        std::string bytes;
        Keys keys;
    };
    const Case cases[] = {
        // keypad Enter, + - * / . 0 9 =
        {"\033OM", {keys::Enter}},      {"\033Ok", {"+"}},  {"\033Om", {"-"}},
        {"\033Oj", {"*"}},              {"\033Oo", {"/"}},  {"\033On", {"."}},
        {"\033Op", {"0"}},              {"\033Oy", {"9"}},  {"\033OX", {"="}},
        {"\033Ok\033OM", {"+", keys::Enter}},
        // keys no program knows: nothing
        {"\033OE", {}},                 {"\033[1;9A", {}},  {"\033[200~ab\033[201~", {"a", "b"}},
        {"\033[?", {keys::Esc, "[", "?"}},  // cut off: the keys as typed
        // Esc and other keys stay what they were
        {"\033", {keys::Esc}},          {"\033x", {keys::Esc, "x"}},
        {"\033O", {keys::Esc, "O"}},    {"\033\033", {keys::Esc, keys::Esc}},
        {"\033O\033", {keys::Esc, "O", keys::Esc}},
        {"\033[\r", {keys::Esc, "[", keys::Enter}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);

    KeyDecoder decoder;  // a decoded key ends a sequence too
    for (int c : {27, int{'O'}}) decoder.feed(false, c);
    decoder.feed(true, KEY_UP);
    EXPECT_EQ(decoder.take(), (Keys{keys::Esc, "O", keys::Up}));
}

}  // namespace
}  // namespace kelp
