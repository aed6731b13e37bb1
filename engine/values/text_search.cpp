#include "values/text_search.h"

#include <array>
#include <cstring>

namespace vyr {

TextFinder::TextFinder(std::string_view pattern, const ByteMap& map)
    : pattern_(map_bytes(pattern, map)), fail_(pattern.size(), 0), map_(&map) {
    for (std::size_t i = 1, k = 0; i < pattern_.size(); ++i) {
        while (k > 0 && pattern_[i] != pattern_[k]) k = fail_[k - 1];
        if (pattern_[i] == pattern_[k]) ++k;
        fail_[i] = k;
    }
    if (!pattern_.empty()) {
        int count = 0;
        for (unsigned b = 0; b < 256; ++b)
            if (map[b] == static_cast<unsigned char>(pattern_[0])) {
                first_raw_ = static_cast<int>(b);
                ++count;
            }
        if (count != 1) first_raw_ = -1;
    }
}

std::size_t TextFinder::step(std::size_t q, unsigned char c) const {
    const auto mc = static_cast<char>((*map_)[c]);
    while (q > 0 && pattern_[q] != mc) q = fail_[q - 1];
    return pattern_[q] == mc ? q + 1 : q;
}

std::size_t TextFinder::skip_to_start(std::string_view text, std::size_t from,
                                      std::size_t limit) const {
    if (from >= limit) return limit;
    if (first_raw_ >= 0) {
        const void* hit = std::memchr(text.data() + from, first_raw_, limit - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : limit;
    }
    const auto first = static_cast<unsigned char>(pattern_[0]);
    for (std::size_t i = from; i < limit; ++i)
        if ((*map_)[static_cast<unsigned char>(text[i])] == first) return i;
    return limit;
}

std::size_t TextFinder::find(std::string_view text, std::size_t from) const {
    const std::size_t m = pattern_.size(), n = text.size();
    if (m == 0 || from > n || n - from < m) return npos;
    std::size_t q = 0;
    for (std::size_t i = from; i < n; ++i) {
        if (q == 0) {
            i = skip_to_start(text, i, n - m + 1);
            if (i > n - m) return npos;
        }
        q = step(q, static_cast<unsigned char>(text[i]));
        if (q == m) return i + 1 - m;
    }
    return npos;
}

namespace {

// Whether the pattern occurs at a given position, for positions asked in increasing
// order: one pass of the automaton over the text, however far the asker jumps.
class MatchStream {
public:
    MatchStream(const TextFinder& finder, std::string_view text, std::size_t start)
        : f_(finder), t_(text), next_(start) {}

    bool operator()(std::size_t a) {
        const std::size_t m = f_.size();
        if (m == 0 || a > t_.size() || t_.size() - a < m) return false;
        const std::size_t end = a + m - 1;  // a match at a ends here
        if (next_ < a) {
            // Bytes before a cannot take part in a match at a or later.
            next_ = a;
            q_ = 0;
        }
        while (next_ <= end) {
            if (q_ == 0) {
                // Nothing can match before the next byte that begins the pattern; look
                // for it once, however far ahead, rather than at every query.
                next_ = f_.skip_to_start(t_, next_, t_.size());
                if (next_ > end) break;
            }
            q_ = f_.step(q_, static_cast<unsigned char>(t_[next_]));
            if (q_ == m) {
                last_end_ = next_;
                q_ = f_.after_match();
            }
            ++next_;
        }
        return last_end_ == end;
    }

private:
    const TextFinder& f_;
    std::string_view t_;
    std::size_t next_;  // the next byte the automaton reads
    std::size_t q_ = 0;
    std::size_t last_end_ = TextFinder::npos;
};

// Stops at either of two bytes: the closing quote, or the two brackets of one kind.
struct ByteStop {
    char a, b;
    bool operator()(char c) const { return c == a || c == b; }
};

struct Bracket {
    unsigned flag;
    char open, close;
    bool one_level;  // a second opening inside an open one breaks the structure
};
constexpr std::array<Bracket, 4> kBrackets{{
    {kSkipParentheses, '(', ')', false},
    {kSkipCurly, '{', '}', false},
    {kSkipSquare, '[', ']', false},
    {kSkipAngle, '<', '>', true},
}};

// A nested search looks for one or two bytes with the case flag on and one kind of
// structure fewer; it scans forward only, so a whole search reads each byte about once
// (nesting is at most six deep: each level drops a kind).
class Structured {
public:
    enum class Kind { Found, Broken, End };
    struct Outcome {
        Kind kind;
        std::size_t pos;
    };

    explicit Structured(std::string_view text) : t_(text) {}

    template <class Stop>
    Outcome scan(unsigned skip, std::size_t a, Stop& stop) {
        while (a < t_.size()) {
            if (stop_at(stop, a)) return {Kind::Found, a};
            if ((skip & kSkipDoubleQuotes) && t_[a] == '"' &&
                !close_quote(skip & ~kSkipDoubleQuotes, '"', a))
                return {Kind::Broken, a};
            if ((skip & kSkipSingleQuotes) && t_[a] == '\'' &&
                !close_quote(skip & ~kSkipSingleQuotes, '\'', a))
                return {Kind::Broken, a};
            for (const Bracket& b : kBrackets) {
                if (!(skip & b.flag)) continue;
                if (t_[a] == b.open) {
                    if (!close_bracket(skip, b, a)) return {Kind::Broken, a};
                } else if (t_[a] == b.close) {
                    return {Kind::Broken, a};  // a closing bracket with no opening one
                }
            }
            ++a;
        }
        return {Kind::End, a};
    }

private:
    bool stop_at(MatchStream& s, std::size_t a) { return s(a); }
    bool stop_at(const ByteStop& s, std::size_t a) { return s(t_[a]); }

    // On success a is the closing quote; otherwise a stays at the opening one.
    bool close_quote(unsigned inner, char quote, std::size_t& a) {
        const ByteStop stop{quote, quote};
        Outcome r = scan(inner, a + 1, stop);
        if (r.kind != Kind::Found) return false;
        a = r.pos;
        return true;
    }

    // On success a is the matching closing bracket; otherwise a is where the structure
    // was found broken.
    bool close_bracket(unsigned skip, const Bracket& b, std::size_t& a) {
        const unsigned inner = skip & ~b.flag;
        const ByteStop stop{b.open, b.close};
        std::size_t depth = 1;
        while (depth > 0 && a < t_.size()) {
            Outcome r = scan(inner, a + 1, stop);
            if (r.kind != Kind::Found) return false;
            a = r.pos;
            if (t_[a] == b.open) {
                ++depth;
                if (b.one_level && depth > 1) return false;
            } else {
                --depth;
            }
        }
        return true;
    }

    std::string_view t_;
};

}  // namespace

std::int64_t structured_search(std::string_view text, std::string_view pattern, bool exact_case,
                               std::int64_t start, unsigned skip) {
    if (start < 0 || static_cast<std::uint64_t>(start) > text.size()) return -1;
    const TextFinder finder(pattern, exact_case ? identity_bytes() : ascii_lower_bytes());
    if (skip == 0) {
        // Nothing to skip: a plain search.
        const std::size_t at = finder.find(text, static_cast<std::size_t>(start));
        return at == TextFinder::npos ? -1 : static_cast<std::int64_t>(at);
    }
    MatchStream match(finder, text, static_cast<std::size_t>(start));
    Structured s(text);
    auto r = s.scan(skip, static_cast<std::size_t>(start), match);
    switch (r.kind) {
    case Structured::Kind::Found: return static_cast<std::int64_t>(r.pos);
    case Structured::Kind::Broken: return -static_cast<std::int64_t>(r.pos);
    case Structured::Kind::End: break;
    }
    return -1;
}

}  // namespace vyr
