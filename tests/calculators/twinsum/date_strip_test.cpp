/*
 * Checks the texts of the date strip against a clock set by hand. load reads the date and tick the
 * time, so a test calls both before reading the strip, and moving the clock between two ticks
 * shows which parts follow it.
 */
#include "fake_clock.h"

#include "twinsum/core/calculator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using twinsum::Calculator;
using twinsum::LocalDateTime;

struct DateRow {
    const char* name;
    LocalDateTime at;
    const char* year;
    const char* month;
    const char* day;
    const char* weekday;
    const char* time;
};

class DateStripTest : public ::testing::TestWithParam<DateRow> {};

TEST_P(DateStripTest, ShowsDateAndTime) {
    const DateRow& row = GetParam();
    // The calculator goes on reading this clock at each tick, so the clock must outlive it.
    twinsum_test::FakeClock clock(row.at);
    Calculator calc(clock);
    calc.load();
    calc.tick();
    EXPECT_EQ(calc.year_text(), row.year);
    EXPECT_EQ(calc.month_text(), row.month);
    EXPECT_EQ(calc.day_text(), row.day);
    EXPECT_EQ(calc.weekday_text(), row.weekday);
    EXPECT_EQ(calc.time_text(), row.time);
}

// Weekdays run from 1 for Sunday to 7 for Saturday. Month and day have no leading zero ("1"),
// while the parts of the time are padded to two digits ("09:05:03").
INSTANTIATE_TEST_SUITE_P(
    Dates, DateStripTest,
    ::testing::Values(
        DateRow{"tuesday_is_three", {2005, 11, 22, 14, 5, 9}, "2005", "11", "22", "3", "14:05:09"},
        DateRow{"sunday_is_one", {2005, 11, 20, 0, 0, 0}, "2005", "11", "20", "1", "00:00:00"},
        DateRow{"monday_is_two", {2005, 11, 21, 23, 59, 59}, "2005", "11", "21", "2", "23:59:59"},
        DateRow{"saturday_is_seven", {2005, 11, 26, 9, 5, 3}, "2005", "11", "26", "7", "09:05:03"},
        DateRow{"leap_day", {2004, 2, 29, 12, 0, 0}, "2004", "2", "29", "1", "12:00:00"},
        DateRow{"new_year", {2024, 1, 1, 7, 30, 0}, "2024", "1", "1", "2", "07:30:00"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

TEST(DateStripRefresh, TickMovesTimeButDateIsSetOnceAtLoad) {
    twinsum_test::FakeClock clock({2005, 11, 22, 23, 59, 59});
    Calculator calc(clock);
    calc.load();
    calc.tick();
    // Crosses midnight: the next tick shows 00:00:01, yet day 22 and weekday 3 stay, because tick
    // leaves the date alone.
    clock.set({2005, 11, 23, 0, 0, 1});
    calc.tick();
    EXPECT_EQ(calc.time_text(), "00:00:01");
    EXPECT_EQ(calc.day_text(), "22");
    EXPECT_EQ(calc.weekday_text(), "3");
}

} // namespace
