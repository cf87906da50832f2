#pragma once
// What a fuzz target holds true of every input: a broken property stops the run as a
// crash, so that libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace kelp::fuzz {

inline void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

}  // namespace kelp::fuzz
