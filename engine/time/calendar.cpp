/*
 * Converts between civil dates and day numbers by counting days within 400-year eras whose years
 * begin in March, which puts the leap day at the end of its year. The two conversions undo each
 * other and must keep the same constants. Neither checks its input; the test for dates that
 * scripts may encode stands apart.
 */
#include "time/calendar.h"

namespace vyr::timing {

namespace {

// Days from 1 January 1970 to 30 December 1899.
constexpr std::int64_t kEpochShift = -25569;

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(std::int64_t y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Floor division, for the era arithmetic below (years and days may be negative).
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool is_encodable_date(std::int32_t year, std::int32_t month, std::int32_t day) {
    // The month has to be tested before days_in_month runs, as that indexes its table with m - 1.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    return day <= days_in_month(year, month);
}

// Eras of 400 years (146097 days) starting on 1 March, after H. Hinnant's civil-date
// algorithms.
std::int64_t day_number(std::int64_t y, int m, int d) {
    // January and February belong to the previous year: 1 January 1900 becomes year 1899, era 4,
    // yoe 299 and doy 306, which comes out as day 2.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floor_div(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 - kEpochShift;
}

CivilDate date_of_day_number(std::int64_t n) {
    const std::int64_t z = n + kEpochShift + 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // The corrections take out leap days, so that the last day of a leap year or of an era does
    // not spill into the next year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

int day_of_week(std::int64_t n) {
    // Day 1, 31 December 1899, was a Sunday.
    std::int64_t r = (n - 1) % 7;
    // A remainder takes the sign of the dividend: day 0 gives -1, then 6, and so 7, a Saturday.
    if (r < 0) r += 7;
    return static_cast<int>(r) + 1;
}

}  // namespace vyr::timing
