#include "script/line_plan.h"

#include <algorithm>

#include "script/engine.h"
#include "script/expr.h"
#include "script/limits.h"
#include "values/variable_store.h"

namespace vyr {

namespace {

// Plans read their values into fixed slots; a line with more elements than this takes the
// general path.
constexpr int kPlanSlots = 16;

inline bool is_mark(char c) { return c == code::kElemOpen || c == code::kElemClose; }
inline bool is_compare_code(char c) { return c >= code::kNotEqual && c <= code::kGreaterEqual; }

// A plain variable element `0x0E & name 0x0F` starting at `at`: the name, and where the
// element ends. The same names the expansion reads straight from the store.
bool parse_variable(std::string_view s, std::size_t at, std::string_view& name, std::size_t& close) {
    if (at + 1 >= s.size() || s[at + 1] != '&') return false;
    std::size_t k = at + 2;
    while (k < s.size() && !is_mark(s[k])) ++k;
    if (k >= s.size() || s[k] != code::kElemClose) return false;
    name = s.substr(at + 2, k - at - 2);
    if (name.empty() || name.size() > limits::kVariableRef || name[0] == '_' || name.back() == ']')
        return false;
    close = k;
    return true;
}

PlanText variable_text(std::string_view name) {
    PlanText t;
    t.text.assign(name);
    t.variable = true;
    return t;
}

// The clauses of a condition element starting at `at` (its 0x0E), cut where its literal
// bytes hold connectives and comparison codes. False for a condition the general path
// must judge: one with a nested element other than a plain variable, a malformed clause
// (it is reported) or more clauses than the limit.
bool parse_condition(std::string_view s, std::size_t at, std::vector<PlanClause>& clauses,
                     std::size_t& close, int& elements) {
    clauses.emplace_back();
    bool right = false;
    auto side = [&]() -> std::vector<PlanText>& {
        return right ? clauses.back().right : clauses.back().left;
    };
    auto literal = [&](char c) {
        auto& parts = side();
        if (parts.empty() || parts.back().variable) parts.emplace_back();
        parts.back().text.push_back(c);
    };
    for (std::size_t k = at + 2; k < s.size(); ++k) {
        char c = s[k];
        if (c == code::kElemClose) {
            close = k;
            return static_cast<int>(clauses.size()) <= limits::kConditionClauses;
        }
        if (c == code::kElemOpen) {
            std::string_view name;
            std::size_t end;
            if (!parse_variable(s, k, name, end)) return false;
            side().push_back(variable_text(name));
            ++elements;
            k = end;
        } else if (c == code::kAnd || c == code::kOr) {
            clauses.emplace_back();
            clauses.back().sep = c;
            right = false;
        } else if (is_compare_code(c)) {
            if (right) return false;
            clauses.back().op = c;
            right = true;
        } else {
            literal(c);
        }
    }
    return false;  // never closed: the marks stay in the line
}

}  // namespace

LinePlan make_line_plan(std::string_view text) {
    LinePlan plan;
    const std::size_t n = text.size();
    plan.line_size = n;
    // Name words: the same cut as splitting, over bytes no expansion can change.
    const std::size_t open = text.find(code::kArgOpen);
    if (open == std::string_view::npos || open + 1 >= n) return plan;  // a syntax error
    if (std::any_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(open), is_mark))
        return plan;
    std::size_t p = 0;
    for (;;) {
        std::size_t q = p;
        while (q < open && text[q] != code::kWordSep) ++q;
        plan.words.emplace_back(text.substr(p, q - p));
        p = q;
        if (p >= open || static_cast<int>(plan.words.size()) == limits::kNameWords) break;
        ++p;
    }
    // Splitting drops the line's last byte; it must be one that expansion leaves alone.
    if (is_mark(text[n - 1])) return {};
    std::string_view rest = text.substr(open + 1, n - open - 2);
    plan.args.emplace_back();
    int slots = 0;
    for (std::size_t k = 0; k < rest.size(); ++k) {
        char c = rest[k];
        auto& arg = plan.args.back();
        if (c == code::kWordSep) {
            if (static_cast<int>(plan.args.size()) == limits::kArgSlots) return {};  // a syntax error
            plan.args.emplace_back();
        } else if (c == code::kElemClose) {
            return {};  // expansion stops at a close that nothing opened
        } else if (c == code::kElemOpen) {
            if (++slots > kPlanSlots) return {};
            PlanPiece piece;
            std::string_view name;
            std::size_t close;
            if (k + 1 < rest.size() && rest[k + 1] == code::kCondition) {
                if (!parse_condition(rest, k, piece.clauses, close, plan.elements)) return {};
            } else if (parse_variable(rest, k, name, close)) {
                piece.text = variable_text(name);
            } else {
                return {};
            }
            ++plan.elements;
            arg.push_back(std::move(piece));
            k = close;
        } else {
            if (arg.empty() || arg.back().text.variable || !arg.back().clauses.empty())
                arg.emplace_back();
            arg.back().text.text.push_back(c);
        }
    }
    plan.usable = true;
    return plan;
}

bool plain_reference(std::string_view ref) {
    return !ref.empty() && ref.size() <= limits::kVariableRef && ref[0] != '_' &&
           ref.find('[', 1) == std::string_view::npos &&
           ref.find(code::kElemOpen) == std::string_view::npos;
}

