// The "time" family with a clock the test sets, date numbers both ways, and the
// impossible-date exception as a running script sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/engine.h"
#include "time/calendar.h"
#include "time/time_state.h"

using namespace vyr;

namespace {

// A command that gives no result is told apart here from one that gives an empty string.
const ResultText kNone = std::nullopt;

// Fills the engine's statement slots by hand and dispatches them, so no script has to be compiled.
// The words go in behind "time" and must fit the header with it, as args must fit its own slots.
// Arguments not passed stay empty strings.
ResultText time_cmd(Engine& e, const std::vector<std::string>& words,
                    const std::vector<std::string>& args = {}) {
    // Without both clears, a longer earlier statement would leave words or arguments behind for a
    // shorter one.
    for (auto& h : e.header) h.clear();
    for (auto& a : e.args) a.clear();
    e.header[0] = "time";
    for (std::size_t k = 0; k < words.size(); ++k) e.header[k + 1] = words[k];
    for (std::size_t k = 0; k < args.size(); ++k) e.args[k] = args[k];
    return e.dispatch_statement();
}

// Time stands still between commands: the engine sees just what the test last wrote into these
// fields.
class FakeClock : public timing::Clock {
public:
    // At a million counts a second one count is a microsecond, so five counts make one tick.
    std::int64_t count = 0, frequency = 1'000'000;
    std::uint64_t uptime = 0;
    timing::LocalTime local;
    std::int32_t zone = 0;
    bool has_daylight = false;
    // Lets a test see how many times one command asked for the local time.
    int local_reads = 0;

