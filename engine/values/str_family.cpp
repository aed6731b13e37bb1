// The "str" family: substrings, searching, case, trimming, replacing, line breaks.
// Texts are bytes and positions count bytes from 0.
#include <algorithm>
#include <iterator>

#include "script/engine.h"
#include "script/expr.h"
#include "values/text_fold.h"
#include "values/text_search.h"
#include "values/wrap_text.h"

namespace vyr {

namespace {

using R = ResultText;

// Just the first byte counts: "1" and "10" are on, while "", "0" and "true" are off.
bool flag_on(const std::string& arg) { return !arg.empty() && arg[0] == '1'; }

// A count or position argument, negatives read as 0.
std::size_t non_negative(const std::string& arg, std::int32_t def) {
    // The clamp comes before the cast, because a negative number turned into size_t would become a
    // huge count.
    return static_cast<std::size_t>(std::max<std::int32_t>(eval_int(arg, def), 0));
}

R str_sub(Engine& e) {
    const std::string& t = e.args[0];
    const std::size_t start = non_negative(e.args[1], 0), len = non_negative(e.args[2], 1);
    // A start equal to the length passes and gives empty text, while one beyond it gives no
    // result; substr would throw there. For "abc", start 3 gives "" and start 4 gives nothing. A
    // length that runs past the end is cut by substr.
    if (start > t.size()) return std::nullopt;
    return t.substr(start, len);
}

R str_char(Engine& e) {
    // The code is taken modulo 256, so 321 gives byte 65 and -1 gives byte 255.
    const auto code = static_cast<char>(static_cast<std::uint32_t>(eval_int(e.args[0], 0)) & 0xFF);
    if (code == '\0') return std::string();
    return std::string(1, code);
}

// The count is the number of bytes dropped from the front, not the number kept: "abcdef" with 2
// gives "cdef". A count equal to the length gives empty text, and a larger one gives the whole
// text.
R str_right(Engine& e) {
    const std::string& t = e.args[0];
    const std::size_t count = non_negative(e.args[1], 0);
    if (count > t.size()) return t;
    return t.substr(count);
}

R str_left(Engine& e) {
    const std::string& t = e.args[0];
    return t.substr(0, std::min(non_negative(e.args[1], 0), t.size()));
}

R str_trim(Engine& e) {
    const std::string& t = e.args[0];
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // trimmed as blanks, damaging accented letters at either end.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t b = 0, end = t.size();
    while (b < end && blank(t[b])) ++b;
    while (end > b && blank(t[end - 1])) --end;
    return t.substr(b, end - b);
}

R str_pos(Engine& e) {
    const std::string& t = e.args[0];
    const std::string& p = e.args[1];
    const std::int32_t start = eval_int(e.args[3], 0);
    // A negative start is refused here, not read as 0 as in str_sub.
    if (p.empty() || start < 0 || static_cast<std::size_t>(start) > t.size()) return std::nullopt;
    const TextFinder finder(p, flag_on(e.args[2]) ? identity_bytes() : ascii_lower_bytes());
    const std::size_t at = finder.find(t, static_cast<std::size_t>(start));
    if (at == TextFinder::npos) return std::nullopt;
    return int_to_text(static_cast<std::int32_t>(at));
}

R str_posex(Engine& e) {
    unsigned skip = 0;
    // The order must match the arguments: entry k belongs to argument 4 + k, from double quotes at
    // 4 to angle brackets at 9.
    constexpr unsigned kFlags[] = {kSkipDoubleQuotes, kSkipSingleQuotes, kSkipParentheses,
                                   kSkipCurly,        kSkipSquare,       kSkipAngle};
    for (std::size_t k = 0; k < std::size(kFlags); ++k)
        if (flag_on(e.args[4 + k])) skip |= kFlags[k];
    const std::int64_t r = structured_search(e.args[0], e.args[1], flag_on(e.args[2]),
                                             eval_int(e.args[3], 0), skip);
    // Other negative values are passed on to the script: a structure broken at byte 5 yields "-5".
    if (r == -1) return std::nullopt;
    return int_to_text(static_cast<std::int32_t>(r));
}

R str_replace(Engine& e) {
    const std::string& t = e.args[0];
    const std::string& search = e.args[1];
    const std::string& repl = e.args[2];
    if (search.empty()) return t;
    // Unlike flag_on, this defaults to on: an empty argument replaces all occurrences, and a
    // leading 0 stops after the first.
    const bool every = e.args[4].empty() || e.args[4][0] != '0';
    // Declared outside the block because hay and needle are views into these strings and are used
    // until the end.
    std::string folded_t, folded_s;
    std::string_view hay = t, needle = search;
    if (!flag_on(e.args[3])) {
        // One mode is chosen for both texts, so the same letter folds alike in each.
        const LocaleFold mode = locale_fold_for(t, search);
        folded_t = locale_fold(t, mode);
        folded_s = locale_fold(search, mode);
        hay = folded_t;
        needle = folded_s;
    }
    const TextFinder finder(needle, identity_bytes());
    std::string out;
    out.reserve(t.size());
    std::size_t from = 0;
    for (std::size_t at; (at = finder.find(hay, from)) != TextFinder::npos;) {
        // Matches are found in hay but copied from t, which works because folding keeps the
        // length. The search resumes after the match, so inserted text is not searched again and
        // matches don't overlap: "aaa" with "aa" replaced by "b" gives "ba".
        out.append(t, from, at - from).append(repl);
        from = at + search.size();
        if (!every) break;
    }
    out.append(t, from, std::string::npos);
    return out;
}

R str_wraptext(Engine& e) {
    const std::string brk = e.args[1].empty() ? std::string("\n\r") : e.args[1];
    return wrap_text(e.args[0], brk, eval_int(e.args[2], 80));
}

// Words are compared exactly, and one that matches no branch goes to the user command call at the
// end.
R str_family(Engine& e) {
    const std::string& w = e.header[1];
    const std::string& a0 = e.args[0];
    if (w == "sub") return str_sub(e);
    if (w == "len") return int_to_text(static_cast<std::int32_t>(a0.size()));
    if (w == "char") return str_char(e);
    if (w == "right") return str_right(e);
    if (w == "left") return str_left(e);
    if (w == "lower") return map_bytes(a0, ascii_lower_bytes());
    if (w == "upper") return map_bytes(a0, ascii_upper_bytes());
    if (w == "trim") return str_trim(e);
    if (w == "posex") return str_posex(e);
    if (w == "pos") return str_pos(e);
    if (w == "replace") return str_replace(e);
    if (w == "adjustlinebreaks") return adjust_line_breaks(a0);
    if (w == "wraptext") return str_wraptext(e);
    return e.call_user_command();
}

}  // namespace

void install_str_family(Engine& e) { e.set_family(Family::Str, str_family); }

}  // namespace vyr
