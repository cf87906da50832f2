// Display File on a 1 GB text file: from Enter on the file to its first page drawn, and
// each PgDn after it, through the whole program on a scripted terminal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/made_once.h"
#include "filemanager/filemanager_program.h"
#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/terminal/scripted_terminal.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t FileSize = 1ull << 30;
constexpr int PagesDown = 200;
const fs::path Root = "/tmp/kelp-show-bench";

// DOC/BIG.TXT: numbered lines of 20 to 140 characters ending in CR LF.
const fs::path& tree() {
    return kelp::bench::MadeOnce(Root, [] {
        fs::create_directories(Root / "DOC");
        std::ofstream out(Root / "DOC" / "BIG.TXT", std::ios::binary);
        std::string block;
        // The loop stops after the line that reaches FileSize, so the file may exceed it by less
        // than one line. Binary mode keeps the written CR LF and the count in step.
        for (std::uint64_t written = 0, line = 0; written < FileSize; ++line) {
            block = "line " + std::to_string(line) + " " +
                    std::string(15 + line * 37 % 120, static_cast<char>('a' + line % 26)) + "\r\n";
            out << block;
            written += block.size();
        }
    });
}

using Clock = std::chrono::steady_clock;

void DisplayFirstPageAndPgDn(benchmark::State& state) {
    const fs::path& root = tree();
    double firstTotal = 0, pageTotal = 0;
    for (auto _ : state) {
        // A new Dos and Machine in each iteration keep the first page from using anything an
        // earlier run held in them.
        DosConfig config = DosConfig::parse("C=" + root.string(), "1");
        config.startDirectory = root.string();
        Dos dos(config);
        ScriptedTerminal terminal(false);
        FixedClock clock;
        Machine machine(terminal, clock, dos);
        terminal.key(keys::Tab);
        for (int i = 0; i < 7; ++i) terminal.key(keys::Down);  // Display File
        terminal.keys({keys::Tab, keys::Down, keys::Enter, keys::Down, keys::Enter});
        // marks[0] is taken just before Enter on the file, marks[1] at the first page, and one
        // more after each PgDn, 202 in all for 200 pages.
        std::vector<Clock::time_point> marks;
        const auto mark = [&](const Screen&) { marks.push_back(Clock::now()); };
        terminal.look(mark).key(keys::Enter).look(mark);
        for (int i = 0; i < PagesDown; ++i) terminal.key(keys::PgDn).look(mark);
        // The script holds no key to leave the program, so running out of script, thrown as
        // ScriptEnded, is the expected end of a run.
        try {
            KelpCopy(machine).Run();
        } catch (const ScriptEnded&) {}
        if (marks.size() != PagesDown + 2) state.SkipWithError("the script did not run through");
        using ms = std::chrono::duration<double, std::milli>;
        firstTotal += ms(marks[1] - marks[0]).count();
        // Each iteration adds its mean time per page, here the span from the first page to the
        // last mark divided by 200; dividing by n below then averages over the runs.
        pageTotal += ms(marks.back() - marks[1]).count() / PagesDown;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_page_ms"] = firstTotal / n;
    state.counters["pgdn_ms"] = pageTotal / n;
}
BENCHMARK(DisplayFirstPageAndPgDn)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelp
