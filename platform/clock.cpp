/*
 * Turns the host's current time into local calendar fields.
 */
#include "platform/clock.h"

#include <ctime>

namespace kelp {

DateTime SystemClock::now() const {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0: 124, 0 becomes 2024, 1.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace kelp
