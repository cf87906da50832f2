#pragma once
// DOS date and time words of host times: local time, clamped to 1980-2107.
#include <cstdint>
#include <ctime>

namespace kelp {

// The date and time words of a host time.
void DosTimeOf(std::time_t when, std::uint16_t& time, std::uint16_t& date);
// The host time of date and time words; -1 when they name no date.
std::time_t HostTimeOf(std::uint16_t time, std::uint16_t date);

// DosTimeOf keeping the last answer: the entries of one directory often share their time.
struct DosClock {
    std::time_t last = -1;
    std::uint16_t time = 0, date = 0;
    void dosTime(std::time_t when, std::uint16_t& t, std::uint16_t& d) {
        if (when != last) {
            DosTimeOf(when, time, date);
            last = when;
        }
        t = time;
        d = date;
    }
};

}  // namespace kelp
