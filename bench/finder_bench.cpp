// The finder's whole search of a large drive, against the host's find on the same tree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/made_once.h"
#include "finder/finder_program.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/scripted_terminal.h"

namespace {

namespace fs = std::filesystem;

// 100 directories of 99 subdirectories each: 10,000 directories, 10 files in each; one
// file in 1,000 is a HIT*.TXT.
const fs::path Tree = "/tmp/kelp-finder-bench-tree";
constexpr int TopDirectories = 100;
constexpr int Subdirectories = 99;
constexpr int FilesPerDirectory = 10;
// 10,000 directories of 10 files are 100,000 files, one in 1,000 a hit; this number must follow
// any change to the three constants above.
constexpr int ExpectedHits = 100;
const std::string Pattern = "HIT*.TXT";

// The file number runs on across directories. A top directory and its 99 subdirectories use up
// 1,000 numbers, so the hit falls on the last file of each S198, where f is 9: every hit is named
// HIT9.TXT, in a directory of its own.
void FillDirectory(const fs::path& directory, int& fileNumber) {
    fs::create_directories(directory);
    for (int f = 0; f < FilesPerDirectory; ++f, ++fileNumber) {
        const std::string name = fileNumber % 1000 == 999 ? "HIT" + std::to_string(f) + ".TXT"
                                                          : "F" + std::to_string(fileNumber) + ".DAT";
        std::ofstream(directory / name) << "x";
    }
}

// Made once; later runs reuse it.
void MakeTree() {
    kelp::bench::MadeOnce(Tree, [] {
        int fileNumber = 0;
        for (int top = 0; top < TopDirectories; ++top) {
            const fs::path topDirectory = Tree / ("D" + std::to_string(1000 + top));
            FillDirectory(topDirectory, fileNumber);
            for (int sub = 0; sub < Subdirectories; ++sub)
                FillDirectory(topDirectory / ("S" + std::to_string(100 + sub)), fileNumber);
        }
    });
}

void FinderWholeSearch(benchmark::State& state) {
    MakeTree();
    kelp::DosConfig config;
    config.drives = {{'C', Tree.string()}};
    config.floppies = 1;
    config.startDirectory = Tree.string();
    kelp::FixedClock clock;
    int hits = 0;
    for (auto _ : state) {
        kelp::ScriptedTerminal terminal;
        // The whole script is queued before Run starts, so the program never waits for a person.
        terminal.key(kelp::keys::Down).type(Pattern).key(kelp::keys::Enter);
        hits = 0;
        // One look and one space are queued for each expected hit. A look at a screen without the
        // found message adds nothing, so missing hits leave the count short.
        for (int i = 0; i < ExpectedHits; ++i) {
            terminal.look([&hits](const kelp::Screen& s) {
                if (s.text(16, 2, 13) == "Found file.. ") ++hits;
            });
            terminal.key(" ");
        }
        terminal.key(kelp::keys::Esc);
        // Dos and Machine are built anew in each iteration, so no search profits from what an
        // earlier one left in them; building them is part of the measured time.
        kelp::Dos dos(config);
        kelp::Machine machine(terminal, clock, dos);
        kelp::KelpFind(machine).Run();
    }
    state.counters["hits"] = hits;
    if (hits != ExpectedHits) state.SkipWithError("the finder did not show every hit");
}

void HostFindIname(benchmark::State& state) {
    MakeTree();
    // The quotes keep the shell from expanding the pattern before find sees it.
    const std::string command = "find " + Tree.string() + " -iname '" + Pattern + "'";
    long lines = 0;
    for (auto _ : state) {
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) {
            state.SkipWithError("find did not run");
            return;
        }
        lines = 0;
        // find prints one path per line, so newlines count the hits. Reading to the end also makes
        // the time cover the whole search.
        for (int c; (c = std::fgetc(out)) != EOF;) lines += c == '\n';
        pclose(out);
    }
    state.counters["hits"] = static_cast<double>(lines);
}

BENCHMARK(FinderWholeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(HostFindIname)->Unit(benchmark::kMillisecond);

}  // namespace
