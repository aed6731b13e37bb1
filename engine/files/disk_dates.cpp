// File dates: read and set in the packed old format, and moved by whole days.
#include "files/disk_dates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/disk_internal.h"
#include "script/engine.h"
#include "script/expr.h"

namespace vyr::disk {

namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : kDays[month - 1];
}

// Only a regular file that is not read-only is re-dated: on Windows a date is set through
// a handle opened for writing, which folders and read-only files do not give.
void set_file_time(const std::string& path, std::time_t t) {
    struct stat st{};
    if (!usable_path(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (is_read_only(path)) return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {t, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// localtime_r need not notice a changed TZ by itself; mktime does, and both must agree.
bool local_fields(std::time_t t, std::tm& tm) {
    ::tzset();
    return ::localtime_r(&t, &tm) != nullptr;
}

}  // namespace

std::optional<std::int32_t> pack_file_date(std::time_t t) {
    std::tm tm{};
    if (!local_fields(t, tm)) return std::nullopt;
    const int year = tm.tm_year + 1900;
    if (year < 1980 || year > 2107) return std::nullopt;
    const std::uint32_t packed = static_cast<std::uint32_t>(year - 1980) << 25 |
                                 static_cast<std::uint32_t>(tm.tm_mon + 1) << 21 |
                                 static_cast<std::uint32_t>(tm.tm_mday) << 16 |
                                 static_cast<std::uint32_t>(tm.tm_hour) << 11 |
                                 static_cast<std::uint32_t>(tm.tm_min) << 5 |
                                 static_cast<std::uint32_t>(tm.tm_sec / 2);
    return static_cast<std::int32_t>(packed);
}

std::optional<std::time_t> unpack_file_date(std::int32_t packed) {
    const auto p = static_cast<std::uint32_t>(packed);
    const int year = static_cast<int>(p >> 25) + 1980;
    const int month = static_cast<int>((p >> 21) & 15);
    const int day = static_cast<int>((p >> 16) & 31);
    const int hour = static_cast<int>((p >> 11) & 31);
    const int minute = static_cast<int>((p >> 5) & 63);
    const int second = static_cast<int>(p & 31) * 2;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

R file_older(Engine& e) {
    const std::string path = script_path(e.args[0]);
    // Whole days, the amount in thousandths truncated toward zero: 1500 is one day ahead,
    // -2000 two days back.
    const std::int32_t days = eval_int(e.args[1], 0) / 1000;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    if (!local_fields(now, tm)) return std::nullopt;
    tm.tm_mday += days;  // calendar days: a daylight-saving change keeps the clock time
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t != static_cast<std::time_t>(-1)) set_file_time(path, t);
    return std::nullopt;
}

R file_date_get(Engine& e) {
    int fd = open_for_reading(script_path(e.args[0]));
    if (fd < 0) return "-1";
    struct stat st{};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return "-1";
    // A date the packed format cannot hold reads like a file that cannot be opened.
    const auto packed = pack_file_date(st.st_mtim.tv_sec);
    return packed ? int_to_text(*packed) : "-1";
}

R file_date_set(Engine& e) {
    const std::string path = script_path(e.args[0]);
    if (e.args[1].empty()) {
        set_file_time(path, std::time(nullptr));
        return std::nullopt;
    }
    // Fields that name no moment leave the date as it was.
    if (const auto t = unpack_file_date(eval_int(e.args[1], 0))) set_file_time(path, *t);
    return std::nullopt;
}

}  // namespace vyr::disk
