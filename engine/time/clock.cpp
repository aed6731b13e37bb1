/*
 * Implements the Clock interface on the platform's clocks. Intervals are measured on clocks that
 * do not jump when the date is set, while the local date and time come from the wall clock. The
 * single shared instance has no fields of its own, but the local time and zone readings go through
 * the C library's process-wide time-zone settings.
 */
#include "time/clock.h"

#include <chrono>
#include <ctime>

namespace vyr::timing {

namespace {

class SystemClock final : public Clock {
public:
    std::int64_t counter() override {
        using namespace std::chrono;
        // Counted in nanoseconds, which is why counter_frequency answers 1,000,000,000; the two
        // must change together.
        return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    }
    std::int64_t counter_frequency() override { return 1'000'000'000; }

    std::uint64_t uptime_ms() override {
#if defined(CLOCK_BOOTTIME)
        // Counts the time the machine slept too, as an uptime should.
        timespec ts{};
        if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0)
            return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                   static_cast<std::uint64_t>(ts.tv_nsec / 1'000'000);
#endif
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    LocalTime local_now() override {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
        std::time_t secs = static_cast<std::time_t>(ms / 1000);
        int milli = static_cast<int>(ms % 1000);
        // Before 1970 the remainder can be negative: ms = -1 gives second 0 and -1, which become
        // second -1 and 999.
        if (milli < 0) {
            milli += 1000;
            --secs;
        }
        std::tm tm{};
#if defined(_WIN32)
        _tzset();
        localtime_s(&tm, &secs);
#else
        tzset();  // localtime_r need not notice a changed TZ by itself
        localtime_r(&secs, &tm);
#endif
        return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                         tm.tm_min,         tm.tm_sec,     milli};
    }

    std::int32_t zone_offset_s() override {
#if defined(_WIN32)
        _tzset();
        long tz = 0;
        _get_timezone(&tz);
        return static_cast<std::int32_t>(tz);
#else
        tzset();
        // Set by tzset to the offset of standard time; daylight saving being in force does not
        // alter it.
        return static_cast<std::int32_t>(timezone);
#endif
    }

    bool zone_has_daylight() override {
#if defined(_WIN32)
        _tzset();
        int dl = 0;
        _get_daylight(&dl);
        return dl != 0;
#else
        tzset();
        // Nonzero when the zone has daylight saving rules, whether or not they apply today.
        return daylight != 0;
#endif
    }
};

}  // namespace

Clock& system_clock() {
    // Built on the first call and kept until the program ends, so an engine may hold its address.
    static SystemClock clock;
    return clock;
}

}  // namespace vyr::timing
