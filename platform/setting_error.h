#pragma once
// A setting of the environment whose value cannot be read. The programs refuse to start on
// it (one line, status 2) instead of guessing, so that a drive table is never widened.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelp {

// The exit status of a program refused for a setting it cannot read.
constexpr int SettingRefusedStatus = 2;

class SettingError : public std::runtime_error {
public:
    // "KELP_FLOPPIES: cannot read "3" (1 or 2)"
    SettingError(std::string_view setting, std::string_view value, std::string_view expected)
        : std::runtime_error(std::string(setting) + ": cannot read \"" + Printable(value) + "\" (" +
                             std::string(expected) + ")") {}

private:
    // Control characters of the value shown as '?', so that the line cannot act on a terminal.
    static std::string Printable(std::string_view value) {
        std::string out(value);
        for (char& c : out)
            if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
        return out;
    }
};

}  // namespace kelp
