/*
 * Packs local calendar fields into 16-bit words and unpacks them again, to a resolution of two
 * seconds: 31 is stored as 15 and comes back as 30.
 */
#include "platform/disk/dos_time.h"

namespace kelp {

void DosTimeOf(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
    std::tm t{};
    localtime_r(&when, &t);
    const int year = t.tm_year + 1900;
    if (year < 1980) {
        time = 0;
        date = 1 << 5 | 1;
        return;
    }
    // The year has seven bits above the month and day: 2107 is stored as 127, and 2108 would wrap
    // to 1980.
    if (year > 2107) {
        time = static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29);
        date = static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31);
        return;
    }
    time = static_cast<std::uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    date = static_cast<std::uint16_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

std::time_t HostTimeOf(std::uint16_t time, std::uint16_t date) {
    std::tm t{};
    t.tm_year = (date >> 9) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    // Lets mktime work out daylight saving for that date; 0 would shift summer times.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

}  // namespace kelp
