#pragma once
// The wall-clock time of one piece of work, for benchmarks that time two ways of doing
// the same thing in one run.
#include <chrono>
#include <functional>

namespace kelp::bench {

inline double MillisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace kelp::bench
