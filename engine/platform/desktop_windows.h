#pragma once
// Other programs' top-level windows on the desktop (X11 today).
#include <cstdint>
#include <string_view>

namespace vyr::platform {

// The top-level window whose title is exactly `title` (UTF-8), 0 when there is none or no
// X11 display.
std::uint32_t find_top_level(std::string_view title);

// Restacks `ours` just below `theirs`, without moving, sizing or activating it.
bool stack_below(std::uint32_t ours, std::uint32_t theirs);

}  // namespace vyr::platform
