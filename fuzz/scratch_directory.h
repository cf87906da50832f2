#pragma once
// A fresh temporary directory for the whole run of a fuzz target, removed at its end; in
// memory where the machine has /dev/shm, so that the saves' flushes cost no disk time.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelp::fuzz {

inline const std::filesystem::path& ScratchDirectory() {
    struct Scratch {
        std::filesystem::path path;
        Scratch() {
            std::error_code none;
            const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", none)
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path();
            std::string name = (base / "kelp-fuzz-XXXXXX").string();
            if (mkdtemp(name.data()) == nullptr) std::abort();
            path = name;
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

}  // namespace kelp::fuzz
