/*
 * Supplies the machine's local time and the weekday number shown in the date strip.
 */
#include "twinsum/core/clock.h"

#include <chrono>
#include <ctime>

namespace twinsum {

LocalDateTime SystemClock::now() const {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0, so 105 and 0 become 2005 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int weekday_from_sunday(int year, int month, int day) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // c_encoding runs from Sunday = 0 to Saturday = 6, hence the added 1.
    return static_cast<int>(weekday{sys_days{date}}.c_encoding()) + 1;
}

} // namespace twinsum