    std::int64_t counter() override { return count; }
    std::int64_t counter_frequency() override { return frequency; }
    std::uint64_t uptime_ms() override { return uptime; }
    timing::LocalTime local_now() override {
        ++local_reads;
        return local;
    }
    std::int32_t zone_offset_s() override { return zone; }
    bool zone_has_daylight() override { return has_daylight; }
};

// An engine that reads the fake clock; the tick origin is taken from it.
struct Fixture {
    // Declared before the engine, so it is destroyed after it. The engine holds a pointer to this
    // clock and sees later changes to its fields.
    FakeClock clock;
    Engine e;
    explicit Fixture(std::int64_t origin = 0) {
        // The count must be set first, because use_clock takes the tick origin from the counter at
        // that moment.
        clock.count = origin;
        timing::use_clock(e, &clock);
    }
};

// ---- tick counter: units of 5 microseconds ----

TEST(TimeTick, UnitsOfFiveMicroseconds) {
    Fixture f(1000);  // counter in microseconds
    // Part ticks are dropped, not rounded: 4 counts past the origin still read 0, and 999 counts
    // are 199.8 ticks and read 199.
    struct {
        std::int64_t now;
        const char* want;
    } rows[] = {{1000, "0"}, {1004, "0"}, {1005, "1"}, {1000 + 1'000'000, "200000"},
                {1000 + 999, "199"}};
    for (const auto& r : rows) {
        f.clock.count = r.now;
        EXPECT_EQ(time_cmd(f.e, {"tick", "get"}), r.want) << r.now;
    }
}

TEST(TimeTick, ResetMovesTheOrigin) {
    Fixture f(1000);
    // The origin itself in ticks, not a time since it: 1000 / 5 = 200.
    EXPECT_EQ(time_cmd(f.e, {"tick", "getlastreset"}), "200");
    f.clock.count = 5'000'000;
    // 5,000,000 / 5 = 1,000,000 ticks on the counter, less the origin's 200.
    EXPECT_EQ(time_cmd(f.e, {"tick", "get"}), "999800");
    EXPECT_EQ(time_cmd(f.e, {"tick", "reset"}), kNone);
    EXPECT_EQ(time_cmd(f.e, {"tick", "get"}), "0");
    // The reset made the current counter the new origin, so this is now 5,000,000 / 5.
    EXPECT_EQ(time_cmd(f.e, {"tick", "getlastreset"}), "1000000");
    f.clock.count += 25;
    EXPECT_EQ(time_cmd(f.e, {"tick", "get"}), "5");
}

TEST(TimeTick, WrittenAsThirtyTwoBits) {
    // 10^18 nanoseconds are 2 x 10^14 ticks; the low 32 bits are 552894464.
    Fixture f(1'000'000'000'000'000'000);
    f.clock.frequency = 1'000'000'000;
    // The fixture took its origin while the frequency was still a million. Taking it again puts
    // the origin on the nanosecond scale that the later readings use.
    timing::use_clock(f.e, &f.clock);
    // Multiplying this count by 200,000 ticks a second before dividing would overflow 64 bits, so
    // the conversion has to work in smaller steps or a wider type.
    EXPECT_EQ(time_cmd(f.e, {"tick", "getlastreset"}), "552894464");
    // 3 hours of ticks (2,160,000,000) no longer fit: they read negative.
    f.clock.count += 3LL * 3600 * 1'000'000'000;
    EXPECT_EQ(time_cmd(f.e, {"tick", "get"}), "-2134967296");
}

TEST(TimeTick, EnginesKeepTheirOwnOrigin) {
    // One clock serves both engines, so a difference between their readings can come only from the
    // engines. It outlives them by being declared first.
    FakeClock clock;
    clock.count = 100;
    Engine a, b;
    timing::use_clock(a, &clock);
    clock.count = 600;
    timing::use_clock(b, &clock);
    clock.count = 1100;
    // (1100 - 100) / 5 = 200 for the first engine and (1100 - 600) / 5 = 100 for the second. With
    // a shared origin, attaching the second would have moved the first one's as well.
    EXPECT_EQ(time_cmd(a, {"tick", "get"}), "200");
    EXPECT_EQ(time_cmd(b, {"tick", "get"}), "100");
}

// ---- stopwatch ----

TEST(TimeChrono, StartStopAndUptime) {
    Fixture f;
    f.clock.uptime = 5000;
    EXPECT_EQ(time_cmd(f.e, {"chrono", "stop"}), "5000");  // started at 0
    EXPECT_EQ(time_cmd(f.e, {"chrono", "start"}), kNone);
    f.clock.uptime = 5250;
    // Counted from the start at uptime 5000, in whole milliseconds.
    EXPECT_EQ(time_cmd(f.e, {"chrono", "stop"}), "250");
    f.clock.uptime = 5300;
    EXPECT_EQ(time_cmd(f.e, {"chrono", "stop"}), "300");  // keeps running
    EXPECT_EQ(time_cmd(f.e, {"chrono", "get"}), "5300");
    time_cmd(f.e, {"chrono", "start"});
    EXPECT_EQ(time_cmd(f.e, {"chrono", "stop"}), "0");
    f.clock.uptime = 3'000'000'000ULL;  // about 35 days: beyond 32 bits signed
    // Written as 32 signed bits like the ticks: 3,000,000,000 - 4,294,967,296 = -1,294,967,296.
    EXPECT_EQ(time_cmd(f.e, {"chrono", "get"}), "-1294967296");
}

// ---- local date and time ----

TEST(TimeNow, FieldsOfOneReading) {
    Fixture f;
    // The order is year, month, day, hour, minute, second, millisecond.
    f.clock.local = {2024, 3, 17, 13, 45, 30, 250};  // a Sunday
    struct {
        const char* word;
        const char* want;
    } rows[] = {{"year", "2024"},   {"month", "3"},      {"day", "17"},
                {"hour", "13"},     {"minute", "45"},    {"second", "30"},
                {"millisecond", "250"}, {"dayofweek", "1"}, {"date", "45368"}};
    for (const auto& r : rows) {
        // Each command must read the clock exactly once. A second reading could fall past midnight
        // or a full second and mix fields of two moments.
        const int reads = f.clock.local_reads;
        EXPECT_EQ(time_cmd(f.e, {r.word}), r.want) << r.word;
        EXPECT_EQ(f.clock.local_reads, reads + 1) << r.word;
    }
}

TEST(TimeNow, DayOfWeekThroughAWeek) {
    Fixture f;
    // 2024-03-17 is a Sunday; 2024-03-23 a Saturday.
    for (int d = 17; d <= 23; ++d) {
        f.clock.local = {2024, 3, d, 0, 0, 0, 0};
        // Days count from Sunday as 1, so the 17th gives 1 and the 23rd, a Saturday, gives 7.
        EXPECT_EQ(time_cmd(f.e, {"dayofweek"}), std::to_string(d - 16)) << d;
    }
}

TEST(TimeZone, FromTheClock) {
    Fixture f;
    // The offset passes through with its sign and in seconds, neither negated nor turned into
    // hours.
    f.clock.zone = -3600;
    f.clock.has_daylight = true;
    EXPECT_EQ(time_cmd(f.e, {"zone"}), "-3600");
    EXPECT_EQ(time_cmd(f.e, {"daylight"}), "1");
    f.clock.has_daylight = false;
    EXPECT_EQ(time_cmd(f.e, {"daylight"}), "0");
}

TEST(TimeZone, SystemClockFollowsTz) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the text getenv pointed to. After that, old serves only
    // to tell whether the variable was set.
    const std::string saved = old ? old : "";
    // Seconds west of UTC count as positive: New York is 5 * 3600 = 18000, while 5:30 east is
    // -(18000 + 1800) = -19800. Zones with daylight time are expected to give their standard
    // offset, so the rows hold in summer and winter alike.
    struct {
        const char* tz;
        const char* zone;
        const char* daylight;
    } rows[] = {{"UTC", "0", "0"},
                {"America/New_York", "18000", "1"},
                {"IST-5:30", "-19800", "0"},
                {"EST5EDT", "18000", "1"}};
    // One engine serves all rows, so the zone has to follow TZ at each command and cannot be fixed
    // when the engine is made.
    Engine e;
    for (const auto& r : rows) {
        setenv("TZ", r.tz, 1);
        EXPECT_EQ(time_cmd(e, {"zone"}), r.zone) << r.tz;
        EXPECT_EQ(time_cmd(e, {"daylight"}), r.daylight) << r.tz;
    }
    // The environment belongs to the whole process, so later tests would otherwise run in the last
    // row's zone. A variable that was not set is removed, since an empty TZ is not the same as
    // none.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
}

