/*
 * Decides whether the two numeric parameters of an editor message lie within the limits that
 * message tolerates. numbers_fit looks the message up in a sorted constant table through
 * range_rule, then passes each parameter to fits with the range its rule names. Limits that depend
 * on the document are read from the editor at that moment through the caller's ask function, so
 * the answer holds only until the editor changes. Nothing is stored between calls.
 */
#include "editor/sci_ranges.h"

#include <algorithm>
#include <array>

namespace vyr::gui::sci {

namespace {

using enum Range;

// Queries sent through ask for the current upper limits of Line, Position and Selection.
constexpr unsigned int kLineCount = 2154, kLength = 2006, kSelections = 2570;

// Every message found to fail on a number out of range. Keep it sorted by number.
constexpr std::array kRules = {
    RangeRule{2033, Position, Any},       // SETSTYLING: length
    RangeRule{2047, Line, Any},           // MARKERNEXT
    RangeRule{2048, Line, Any},           // MARKERPREVIOUS
    RangeRule{2051, Style, Any},          // STYLESETFORE ... (every style setter and getter)
    RangeRule{2052, Style, Any},
    RangeRule{2053, Style, Any},
    RangeRule{2054, Style, Any},
    RangeRule{2055, Style, Any},
    RangeRule{2056, Style, Any},
    RangeRule{2057, Style, Any},
    RangeRule{2059, Style, Any},
    RangeRule{2060, Style, Any},
    RangeRule{2061, Style, Any},
    RangeRule{2062, Style, Any},
    RangeRule{2063, Style, Any},
    RangeRule{2064, Style, Any},
    RangeRule{2066, Style, Any},
    RangeRule{2074, Style, Any},
    RangeRule{2092, Line, Any},           // SETLINESTATE
    RangeRule{2093, Line, Any},           // GETLINESTATE
    RangeRule{2099, Style, Any},          // STYLESETCHANGEABLE
    RangeRule{2126, Line, Span},          // SETLINEINDENTATION
    RangeRule{2224, Line, Any},           // GETLASTCHILD
    RangeRule{2225, Line, Any},           // GETFOLDPARENT
    RangeRule{2231, Line, Any},           // TOGGLEFOLD
    RangeRule{2235, Line, Any},           // WRAPCOUNT
    RangeRule{2239, Line, Any},           // EXPANDCHILDREN
    RangeRule{2266, Position, Any},       // WORDSTARTPOSITION
    RangeRule{2267, Position, Any},       // WORDENDPOSITION
    RangeRule{2274, Width, Any},          // SETSCROLLWIDTH
    RangeRule{2276, Style, Any},          // TEXTWIDTH
    RangeRule{2277, Small, Any},          // SETENDATLASTLINE
    RangeRule{2409, Style, Any},          // STYLESETHOTSPOT
    RangeRule{2458, Small, Any},          // SETCARETSTICKY
    RangeRule{2481, Style, Any},          // STYLEGETFORE ... STYLEGETHOTSPOT
    RangeRule{2482, Style, Any},
    RangeRule{2483, Style, Any},
    RangeRule{2484, Style, Any},
    RangeRule{2485, Style, Any},
    RangeRule{2486, Style, Any},
    RangeRule{2487, Style, Any},
    RangeRule{2488, Style, Any},
    RangeRule{2489, Style, Any},
    RangeRule{2490, Style, Any},
    RangeRule{2491, Style, Any},
    RangeRule{2492, Style, Any},
    RangeRule{2493, Style, Any},
    RangeRule{2532, Line, Style},         // MARGINSETSTYLE
    RangeRule{2542, Line, Style},         // ANNOTATIONSETSTYLE
    RangeRule{2574, Selection, Any},      // SETMAINSELECTION
    RangeRule{2576, Selection, Position}, // SETSELECTIONNCARET ... GETSELECTIONNEND
    RangeRule{2577, Selection, Any},
    RangeRule{2578, Selection, Position},
    RangeRule{2579, Selection, Any},
    RangeRule{2580, Selection, Span},
    RangeRule{2581, Selection, Any},
    RangeRule{2582, Selection, Span},
    RangeRule{2583, Selection, Any},
    RangeRule{2584, Selection, Position},
    RangeRule{2585, Selection, Any},
    RangeRule{2586, Selection, Position},
    RangeRule{2587, Selection, Any},
    RangeRule{2592, Span, Any},           // SETRECTANGULARSELECTIONCARETVIRTUALSPACE
    RangeRule{2594, Span, Any},           // SETRECTANGULARSELECTIONANCHORVIRTUALSPACE
    RangeRule{2676, Line, Any},           // ADDTABSTOP
    RangeRule{2677, Line, Any},           // GETNEXTTABSTOP
    RangeRule{2714, Line, Any},           // INDEXPOSITIONFROMLINE
};

// range_rule's binary search relies on this order; an entry out of place could be missed and its
// message then pass unchecked. Two entries with the same number would still compile, but only the
// first would be found.
static_assert(std::is_sorted(kRules.begin(), kRules.end(),
                             [](const RangeRule& a, const RangeRule& b) { return a.message < b.message; }));

// A negative number fails before ask is called, so the editor is queried only when its answer
// matters.
bool fits(Range r, std::int64_t v, const std::function<long(unsigned int)>& ask) {
    switch (r) {
    case Any: return true;
    case Style:
    case Small: return v >= 0 && v <= 255;
    // The count itself is accepted: with 10 lines, 10 fits and 11 does not.
    case Line: return v >= 0 && v <= ask(kLineCount);
    case Position: return v >= 0 && v <= ask(kLength);
    // Strictly below the count, unlike lines and positions: with one selection only 0 fits.
    case Selection: return v >= 0 && v < ask(kSelections);
    case Width: return v >= 1 && v <= 1'000'000;
    case Span: return v >= 0 && v <= 1'000'000;
    }
    // Reached only by a value that is no enumerator of Range; it is refused.
    return false;
}

}  // namespace

RangeRule range_rule(unsigned int message) {
    auto it = std::lower_bound(kRules.begin(), kRules.end(), message,
                               [](const RangeRule& r, unsigned int m) { return r.message < m; });
    // lower_bound stops at the first entry not below the message, which may be another one: 2058
    // lands on 2059 and must not take its rule.
    if (it != kRules.end() && it->message == message) return *it;
    return {message, Any, Any};
}

// Callers also pass text parameters here as raw address values, so a parameter that can be a text
// needs Any in its rule; a numeric limit would refuse the address.
bool numbers_fit(unsigned int message, std::int64_t w, std::int64_t l,
                 const std::function<long(unsigned int)>& ask) {
    const RangeRule rule = range_rule(message);
    // With two selections and a length of 40, message 2576 with w 1 and l 50 passes the first test
    // and fails the second.
    return fits(rule.w, w, ask) && fits(rule.l, l, ask);
}

}  // namespace vyr::gui::sci