std::string_view plan_value(const VariableStore& vars, PlanText& ref) {
    if (ref.pos < 0 || ref.layout != vars.layout()) {
        ref.pos = vars.find(ref.text);
        ref.layout = vars.layout();
        if (ref.pos < 0) return {};
    }
    return vars.at(ref.pos).elements[0];
}

namespace {

// Bytes below 0x10 are the comparison codes, connectives and element marks: a value
// holding one would cut or expand the condition differently.
bool condition_safe(std::string_view v) {
    for (char c : v)
        if (static_cast<unsigned char>(c) < 0x10) return false;
    return true;
}

// An operand's text: a view of its one part, or the parts joined in `scratch`. `read`
// goes true when a part is a variable's value.
std::string_view operand(const VariableStore& vars, std::vector<PlanText>& parts,
                         std::string& scratch, std::size_t& spliced, bool& read) {
    auto part = [&](PlanText& t) -> std::string_view {
        if (!t.variable) return t.text;
        std::string_view v = plan_value(vars, t);
        spliced += v.size();
        read = true;
        return v;
    };
    if (parts.size() == 1) return part(parts[0]);
    if (parts.empty()) return {};
    scratch.clear();
    for (PlanText& t : parts) scratch.append(part(t));
    return scratch;
}

}  // namespace

int Engine::plan_condition(std::vector<PlanClause>& clauses, std::size_t& spliced) {
    bool result = false;
    std::size_t total = 0;
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        PlanClause& c = clauses[i];
        bool read = false;
        std::string_view left = operand(vars, c.left, plan_left_, spliced, read);
        std::string_view right = operand(vars, c.right, plan_right_, spliced, read);
        // Two plain numbers (digits only, so nothing else to a condition) compare at once;
        // any other value read must first be plain text to the condition.
        std::int32_t pl, pr;
        bool numbers = c.op && plain_number(left, pl) && plain_number(right, pr);
        if (!numbers && read && !(condition_safe(left) && condition_safe(right))) return -1;
        std::size_t bytes = left.size() + right.size() + (c.op ? 1 : 0);
        if (bytes >= limits::kClauseBytes) return -1;  // over the limits
        total += bytes + (i > 0 ? 1 : 0);
        bool b = numbers ? comparison_holds(pl < pr ? -1 : (pl > pr ? 1 : 0), c.op)
                 : c.op  ? clause_holds(left, c.op, right)
                         : left == "1";
        if (i == 0) result = b;
        else if (c.sep == code::kAnd) result = result && b;
        else result = result || b;
    }
    if (total == 0) return -1;  // an empty condition is reported
    return result ? 1 : 0;
}

bool Engine::run_plan(LinePlan& plan, Family family, bool account, ResultText& value) {
    // Everything is read and judged before anything changes, so a line that must take
    // the general path takes it from the start.
    // Left uninitialised: clearing the slots cost more than the rest of a short line.
    struct Slot {
        const char* data;
        std::size_t size;
    } values[kPlanSlots];
    int n = 0;
    std::size_t spliced = 0;
    for (auto& arg : plan.args) {
        for (PlanPiece& piece : arg) {
            if (!piece.clauses.empty()) {
                int r = plan_condition(piece.clauses, spliced);
                if (r < 0) return false;
                values[n++] = {r ? "1" : "0", 1};
                spliced += 1;
            } else if (piece.text.variable) {
                std::string_view v = plan_value(vars, piece.text);
                for (char c : v)
                    if (c == code::kElemOpen || c == code::kElemClose || c == code::kWordSep)
                        return false;
                values[n++] = {v.data(), v.size()};
                spliced += v.size();
            }
        }
    }
    // Expansion's bounds, checked once against the most the line could reach.
    if (plan.elements > 0) {
        if (plan.line_size + spliced >= line_work_limit) return false;
        if (scan_budget_ <= plan.line_size + spliced) return false;
    }
    if (account) scan_budget_ -= std::min(scan_budget_, plan.line_size);
    scan_budget_ -= std::min(scan_budget_, spliced);

    // As splitting does: all slots count as used while they are written.
    const auto header_before = static_cast<std::size_t>(header_used_);
    const auto args_before = static_cast<std::size_t>(args_used_);
    forget_used_slots();
    std::size_t w = 0;
    for (; w < plan.words.size(); ++w) header[w].assign(plan.words[w]);
    for (; w < header_before; ++w) header[w].clear();
    std::size_t a = 0;
    n = 0;
    for (; a < plan.args.size(); ++a) {
        std::string& out = args[a];
        out.clear();
        for (const PlanPiece& piece : plan.args[a]) {
            if (piece.clauses.empty() && !piece.text.variable) out.append(piece.text.text);
            else {
                out.append(values[n].data, values[n].size);
                ++n;
            }
        }
    }
    for (; a < args_before; ++a) args[a].clear();
    header_used_ = static_cast<int>(plan.words.size());
    args_used_ = static_cast<int>(plan.args.size());
    // The statement is the whole line: a call it makes keeps no caller text.
    work.clear();
    call_start = -1;
    call_end = -1;
    ++planned_runs;
    value = dispatch_statement(family);
    return true;
}

}  // namespace vyr
