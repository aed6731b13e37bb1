#pragma once
// Where the "time" family reads the time. The system clock reads the platform; tests put
// a clock of their own in its place (per engine, see time_state.h).
#include <cstdint>

namespace vyr::timing {

// One reading of the local date and time.
struct LocalTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // A high-resolution counter and its counts per second.
    virtual std::int64_t counter() = 0;
    virtual std::int64_t counter_frequency() = 0;
    // Milliseconds since the system started.
    virtual std::uint64_t uptime_ms() = 0;
    virtual LocalTime local_now() = 0;
    // The C library's time-zone offset in seconds (positive west of UTC) and whether the
    // zone has daylight saving, as its time-zone initialisation sets them from TZ or the
    // system's setting.
    virtual std::int32_t zone_offset_s() = 0;
    virtual bool zone_has_daylight() = 0;
};

Clock& system_clock();

}  // namespace vyr::timing
