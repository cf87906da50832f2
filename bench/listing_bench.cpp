// One directory of 20,000 files listed as records and sorted by name, as the file
// manager's file list does it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/made_once.h"
#include "helpers/list_directory.h"
#include "helpers/sort_strings.h"
#include "platform/disk/dos.h"

namespace {

namespace fs = std::filesystem;

const fs::path Directory = "/tmp/kelp-listing-bench-dir";
constexpr int Files = 20000;
constexpr int RecordLength = 39;
constexpr int NameKey = 12;

// Made once; later runs reuse it. Names of several lengths and extensions.
void MakeDirectory() {
    kelp::bench::MadeOnce(Directory, [] {
        const char* extensions[] = {"TXT", "DAT", "C", "BAT", "EXE"};
        for (int i = 0; i < Files; ++i)
            std::ofstream(Directory /
                          ("F" + std::to_string(i * 7919 % 100000) + "." + extensions[i % 5]))
                << i;
    });
}

kelp::DosConfig Config() {
    kelp::DosConfig config;
    config.drives = {{'C', Directory.string()}};
    config.startDirectory = Directory.string();
    return config;
}

void ListAndSortDirectory(benchmark::State& state) {
    MakeDirectory();
    kelp::Dos dos(Config());
    std::vector<std::string> table = {std::string("C:\\*.*") + '\0'};
    std::size_t count = 0;
    for (auto _ : state) {
        kelp::ListDirectory(dos, 0, table);
        count = 0;
        while (count + 1 < table.size() && table[count + 1][0] != '\0') ++count;
        kelp::SortStrings(NameKey, static_cast<int>(count), table, 1);
    }
    state.counters["records"] = static_cast<double>(count);
    if (count != Files) state.SkipWithError("the listing did not give every file");
}

// The host's own read of the directory with a stat of each entry, one after the other:
// what a listing would cost that stats every entry in turn.
void HostReadAndStatDirectory(benchmark::State& state) {
    MakeDirectory();
    std::size_t entries = 0;
    for (auto _ : state) {
        DIR* directory = opendir(Directory.c_str());
        if (directory == nullptr) {
            state.SkipWithError("the directory cannot be read");
            return;
        }
        entries = 0;
        struct stat st {};
        while (const dirent* d = readdir(directory))
            entries += fstatat(dirfd(directory), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        closedir(directory);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

// The sort alone on records in random order.
void SortShuffledRecords(benchmark::State& state) {
    std::vector<std::string> records;
    for (int i = 0; i < Files; ++i) {
        std::string record = "F" + std::to_string(i) + ".DAT";
        record.resize(RecordLength, ' ');
        records.push_back(record);
    }
    std::shuffle(records.begin(), records.end(), std::mt19937(1));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> table = records;
        state.ResumeTiming();
        kelp::SortStrings(NameKey, Files, table, 0);
        benchmark::DoNotOptimize(table.data());
    }
}

BENCHMARK(ListAndSortDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(HostReadAndStatDirectory)->Unit(benchmark::kMillisecond);
BENCHMARK(SortShuffledRecords)->Unit(benchmark::kMillisecond);

}  // namespace
