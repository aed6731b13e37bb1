#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vyr {

// A statement's value: a text, or no value at all (which a line reads as the empty text).
using ResultText = std::optional<std::string>;

std::string int_to_text(std::int32_t n);
// The same text written into `buf` (room for any 32-bit value), for callers that only
// copy it on.
std::string_view int_to_chars(std::int32_t n, char (&buf)[12]);
inline std::string bool_to_text(bool flag) { return flag ? "1" : "0"; }

}  // namespace vyr