TEST(TimeNow, SystemClockLocalFieldsUnderUtc) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    Engine e;
    // The system clock moves on between these four commands, so each value is only held to its
    // range and none is compared with another. Each must give a result, as it is dereferenced
    // unchecked.
    const long hour = std::stol(*time_cmd(e, {"hour"}));
    const long ms = std::stol(*time_cmd(e, {"millisecond"}));
    const long dow = std::stol(*time_cmd(e, {"dayofweek"}));
    const long date = std::stol(*time_cmd(e, {"date"}));
    EXPECT_TRUE(hour >= 0 && hour <= 23);
    EXPECT_TRUE(ms >= 0 && ms <= 999);
    EXPECT_TRUE(dow >= 1 && dow <= 7);
    EXPECT_GT(date, 45000);  // after 2023
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
}

// ---- day numbers both ways ----

struct DateRow {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    std::int32_t year, month, day;
    // Days from 1899-12-30, which is day 0; earlier dates are negative.
    std::int64_t number;
};

class TimeDayNumbers : public ::testing::TestWithParam<DateRow> {};

TEST_P(TimeDayNumbers, BothWays) {
    const DateRow& r = GetParam();
    Engine e;
    const std::vector<std::string> ymd = {std::to_string(r.year), std::to_string(r.month),
                                          std::to_string(r.day)};
    EXPECT_EQ(time_cmd(e, {"datetonumber"}, ymd), std::to_string(r.number)) << r.name;
    const std::vector<std::string> n = {std::to_string(r.number)};
    EXPECT_EQ(time_cmd(e, {"numbertoyear"}, n), std::to_string(r.year)) << r.name;
    EXPECT_EQ(time_cmd(e, {"numbertomonth"}, n), std::to_string(r.month)) << r.name;
    EXPECT_EQ(time_cmd(e, {"numbertoday"}, n), std::to_string(r.day)) << r.name;
}

