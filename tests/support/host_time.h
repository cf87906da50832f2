#pragma once
// Local dates and times as host file times, for fixtures that need a file of a given date.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace kelp::test {

inline std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Sets a host file's modification (and access) time; true when it took.
inline bool SetLocalTime(const std::filesystem::path& path, int year, int month, int day, int hour,
                         int minute, int second = 0) {
    const std::time_t when = LocalTime(year, month, day, hour, minute, second);
    const timespec times[2]{{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace kelp::test
