// The "time" family: the tick counter, the stopwatch, the local date and time, day
// numbers and the time zone.
#include <stdexcept>

#include "script/engine.h"
#include "script/expr.h"
#include "time/calendar.h"
#include "time/time_state.h"

namespace vyr {

namespace {

using R = ResultText;
using namespace timing;

// Integers reach scripts as 32-bit values: keep the low 32 bits.
std::string low32(std::int64_t v) {
    return int_to_text(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

// counts x 200,000 / frequency: units of 5 microseconds. Split so that no intermediate
// overflows for counter frequencies up to 10^13; only the low 32 bits are kept anyway.
std::int64_t to_ticks(std::int64_t counts, std::int64_t frequency) {
    if (frequency <= 0) return 0;
    constexpr std::int64_t kTicksPerSecond = 200'000;
    const std::int64_t whole = counts / frequency, rest = counts % frequency;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(whole) * kTicksPerSecond +
                                     static_cast<std::uint64_t>(rest * kTicksPerSecond / frequency));
}

R tick(Engine& e, EngineTime& t) {
    const std::string& m = e.header[2];
    Clock& c = *t.clock;
    if (m == "get") return low32(to_ticks(c.counter() - t.tick_origin, c.counter_frequency()));
    if (m == "getlastreset") return low32(to_ticks(t.tick_origin, c.counter_frequency()));
    if (m == "reset") {
        t.tick_origin = c.counter();
        return std::nullopt;
    }
    return e.call_user_command();
}

R chrono(Engine& e, EngineTime& t) {
    const std::string& m = e.header[2];
    if (m == "start") {
        t.chrono_start = t.clock->uptime_ms();
        return std::nullopt;
    }
    if (m == "stop") return low32(static_cast<std::int64_t>(t.clock->uptime_ms() - t.chrono_start));
    if (m == "get") return low32(static_cast<std::int64_t>(t.clock->uptime_ms()));
    return e.call_user_command();
}

R date_to_number(Engine& e) {
    const std::int32_t y = eval_int(e.args[0], 0), m = eval_int(e.args[1], 0),
                       d = eval_int(e.args[2], 0);
    // Raised out of the statement: the engine's exception handling takes it over, the
    // line yields nothing and the next one runs.
    if (!is_encodable_date(y, m, d)) throw std::runtime_error("Invalid argument to date encode");
    return low32(day_number(y, m, d));
}

// One field of the local date and time; the whole reading is taken once.
R now_field(Engine& e, EngineTime& t, const std::string& w) {
    const LocalTime now = t.clock->local_now();
    if (w == "hour") return int_to_text(now.hour);
    if (w == "minute") return int_to_text(now.minute);
    if (w == "second") return int_to_text(now.second);
    if (w == "millisecond") return int_to_text(now.millisecond);
    if (w == "day") return int_to_text(now.day);
    if (w == "month") return int_to_text(now.month);
    if (w == "year") return int_to_text(now.year);
    const std::int64_t today = day_number(now.year, now.month, now.day);
    if (w == "dayofweek") return int_to_text(day_of_week(today));
    if (w == "date") return low32(today);
    return e.call_user_command();
}

bool is_now_field(const std::string& w) {
    return w == "hour" || w == "minute" || w == "second" || w == "millisecond" || w == "day" ||
           w == "month" || w == "year" || w == "dayofweek" || w == "date";
}

R time_family(Engine& e) {
    const std::string& w = e.header[1];
    EngineTime& t = engine_time(e);
    if (w == "tick") return tick(e, t);
    if (w == "chrono") return chrono(e, t);
    if (w == "datetonumber") return date_to_number(e);
    if (w == "numbertoyear" || w == "numbertomonth" || w == "numbertoday") {
        const CivilDate d = date_of_day_number(eval_int(e.args[0], 0));
        if (w == "numbertoyear") return low32(d.year);
        return int_to_text(w == "numbertomonth" ? d.month : d.day);
    }
    if (is_now_field(w)) return now_field(e, t, w);
    if (w == "zone") return int_to_text(t.clock->zone_offset_s());
    if (w == "daylight") return bool_to_text(t.clock->zone_has_daylight());
    return e.call_user_command();
}

}  // namespace

void install_time_family(Engine& e) {
    start_engine_time(e);
    e.set_family(Family::Time, time_family);
}

}  // namespace vyr
