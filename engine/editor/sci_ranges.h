#pragma once
// Numbers the editor component takes on trust: a style, line, position or selection out
// of range, or a call out of turn, crashes or stalls it. A script's numbers are checked
// against the editor's state before they are sent.
#include <cstdint>
#include <functional>

namespace vyr::gui::sci {

enum class Range : std::uint8_t {
    Any,
    Style,      // 0 to 255
    Line,       // 0 to the line count
    Position,   // 0 to the document's length
    Selection,  // 0 to the number of selections - 1
    Small,      // 0 to 255 (modes and flags)
    Width,      // 1 to 1,000,000 pixels
    Span,       // 0 to 1,000,000 (columns, virtual space)
};

struct RangeRule {
    unsigned int message;
    Range w;
    Range l;
};

RangeRule range_rule(unsigned int message);

// Whether the numbers fit; `ask` sends a query message (no parameters) to the editor.
bool numbers_fit(unsigned int message, std::int64_t w, std::int64_t l,
                 const std::function<long(unsigned int)>& ask);

// Messages that only make sense in a state the script must have set up first.
inline constexpr unsigned int kBeginUndo = 2078, kEndUndo = 2079;
inline constexpr unsigned int kAutoComplete = 2104, kAutoActive = 2102;

}  // namespace vyr::gui::sci
