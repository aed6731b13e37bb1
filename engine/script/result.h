#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vyr {

// A statement's value: a text, or no value at all (which a line reads as the empty text).
using ResultText = std::optional<std::string>;

std::string int_to_text(std::int32_t n);
inline std::string bool_to_text(bool flag) { return flag ? "1" : "0"; }

}  // namespace vyr
