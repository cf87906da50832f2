// On a terminal, type and echo show control bytes as their code page 437 glyphs, so that
// no file drives the terminal; output that is not a terminal gets the bytes unchanged.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>

#include <thread>

#include "tests/shell/shell_fixture.h"

namespace kelp {
namespace {

using namespace std::string_literals;

// A title, the alternate screen, a lone and a UTF-8 C1 CSI, DEL, NUL and a device-status
// query, among text, tabs, backspace, line ends and a UTF-8 letter.
const std::string Hostile =
    "a\x1b]0;title\x07"
    "b\x1b[?1049h\tc\b\r\n\x9b"
    "2J\xc2\x9b"
    "6n\x7f\x00\x05 \xc3\xa9\xff\n"s;
const std::string ShownInUtf8 =
    "a\u2190]0;title\u2022b\u2190[?1049h\tc\b\r\n\u00a2"
    "2J\u252c\u00a2"
    "6n\u2302 \u2663 \u00e9\u00a0\n";
const std::string ShownInAscii =
    "a<]0;title*b<[?1049h\tc\b\r\nc2J\xc2"
    "c6n^ * \xc3\xa9\xff\n";

class ShellTerminalTest : public ShellTest {
protected:
    // Runs the interpreter with a pseudo-terminal as its output; what the terminal got.
    std::string RunOnTerminal(const std::vector<std::string>& arguments, bool utf8) {
        int master = -1;
        int slave = -1;
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        DosConfig config;
        config.drives = {{'C', c_.string()}, {'D', d_.string()}};
        config.startDirectory = fs::current_path().string();
        Dos dos(config);
        // Read as it comes, so that a long text never fills the terminal's buffer; the read
        // ends (EIO) once the interpreter's side is closed.
        std::string shown;
        std::thread reader([&] {
            char buffer[4096];
            for (ssize_t count; (count = ::read(master, buffer, sizeof buffer)) > 0;)
                shown.append(buffer, static_cast<std::size_t>(count));
        });
        const int keys = ::open("/dev/null", O_RDONLY);
        Shell shell(dos, ShellSetup{keys, slave, KELP_BIN_DIR "/kelpshell", bin_.string(), utf8});
        shell.Run(arguments);
        ::close(keys);
        ::close(slave);
        reader.join();
        ::close(master);
        return shown;
    }
};

TEST_F(ShellTerminalTest, TypeShowsControlBytesAsGlyphsOnATerminalOnly) {
    WriteFile(c_ / "HOSTILE.TXT", Hostile);
    EXPECT_EQ(RunOnTerminal({"/c", "type HOSTILE.TXT"}, true), ShownInUtf8);
    EXPECT_EQ(RunOnTerminal({"/c", "type HOSTILE.TXT"}, false), ShownInAscii);
    // Redirected, and to an output that is no terminal, the bytes stay as they are.
    EXPECT_EQ(RunOnTerminal({"/c", "type HOSTILE.TXT > COPY.TXT"}, true), "");
    EXPECT_EQ(ReadFile(c_ / "COPY.TXT"), Hostile);
    EXPECT_EQ(RunShell({"/c", "type HOSTILE.TXT"}), Hostile);
}

TEST_F(ShellTerminalTest, AUtf8LetterCutBetweenTwoReadsIsShownWhole) {
    const std::string text = std::string(64 * 1024 - 1, 'x') + "\xc3\xa9" + "\xe2\x82";
    WriteFile(c_ / "LONG.TXT", text);
    const std::string shown = RunOnTerminal({"/c", "type LONG.TXT"}, true);
    ASSERT_EQ(shown.size(), 64u * 1024 + 5);
    // The letter whole; the cut one at the very end as the glyphs of its two bytes.
    EXPECT_EQ(shown.substr(64 * 1024 - 1), "\u00e9\u0393\u00e9");
}

TEST_F(ShellTerminalTest, EchoedBatchLinesAndEchoTextShowControlBytesAsGlyphs) {
    WriteFile(c_ / "T.BAT", "echo \x1b]52;c;eA==\x07!\r\n");
    EXPECT_EQ(RunOnTerminal({(c_ / "T.BAT").string()}, true),
              "\nC:\\>echo \u2190]52;c;eA==\u2022!\n\u2190]52;c;eA==\u2022!\n");
}

}  // namespace
}  // namespace kelp
