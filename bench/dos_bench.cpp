// Listing every directory of a large tree through Dos, against find on the same tree.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/made_once.h"
#include "bench/timing.h"
#include "platform/disk/dos.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

constexpr int TopDirectories = 100;
constexpr int SubDirectories = 99;     // per top directory: 100 + 100 * 99 = 10,000
constexpr int FilesPerDirectory = 10;  // 100,000 files

// Ten files of a directory: mostly 8.3 names, some that need an alias.
std::string fileName(int i) {
    // For i from 0 to 9 this gives two long names (0 and 5, such as "Report 5.document.txt"), two
    // X names (1 and 6) and six lower-case .c names.
    switch (i % 5) {
        case 0: return "Report " + std::to_string(i) + ".document.txt";
        case 1: return "X" + std::to_string(i) + ".DAT";
        default: return "file" + std::to_string(i) + ".c";
    }
}

// Only the last path component is created, so the parent must exist already; tree() therefore
// fills a top directory before its subdirectories.
void fill(const fs::path& directory) {
    fs::create_directory(directory);
    for (int f = 0; f < FilesPerDirectory; ++f) {
        const int fd = ::open((directory / fileName(f)).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            if (::write(fd, "data", 4) < 0) std::abort();
            ::close(fd);
        }
    }
}

// The generated tree, made once; later runs reuse it.
const fs::path TreeRoot = "/tmp/kelp-dos-bench-tree";

const fs::path& tree() {
    return kelp::bench::MadeOnce(TreeRoot, [] {
        for (int t = 0; t < TopDirectories; ++t) {
            const fs::path top = TreeRoot / ("dir" + std::to_string(t));
            fill(top);
            // The long name goes to s = 0, 4, ... 96, which is 25 of the 99 subdirectories; walk()
            // has to get into those by the name that Dos lists.
            for (int s = 0; s < SubDirectories; ++s)
                fill(top / (s % 4 == 0 ? "Long Sub Directory " + std::to_string(s)
                                       : "sub" + std::to_string(s)));
        }
    });
}

// Lists one directory by DOS path and every directory below it; the number of entries.
std::size_t walk(Dos& dos, const std::string& directory) {
    std::size_t count = 0;
    FindState state;
    DirEntry entry;
    std::vector<std::string> below;
    // Any code other than 0 ends the listing, be it the end of the directory or an error. Each
    // call has its own FindState, and subdirectories wait in `below` until this search is over, so
    // searches are never interleaved.
    for (int code = dos.FindFirst(directory + "*.*", attr::Directory | attr::Hidden, state, entry);
         code == 0; code = dos.FindNext(state, entry)) {
        ++count;
        // This compares the whole attribute and not one bit, so a directory with a further
        // attribute is counted but not entered. "." and ".." are counted too, but following them
        // would recurse without end.
        if (entry.attribute == attr::Directory && entry.name != "." && entry.name != "..")
            below.push_back(entry.name);
    }
    // `directory` must end in a backslash, as the pattern is appended directly: "C:\" with "sub1"
    // becomes "C:\sub1\", searched as "C:\sub1\*.*".
    for (const auto& name : below) count += walk(dos, directory + name + "\\");
    return count;
}

void DosListingAgainstFind(benchmark::State& state) {
    const fs::path& root = tree();
    DosConfig config = DosConfig::parse("C=" + root.string(), "1");
    config.startDirectory = root.string();
    Dos dos(config);
    const std::string find = "find " + root.string() + " -iname 'X*' > /dev/null";
    double dosTotal = 0, findTotal = 0;
    std::size_t entries = 0;
    // Without this untimed run the first walk would pay for reading the tree from disk and the
    // find after it would not.
    if (std::system(find.c_str()) != 0) state.SkipWithError("find failed");  // warm the cache
    for (auto _ : state) {
        // The count is replaced and not summed, so the "entries" counter is that of the last walk.
        dosTotal += bench::MillisecondsOf([&] { entries = walk(dos, "C:\\"); });
        findTotal += bench::MillisecondsOf([&] {
            if (std::system(find.c_str()) != 0) state.SkipWithError("find failed");
        });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["dos_ms"] = dosTotal / n;
    state.counters["find_ms"] = findTotal / n;
    state.counters["ratio"] = dosTotal / findTotal;
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(DosListingAgainstFind)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelp
