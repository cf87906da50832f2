// Copying one 512 MB file with CopyOneFile, against cp --preserve=timestamps followed by
// sync -d of the copy (the same durability), on the same file system in the same run.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/made_once.h"
#include "bench/timing.h"
#include "helpers/copy_one_file.h"
#include "platform/disk/dos.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t FileSize = 512u << 20;
const fs::path Root = "/tmp/kelp-copy-bench";

// A directory with SRC/BIG.DAT of bytes that no file system can fold away.
const fs::path& source() {
    return kelp::bench::MadeOnce(Root, [] {
        fs::create_directories(Root / "SRC");
        const int fd = ::open((Root / "SRC" / "BIG.DAT").c_str(), O_CREAT | O_WRONLY, 0644);
        std::vector<char> block(1 << 20);
        unsigned seed = 12345;
        // The file size is a whole multiple of the 1 MiB block, so 512 full writes end exactly at
        // FileSize.
        for (std::size_t written = 0; written < FileSize; written += block.size()) {
            // The unsigned arithmetic wraps modulo 2^32, and each byte comes from bits 16 to 23 of
            // the new seed. The seed carries on from block to block, and its fixed start gives the
            // same file whenever it is made.
            for (char& c : block) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
            if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                std::abort();
        }
        ::close(fd);
        fs::create_directories(Root / "DST");
    });
}

void CopyAgainstCpAndSync(benchmark::State& state) {
    const fs::path& root = source();
    DosConfig config = DosConfig::parse("C=" + root.string(), "1");
    config.startDirectory = root.string();
    Dos dos(config);
    const fs::path ours = root / "DST" / "BIG.DAT";
    const fs::path theirs = root / "DST" / "CP.DAT";
    const std::string cp = "cp --preserve=timestamps " + (root / "SRC" / "BIG.DAT").string() + " " +
                           theirs.string() + " && sync -d " + theirs.string();
    double copyTotal = 0, cpTotal = 0;
    for (auto _ : state) {
        // Both copies are removed outside the timed parts, so each side creates a new file and
        // neither overwrites an old one. The sync after this keeps writeback left from earlier
        // work out of the first time.
        fs::remove(ours);
        fs::remove(theirs);
        ::sync();
        copyTotal += bench::MillisecondsOf([&] {
            CopyState copy;
            std::string buffer(16384, ' ');
            int result = 0;
            CopyOneFile(dos, copy, "C:\\SRC\\BIG.DAT", "C:\\DST\\BIG.DAT", buffer, result);
            if (result != copycode::Copied) state.SkipWithError("copy failed");
        });
        ::sync();
        // This time includes starting the shell, cp and sync, while CopyOneFile runs inside this
        // process.
        cpTotal += bench::MillisecondsOf([&] {
            if (std::system(cp.c_str()) != 0) state.SkipWithError("cp failed");
        });
    }
    fs::remove(ours);
    fs::remove(theirs);
    const double n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copyTotal / n;
    state.counters["cp_sync_ms"] = cpTotal / n;
    // The iteration count cancels out, so the totals are divided directly; a value below 1 means
    // CopyOneFile was faster.
    state.counters["ratio"] = copyTotal / cpTotal;
}
BENCHMARK(CopyAgainstCpAndSync)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelp
