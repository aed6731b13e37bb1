#pragma once
// File dates in the packed format of the old file system: local time, two-second steps,
// years 1980 to 2107, written as a signed 32-bit integer.
//   bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours, 16-20 day, 21-24 month,
//   25-31 year - 1980
#include <cstdint>
#include <ctime>
#include <optional>

namespace vyr::disk {

// None for a time outside 1980..2107. Odd seconds are cut to the even second below.
std::optional<std::int32_t> pack_file_date(std::time_t t);

// None for fields that name no moment (month 13, day 0, 31 April, hour 24, ...).
std::optional<std::time_t> unpack_file_date(std::int32_t packed);

}  // namespace vyr::disk
