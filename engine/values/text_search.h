#pragma once
// Searching byte texts: plain occurrences, and the structured search of str:posex that
// skips quoted and bracketed parts. Both run in time linear in the text and the pattern,
// whatever their content (scripts search megabytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "values/text_fold.h"

namespace vyr {

// Knuth-Morris-Pratt over bytes read through a map (identity for exact comparison, a
// folding to compare without regard to case).
class TextFinder {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    TextFinder(std::string_view pattern, const ByteMap& map);

    // The first occurrence at or after from; npos when there is none or the pattern is
    // empty.
    std::size_t find(std::string_view text, std::size_t from) const;

    std::size_t size() const { return pattern_.size(); }

    // Streaming use: the matched length after reading byte c in state q (0..size()-1).
    std::size_t step(std::size_t q, unsigned char c) const;
    // The state to continue in after a whole match.
    std::size_t after_match() const { return fail_.back(); }
    // The first position in [from, limit) whose byte can begin a match; limit when none.
    std::size_t skip_to_start(std::string_view text, std::size_t from, std::size_t limit) const;

private:
    std::string pattern_;  // already mapped
    std::vector<std::size_t> fail_;
    const ByteMap* map_;
    int first_raw_ = -1;  // the only byte that maps to pattern_[0], or -1
};

// Which structures str:posex skips.
enum PosexSkip : unsigned {
    kSkipDoubleQuotes = 1u << 0,
    kSkipSingleQuotes = 1u << 1,
    kSkipParentheses = 1u << 2,
    kSkipCurly = 1u << 3,
    kSkipSquare = 1u << 4,
    kSkipAngle = 1u << 5,
};

// The structured search: a position >= 0 for an occurrence, -1 for none, or minus the
// position where the structure of text was found broken (so a break at 0 reads as 0 and
// a break at 1 as -1). A negative start gives -1.
std::int64_t structured_search(std::string_view text, std::string_view pattern, bool exact_case,
                               std::int64_t start, unsigned skip);

}  // namespace vyr
