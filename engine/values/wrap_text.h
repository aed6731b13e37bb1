#pragma once
// Line breaks in texts: making them uniform, and word wrap.
#include <cstdint>
#include <string>
#include <string_view>

namespace vyr {

// Every LF, CR LF and lone CR becomes CR LF.
std::string adjust_line_breaks(std::string_view text);

// Wraps text into lines of at most max_column bytes where it can: lines end after a
// space, comma, hyphen or full stop, or after an existing break_text; break_text is
// inserted where a line is ended. Quoted parts are never broken and a word longer
// than max_column stays whole.
std::string wrap_text(std::string_view text, std::string_view break_text,
                      std::int32_t max_column);

}  // namespace vyr
