#pragma once
// Local dates and times as host file times, for fixtures that need a file of a given date,
// and the file system's clock seen past a directory's times.
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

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

// Waits (a bounded while) until the file system's clock is past the times of `directory`:
// a file made next to it is newer.
inline bool ClockPastTimesOf(const std::filesystem::path& directory) {
    struct stat dir {};
    if (stat(directory.c_str(), &dir) != 0) return false;
    const std::filesystem::path probe = directory.parent_path() / "clock probe";
    for (int i = 0; i < 2000; ++i) {
        std::ofstream(probe).put('x');
        struct stat made {};
        const bool past =
            stat(probe.c_str(), &made) == 0 && (made.st_ctim.tv_sec > dir.st_ctim.tv_sec ||
                                                (made.st_ctim.tv_sec == dir.st_ctim.tv_sec &&
                                                 made.st_ctim.tv_nsec > dir.st_ctim.tv_nsec));
        std::filesystem::remove(probe);
        if (past) return true;
        usleep(1000);
    }
    return false;
}

}  // namespace kelp::test