// 1900-01-01 is day 2, and 31 + 28 days later 1900-03-01 is day 61; a calendar with a leap day in
// 1900 would give 62. The first and last day are the ends of what datetonumber accepts.
INSTANTIATE_TEST_SUITE_P(
    Time, TimeDayNumbers,
    ::testing::Values(DateRow{"day_0", 1899, 12, 30, 0}, DateRow{"day_1", 1899, 12, 31, 1},
                      DateRow{"first_of_1900", 1900, 1, 1, 2},
                      DateRow{"before_day_0", 1899, 12, 29, -1},
                      DateRow{"march_1900_no_leap_day", 1900, 3, 1, 61},
                      DateRow{"unix_epoch", 1970, 1, 1, 25569},
                      DateRow{"y2k", 2000, 1, 1, 36526},
                      DateRow{"leap_day_2000", 2000, 2, 29, 36585},
                      DateRow{"leap_day_2024", 2024, 2, 29, 45351},
                      DateRow{"first_day", 1, 1, 1, -693593},
                      DateRow{"last_day", 9999, 12, 31, 2958465}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TimeDayNumbers, NumberDefaultsToDayZero) {
    Engine e;
    EXPECT_EQ(time_cmd(e, {"numbertoyear"}), "1899");
    EXPECT_EQ(time_cmd(e, {"numbertomonth"}), "12");
    EXPECT_EQ(time_cmd(e, {"numbertoday"}), "30");
    // Text that is no number counts as 0, just like a missing argument, and raises nothing.
    EXPECT_EQ(time_cmd(e, {"numbertoyear"}, {"abc"}), "1899");
}

TEST(TimeDayNumbers, BeyondTheEncodableYearsTheCalendarGoesOn) {
    // One day past 9999-12-31. The year limits bind only the way from date to number.
    const timing::CivilDate after = timing::date_of_day_number(2958466);
    EXPECT_EQ(after.year, 10000);
    EXPECT_EQ(after.month, 1);
    EXPECT_EQ(after.day, 1);
    const timing::CivilDate before = timing::date_of_day_number(-693594);
    // Year 0 comes right before year 1; the count does not jump to -1.
    EXPECT_EQ(before.year, 0);
    EXPECT_EQ(before.month, 12);
    EXPECT_EQ(before.day, 31);
    Engine e;
    // The ends of the 32-bit range give years in the millions, so a year does not fit 16 bits.
    EXPECT_EQ(timing::date_of_day_number(2147483647).year, 5881510);
    EXPECT_EQ(time_cmd(e, {"numbertoyear"}, {"-2147483648"}), "-5877711");
}

TEST(TimeDayNumbers, EveryDayOfFourCenturiesRoundTrips) {
    // Counted up by hand, one for each real date, as a check that does not rest on day_number
    // after this first call.
    std::int64_t expected = timing::day_number(1800, 1, 1);
    for (std::int32_t y = 1800; y < 2200; ++y)
        for (std::int32_t m = 1; m <= 12; ++m)
            for (std::int32_t d = 1; d <= 31; ++d) {
                // The loops also offer dates such as 30 February. One wrongly let in or left out
                // would shift the count and stop the test at a following date.
                if (!timing::is_encodable_date(y, m, d)) continue;
                // ASSERT, because after one slip nearly all of the 146,097 days would fail too.
                // The span has 1800, 1900 and 2100 without a leap day and 2000 with one.
                ASSERT_EQ(timing::day_number(y, m, d), expected) << y << "-" << m << "-" << d;
                const timing::CivilDate c = timing::date_of_day_number(expected);
                ASSERT_TRUE(c.year == y && c.month == m && c.day == d) << expected;
                ++expected;
            }
}

TEST(TimeDayNumbers, ImpossibleDates) {
    // 1900 is divisible by 100 but not by 400, so it has no 29 February. Years 0 and 10000 lie
    // just outside the range on either side.
    struct {
        std::int32_t y, m, d;
    } rows[] = {{2000, 13, 1}, {2000, 0, 1},   {2000, 2, 30},   {1900, 2, 29}, {2001, 4, 31},
                {2000, 1, 0},  {2000, 1, 32},  {0, 1, 1},       {10000, 1, 1}, {-5, 1, 1}};
    for (const auto& r : rows)
        EXPECT_FALSE(timing::is_encodable_date(r.y, r.m, r.d)) << r.y << "-" << r.m << "-" << r.d;
    EXPECT_TRUE(timing::is_encodable_date(2000, 2, 29));
    EXPECT_TRUE(timing::is_encodable_date(1600, 2, 29));
}

// ---- an impossible date inside a running script ----

std::string compile(const std::vector<std::string>& source) {
    std::string code;
    for (const auto& line : source) {
        std::string out;
        // EXPECT, since ASSERT needs a function that returns void. After a failure the remaining
        // lines are still compiled.
        EXPECT_EQ(compile_source_line(line, out), kCompiled) << line;
        code += out + "\n";
    }
    return code;
}

TEST(TimeDateEncode, ImpossibleDateRaisesAndTheEventGoesOn) {
    Engine e;
    e.load_code(compile({
        "event.go",
        "&d = before",
        "&d = time.datetonumber(2001, 2, 29)",
        "&after = yes",
        "&ok = time.datetonumber(2001, 3, 1)",
        "event.end",
        "event.exception",
        "&seen = &seen + 1",
        "event.end",
    }));
    // Starts as a number so that the handler's addition counts how often it ran.
    e.set_variable("seen", "0");
    e.fire_event("go", true, 0, false);
    // Runs whatever is still queued, so that the exception event is done before its count is read.
    while (e.drain_one_pending_event()) {
    }
    // The failed call abandons its assignment, so the old value stays, while the lines after it
    // still run.
    EXPECT_EQ(*e.get_variable("d"), "before");
    EXPECT_EQ(*e.get_variable("after"), "yes");
    // 2001-01-01 is 36526 + 366 = 36892, and 31 + 28 days later it is 36951.
    EXPECT_EQ(*e.get_variable("ok"), "36951");
    EXPECT_EQ(*e.get_variable("seen"), "1");
    // The later valid call leaves the error text in place.
    EXPECT_EQ(e.last_error, "Invalid argument to date encode");
    EXPECT_FALSE(e.closing);
}

TEST(TimeDateEncode, EveryBadArgumentRaises) {
    // Missing and non-numeric arguments must raise here, although numbertoyear takes them as day
    // 0.
    const char* calls[] = {"time.datetonumber(2000, 13, 1)", "time.datetonumber(2000, 2, 30)",
                           "time.datetonumber(0, 1, 1)",     "time.datetonumber(10000, 1, 1)",
                           "time.datetonumber()",            "time.datetonumber(x, y, z)",
                           "time.datetonumber(-2000, 1, 1)"};
    for (const char* call : calls) {
        // A new engine for each call, so an error text left by one row cannot satisfy the next.
        Engine e;
        // There is no exception handler in this script, and the line after the failed call must
        // run all the same.
        e.load_code(compile({"event.go", std::string("&r = ") + call, "&next = 1", "event.end"}));
        e.fire_event("go", true, 0, false);
        // Passes whether the variable was never created or was left empty.
        EXPECT_EQ(e.get_variable("r").value_or(""), "") << call;
        EXPECT_EQ(*e.get_variable("next"), "1") << call;
        EXPECT_EQ(e.last_error, "Invalid argument to date encode") << call;
    }
}

}  // namespace
