/*
 * Answers --help and --version from the usage texts a program passes in. The answer is put
 * together whole in one string, then written and flushed in one step, and the result tells the
 * caller what to do: a value is the status to exit with, an empty one means that the program
 * should carry on.
 */
#include "platform/command_line.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace kelp {

namespace {

constexpr std::string_view SuiteName = "Kelp suite";

// The settings all programs read, as kelpfind(1) and the others describe them at length.
constexpr std::string_view Settings =
    "\n"
    "Settings (environment variables):\n"
    "  KELP_DRIVES    drive letters over host directories, as A=/media/usb,C=/home\n"
    "                 (default, when unset or empty: C=/)\n"
    "  KELP_FLOPPIES  1 or 2: the floppy drives the machine reports (default 1)\n"
    "  KELP_MOUSE     0 turns mouse reporting off (default 1: on)\n"
    "  KELP_LINES     single or ascii: boxes in the terminal's lines or in + - |\n"
    "                 (for fonts without the double lines; default: the box glyphs)\n"
    "  KELP_PRINTER   where kelpcopy prints: a file or device, or |command\n"
    "                 (default |lp when lp is on the PATH, else none)\n"
    "A value that cannot be read is refused with status 2.\n";

}  // namespace

std::string_view SuiteVersion() { return KELP_VERSION; }

std::optional<int> AnswerInformationOption(int argc, const char* const* argv,
                                           const ProgramUsage& usage, std::FILE* out) {
    if (argc < 2) return std::nullopt;
    const std::string_view option = argv[1];
    const std::string name(usage.name);
    std::string answer;
    if (option == "--version") {
        answer = name + " (" + std::string(SuiteName) + ") " + std::string(SuiteVersion()) + '\n';
    } else if (option == "--help") {
        // The purpose ends in a newline and Settings begins with one, which leaves a blank line
        // between them.
        answer = "Usage: " + name + ' ' + std::string(usage.synopsis) + '\n' +
                 std::string(usage.purpose) + std::string(Settings) + "\nThe manual: man " + name +
                 '\n';
    } else {
        return std::nullopt;
    }
    // fwrite may do no more than fill the stream's buffer; the flush is what brings a full disk to
    // light, and without it the status would be 0.
    if (std::fwrite(answer.data(), 1, answer.size(), out) == answer.size() && std::fflush(out) == 0)
        return 0;
    // As `kelpfind --help >/dev/full`: an answer that did not arrive is not a success.
    std::fprintf(stderr, "%s: write error: %s\n", name.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace kelp
