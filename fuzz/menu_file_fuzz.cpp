// menu.lst as anyone may have left it: kelpmenu reads it, and Esc writes it back. What it
// wrote must read back to the very same file: read, written, read again is the same
// (once the default items are in the places of page 0 that the file left empty).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_directory.h"
#include "menu/menu_program.h"
#include "platform/keys.h"
#include "platform/terminal/scripted_terminal.h"

using kelp::fuzz::Require;
namespace fs = std::filesystem;

namespace {

const fs::path& Drive() { return kelp::fuzz::ScratchDirectory(); }

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// menu.lst after one run of kelpmenu over `menuFile` that Esc ends; none when the run
// did not end (an error it showed waits for more keys) or wrote no file.
std::optional<std::string> WrittenBack(const std::string& menuFile) {
    const fs::path menu = Drive() / "menu.lst";
    for (const char* leftover : {"pick.bat", "menu.bak"}) fs::remove(Drive() / leftover);
    WriteFile(menu, menuFile);
    kelp::ScriptedTerminal terminal;
    terminal.keys({kelp::keys::Esc, kelp::keys::Esc, kelp::keys::Esc});
    kelp::FixedClock clock{kelp::DateTime{2026, 12, 22, 9, 5, 33}};
    kelp::Dos dos(kelp::DosConfig{{{'C', Drive().string()}}, 1, Drive().string()});
    kelp::Machine machine(terminal, clock, dos);
    try {
        kelp::KelpMenu(machine).Run();
    } catch (const kelp::ScriptEnded&) {
        return std::nullopt;
    }
    std::ifstream in(menu, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Whether a menu.lst that kelpmenu wrote has records for items 0 and 1 of page 0: where
// it has none, the reader puts the two default items, as it always did.
bool FillsTheDefaultPlaces(const std::string& written) {
    bool first = false, second = false;
    std::size_t start = 0;
    for (int line = 0; start < written.size(); ++line) {
        const std::size_t end = std::min(written.find("\r\n", start), written.size());
        const std::string_view text = std::string_view(written).substr(start, end - start);
        if (line >= 2 && line % 2 == 0) {
            first = first || text.starts_with(" 0  0 ");
            second = second || text.starts_with(" 1  0 ");
        }
        start = end + 2;
    }
    return first && second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;  // a menu of ten pages of ten items is far smaller
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> written = WrittenBack(input);
    if (!written) return 0;
    std::optional<std::string> again = WrittenBack(*written);
    Require(again.has_value(), "what kelpmenu wrote, it reads without an error");
    if (FillsTheDefaultPlaces(*written)) {
        Require(*again == *written, "menu.lst written and read again is the same");
    } else {
        const std::string withDefaults = *again;
        again = WrittenBack(withDefaults);
        Require(again.has_value() && *again == withDefaults,
                "menu.lst with its default items written and read again is the same");
    }
    return 0;
}
