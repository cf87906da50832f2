// kelpcopy on a directory of 20,000 files: from Enter on the directory to the drawn file
// list sorted by name, and PgDn through that list; the program runs on a scripted terminal
// and the time is taken between the screens the script looks at.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/made_once.h"
#include "filemanager/filemanager_program.h"
#include "platform/clock.h"
#include "platform/disk/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/terminal/scripted_terminal.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

const fs::path Drive = "/tmp/kelp-filemanager-bench";
constexpr int Files = 20000;
constexpr int Pages = 100;

void MakeDrive() {
    kelp::bench::MadeOnce(Drive, [] {
        fs::create_directories(Drive / "BIG");
        const char* extensions[] = {"TXT", "DAT", "C", "BAT", "EXE"};
        for (int i = 0; i < Files; ++i)
            std::ofstream(Drive / "BIG" /
                          ("F" + std::to_string(i * 7919 % 100000) + "." + extensions[i % 5]))
                << i;
    });
}

kelp::DosConfig Config() {
    kelp::DosConfig config;
    config.drives = {{'C', Drive.string()}};
    config.startDirectory = Drive.string();
    return config;
}

double Seconds(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Runs kelpcopy to the directory list of C:\ with BIG highlighted, then the rest of the
// script that `more` adds, until the script ends.
void RunToBig(const std::function<void(kelp::ScriptedTerminal&)>& more) {
    kelp::ScriptedTerminal terminal;
    kelp::FixedClock clock;
    kelp::Dos dos(Config());
    kelp::Machine machine(terminal, clock, dos);
    terminal.key(kelp::keys::Down).key(kelp::keys::Enter).key(kelp::keys::Down);
    more(terminal);
    try {
        kelp::KelpCopy(machine).Run();
    } catch (const kelp::ScriptEnded&) {}
}

// The first file of the name order, as the list window shows it.
bool ListShown(const kelp::Screen& screen) { return screen.text(1, 39, 8) == "F0      "; }

void EnterLargeDirectory(benchmark::State& state) {
    MakeDrive();
    for (auto _ : state) {
        Steady::time_point start, shown;
        bool drawn = false;
        RunToBig([&](kelp::ScriptedTerminal& t) {
            t.look([&](const kelp::Screen&) { start = Steady::now(); });
            t.key(kelp::keys::Enter);
            t.look([&](const kelp::Screen& s) {
                shown = Steady::now();
                drawn = ListShown(s);
            });
        });
        if (!drawn) state.SkipWithError("the file list was not drawn");
        state.SetIterationTime(Seconds(start, shown));
    }
}

void PageDownLargeDirectory(benchmark::State& state) {
    MakeDrive();
    for (auto _ : state) {
        Steady::time_point start, end;
        std::string last;
        RunToBig([&](kelp::ScriptedTerminal& t) {
            t.key(kelp::keys::Enter);
            t.look([&](const kelp::Screen&) { start = Steady::now(); });
            for (int i = 0; i < Pages; ++i) t.key(kelp::keys::PgDn);
            t.look([&](const kelp::Screen& s) {
                end = Steady::now();
                last = s.text(1, 39, 8);
            });
        });
        if (last == "F0      " || last.empty()) state.SkipWithError("the list did not page");
        state.SetIterationTime(Seconds(start, end) / Pages);
    }
}

BENCHMARK(EnterLargeDirectory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(PageDownLargeDirectory)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace
