#include "script/expr.h"

#include <array>
#include <charconv>
#include <cmath>

#include "script/limits.h"
#include "script/result.h"

namespace vyr {

std::string int_to_text(std::int32_t n) {
    char buf[12];
    return std::string(int_to_chars(n, buf));
}

std::string_view int_to_chars(std::int32_t n, char (&buf)[12]) {
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

namespace {

enum Op : std::uint8_t { kMul, kDiv, kSub, kAdd, kEnd };

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Truncates like the x87 store the language was defined on: anything that does not fit
// 64 bits (and NaN) becomes the "integer indefinite" value, whose low half is 0.
std::int32_t truncate_low32(float v) {
    if (std::isnan(v) || std::fabs(v) >= 9.2233720368547758e18f) return 0;
    auto wide = static_cast<std::int64_t>(v);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

struct Tokens {
    std::array<float, limits::kExprOperands> val;
    std::array<Op, limits::kExprOperands> op;
    int n = 0;
};

void reduce(Tokens& t, Op pass) {
    int w = 0;
    for (int r = 0; r < t.n; ++r) {
        if (w > 0 && t.op[w - 1] == pass) {
            float a = t.val[w - 1], b = t.val[r];
            float v = 0.0f;
            switch (pass) {
            case kMul: v = a * b; break;
            case kDiv: v = (b == 0.0f) ? 0.0f : a / b; break;
            case kSub: v = a - b; break;
            case kAdd: v = a + b; break;
            case kEnd: break;
            }
            t.val[w - 1] = v;
            t.op[w - 1] = t.op[r];
        } else {
            t.val[w] = t.val[r];
            t.op[w] = t.op[r];
            ++w;
        }
    }
    t.n = w;
}

// Returns false when the text is not an expression or is beyond the limits; both give
// the caller's default. Expressions beyond the limits (over 100 operands at one level,
// over 199 bytes inside one pair of parentheses) are outside the language: treating them
// as "not a number" also bounds the nesting depth. With `exact_alone`, a number written
// alone (an optional sign and digits) is read exactly: its 64-bit value, wrapping like a
// machine word, cut to the low 32 bits. Only arithmetic rounds to single precision, so a
// window id or a code read back from a variable keeps every bit.
bool eval_expr(std::string_view text, std::int32_t def, std::int32_t& out, bool exact_alone = false) {
    Tokens t;
    std::uint64_t number = 0;  // wraps like a machine word rather than overflowing
    bool digits = false;
    bool negative = false;
    bool alone = exact_alone;

    unsigned seen = 0;  // the operators present, one bit each
    auto emit = [&](Op op) -> bool {
        if (t.n >= limits::kExprOperands) return false;
        float v = static_cast<float>(static_cast<std::int64_t>(number));
        t.val[t.n] = negative ? -v : v;
        t.op[t.n] = op;
        seen |= 1u << op;
        ++t.n;
        number = 0;
        digits = false;
        negative = false;
        return true;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (is_digit(c)) {
            number = number * 10 + static_cast<std::uint64_t>(c - '0');
            digits = true;
            continue;
        }
        if (i > 0 || (c != '+' && c != '-')) alone = false;
        if (c == ' ') {
        } else if (c == '*') {
            if (!emit(kMul)) return false;
        } else if (c == '/') {
            if (!emit(kDiv)) return false;
        } else if (c == '+') {
            if (!emit(kAdd)) return false;
        } else if (c == '-') {
            if (digits) {
                if (!emit(kSub)) return false;
            } else {
                negative = true;
            }
            number = 0;
            digits = false;
        } else if (c == code::kArgOpen) {
            int depth = 1;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                if (text[j] == code::kArgOpen) ++depth;
                else if (text[j] == code::kArgClose && --depth == 0) break;
            }
            if (j >= text.size()) break;  // unclosed: the rest is ignored
            std::string_view inner = text.substr(i + 1, j - i - 1);
            if (inner.size() > limits::kExprInner) return false;
            std::int32_t v = def;
            if (!inner.empty() && !eval_expr(inner, def, v)) v = def;
            if (inner.empty()) v = def;
            number = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
            digits = true;
            i = j;
        } else {
            return false;
        }
    }
    if (alone && digits) {
        if (negative) number = ~number + 1;
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
        return true;
    }
    if (!emit(kEnd)) return false;
    if (seen & (1u << kMul)) reduce(t, kMul);
    if (seen & (1u << kDiv)) reduce(t, kDiv);
    if (seen & (1u << kSub)) reduce(t, kSub);
    if (seen & (1u << kAdd)) reduce(t, kAdd);
    out = truncate_low32(t.val[0]);
    return true;
}

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

int compare_text_nocase(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(upper(a[i]));
        auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

inline bool is_compare_code(char c) { return c >= code::kNotEqual && c <= code::kGreaterEqual; }

}  // namespace

std::int32_t eval_int(std::string_view text, std::int32_t def) {
    if (text.empty()) return def;
    std::int32_t out = def;
    if (!eval_expr(text, def, out, true)) return def;
    return out;
}

namespace {

// Bytes of integer expressions: 1 for digits, 2 for operators and parenthesis marks.
struct ExprBytes {
    std::array<std::uint8_t, 256> kind{};
    constexpr ExprBytes() {
        for (char c = '0'; c <= '9'; ++c) kind[static_cast<unsigned char>(c)] = 1;
        for (char c : {'+', '-', '*', '/', code::kArgOpen, code::kArgClose})
            kind[static_cast<unsigned char>(c)] = 2;
    }
};
constexpr ExprBytes kExprBytes;

}  // namespace

// Up to nine digits: the value without the general expression machinery.
bool plain_number(std::string_view s, std::int32_t& out) {
    if (s.empty() || s.size() > 9) return false;
    std::int32_t v = 0;
    for (char c : s) {
        if (!is_digit(c)) return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

bool canonical_int(std::string_view s) {
    std::int32_t v = 0;
    return plain_number(s, v) && (s[0] != '0' || s.size() == 1);
}

bool is_int_expression(std::string_view text) {
    unsigned seen = 0;
    for (char c : text) {
        unsigned k = kExprBytes.kind[static_cast<unsigned char>(c)];
        if (k == 0) return false;
        seen |= k;
    }
    return (seen & 1) != 0;
}

int eval_clause(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_compare_code(text[i])) {
            if (at != std::string_view::npos) return -2;
            at = i;
        }
    }
    if (at == std::string_view::npos) return text == "1" ? 1 : 0;
    return clause_holds(text.substr(0, at), text[at], text.substr(at + 1)) ? 1 : 0;
}

bool clause_holds(std::string_view left, char op, std::string_view right) {
    int cmp;
    std::int32_t pl, pr;
    if (plain_number(left, pl) && plain_number(right, pr)) {
        cmp = pl < pr ? -1 : (pl > pr ? 1 : 0);
    } else if (is_int_expression(left) && is_int_expression(right)) {
        std::int32_t a = eval_int(left, 0), b = eval_int(right, 0);
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    } else {
        cmp = compare_text_nocase(left, right);
    }
    return comparison_holds(cmp, op);
}

bool comparison_holds(int cmp, char op) {
    bool r = false;
    switch (op) {
    case code::kNotEqual: r = cmp != 0; break;
    case code::kLess: r = cmp < 0; break;
    case code::kGreater: r = cmp > 0; break;
    case code::kEqual: r = cmp == 0; break;
    case code::kLessEqual: r = cmp <= 0; break;
    case code::kGreaterEqual: r = cmp >= 0; break;
    default: break;
    }
    return r;
}

namespace {

// Shared walk of both condition forms: -1 empty, -2 over the limits, -3 malformed.
int eval_condition_code(std::string_view text) {
    if (text.empty()) return -1;
    auto is_sep = [](char c) { return c == code::kAnd || c == code::kOr; };
    // The limits are checked over the whole text before any clause is looked at.
    int clauses = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_sep(text[i])) continue;
        if (i - start >= limits::kClauseBytes) return -2;
        if (i < text.size() && ++clauses > limits::kConditionClauses) return -2;
        start = i + 1;
    }
    bool result = false;
    char sep = 0;
    bool first = true;
    start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_sep(text[i])) continue;
        int v = eval_clause(text.substr(start, i - start));
        if (v == -2) return -3;
        bool b = v != 0;
        if (first) result = b;
        else if (sep == code::kAnd) result = result && b;
        else result = result || b;
        first = false;
        if (i < text.size()) sep = text[i];
        start = i + 1;
    }
    return result ? 1 : 0;
}

}  // namespace

std::int16_t eval_condition_quiet(std::string_view text) {
    int r = eval_condition_code(text);
    return static_cast<std::int16_t>(r == -1 ? 0 : r);
}

bool eval_condition_checked(std::string_view text, ConditionProblem& problem) {
    int r = eval_condition_code(text);
    problem = ConditionProblem::None;
    if (r == -1) problem = ConditionProblem::Empty;
    else if (r == -3) problem = ConditionProblem::Malformed;
    return r == 1;
}

}  // namespace vyr
