#pragma once
// A generated fixture under /tmp, made once: later runs reuse it while its completion mark
// stands, so that a benchmark measures the work and not the making of its files.
#include <filesystem>
#include <fstream>
#include <functional>

namespace kelp::bench {

inline const std::filesystem::path& MadeOnce(const std::filesystem::path& root,
                                             const std::function<void()>& make) {
    const std::filesystem::path mark = root.string() + ".complete";
    if (!std::filesystem::exists(mark)) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        make();
        std::ofstream(mark) << "complete\n";
    }
    return root;
}

}  // namespace kelp::bench
