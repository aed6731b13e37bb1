#pragma once
// Calendar dates and day numbers: whole days counted from 30 December 1899 (day 0), in
// the proleptic Gregorian calendar, negative before it.
#include <cstdint>

namespace vyr::timing {

struct CivilDate {
    std::int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

// Whether the date exists and lies in the years 1 to 9999.
bool is_encodable_date(std::int32_t year, std::int32_t month, std::int32_t day);

std::int64_t day_number(std::int64_t year, int month, int day);

// Any day number has a date; beyond the years 1 to 9999 the calendar simply goes on
// (year 0 is the year before 1).
CivilDate date_of_day_number(std::int64_t n);

// 1 for Sunday to 7 for Saturday.
int day_of_week(std::int64_t n);

}  // namespace vyr::timing
