// A batch file of any bytes: the interpreter reads it one line at a time from a saved
// offset and splits each line into words. Reading always moves on and ends; no line holds
// a line end; the words hold no blank and together are the line without its blanks.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_directory.h"
#include "shell/batch_file.h"
#include "shell/batch_syntax.h"
#include "shell/redirection.h"
#include "shell/words.h"

using kelp::fuzz::Require;

namespace {

// The batch file, in a drive of its own.
const kelp::BatchSource& Source() {
    static const kelp::BatchSource source{kelp::fuzz::ScratchDirectory().string(),
                                          (kelp::fuzz::ScratchDirectory() / "fuzz.bat").string()};
    return source;
}

void CheckWords(const std::string& line) {
    std::string joined;
    for (const std::string& word : kelp::SplitBlanks(line)) {
        Require(!word.empty(), "no word is empty");
        Require(word.find_first_of(kelp::Blanks) == std::string::npos, "no word holds a blank");
        joined += word;
    }
    std::string unblanked;
    for (char c : line)
        if (kelp::Blanks.find(c) == std::string_view::npos) unblanked += c;
    Require(joined == unblanked, "the words are the line without its blanks");
    kelp::Redirection redirection;
    kelp::TakeRedirections(line, redirection);
    // The batch language's own readings of a line take any bytes.
    const std::string expanded =
        kelp::ExpandBatchLine(line, {"%0", "%1"}, [](std::string_view) { return "%x%"; });
    Require(expanded.size() <= 3 * line.size(), "expansion grows a line by its values only");
    for (const std::string& command : kelp::SplitPipeline(line))
        Require(command.size() <= line.size(), "a pipe's commands are parts of the line");
    kelp::SplitParameters(line);
    kelp::NeedsHostShell(line);
    kelp::TakeFirstWord(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream(Source().hostPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::uint64_t offset = 0;
    std::string line;
    for (std::size_t lines = 0;; ++lines) {
        Require(lines <= size, "reading ends: each line takes at least one byte");
        const std::uint64_t before = offset;
        const kelp::BatchRead read = kelp::ReadBatchLine(Source(), offset, line);
        if (read != kelp::BatchRead::Line) break;
        Require(offset > before && offset <= size,
                "each line moves the offset on, within the file");
        Require(line.find('\n') == std::string::npos, "no line holds a line feed");
        Require(line.find('\x1a') == std::string::npos, "no line holds Ctrl-Z");
        Require(line.size() <= kelp::MaxBatchLine, "no line is longer than the limit");
        CheckWords(line);
    }
    return 0;
}
