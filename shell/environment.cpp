/*
 * Reads and changes the environment of the whole process through the C library. Reading and
 * setting resolve a name with the same scan, so both reach the same entry even when several
 * spellings of it exist.
 */
#include "shell/environment.h"

#include <cstdlib>

#include "shell/words.h"

extern char** environ;

namespace kelp {

namespace {

// The name under which the environment holds `name`, when it holds it.
std::optional<std::string> StoredName(std::string_view name) {
    std::optional<std::string> found;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view stored = text.substr(0, text.find('='));
        // An exact match ends the scan, while the first one that differs in case is only
        // remembered: with Path stored before PATH, asking for PATH finds PATH and asking for path
        // finds Path.
        if (stored == name) return std::string(stored);
        if (!found && EqualsIgnoreCase(stored, name)) found = std::string(stored);
    }
    return found;
}

}  // namespace

std::optional<std::string> GetVariable(std::string_view name) {
    const auto stored = StoredName(name);
    if (!stored) return std::nullopt;
    const char* value = std::getenv(stored->c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetVariable(std::string_view name, std::string_view value) {
    const std::string stored = StoredName(name).value_or(ToUpper(name));
    if (value.empty()) {
        ::unsetenv(stored.c_str());
    } else {
        ::setenv(stored.c_str(), std::string(value).c_str(), 1);
    }
}

std::vector<std::string> Variables() {
    std::vector<std::string> all;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        all.emplace_back(*entry);
    return all;
}

}  // namespace kelp
