// Expanding a compiled line (embedded elements, innermost first) and splitting a
// statement into its name words and arguments.
#include <algorithm>
#include <array>
#include <cstring>

#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

// Positions of the 0x0E bytes still open to the left of the scan. Lines rarely nest
// deeply, so the common case stays off the heap.
class OpenStack {
public:
    void push(std::size_t p) {
        if (n_ < fixed_.size()) fixed_[n_] = p;
        else more_.push_back(p);
        ++n_;
    }
    bool empty() const { return n_ == 0; }
    std::size_t pop() {
        --n_;
        if (n_ < fixed_.size()) return fixed_[n_];
        std::size_t p = more_.back();
        more_.pop_back();
        return p;
    }

private:
    std::array<std::size_t, 32> fixed_;  // no need to clear: only pushed slots are read
    std::vector<std::size_t> more_;
    std::size_t n_ = 0;
};

// Replaces text[at, at+len) by v. Values are usually no longer than the element they
// replace, which needs no more than one move of the tail.
void splice(std::string& t, std::size_t at, std::size_t len, std::string_view v) {
    if (v.size() <= len) {
        char* d = t.data();
        if (!v.empty()) std::memcpy(d + at, v.data(), v.size());
        std::memmove(d + at + v.size(), d + at + len, t.size() - at - len);
        t.resize(t.size() - (len - v.size()));
    } else {
        t.replace(at, len, v);
    }
}

}  // namespace

ResultText Engine::evaluate_line(std::string& text, bool execute, Family family) {
    // Everything left of `pos` holds no 0x0F, so the innermost element is always the last
    // 0x0E before the next 0x0F: one pass over the line instead of a rescan per element.
    OpenStack opens;
    std::size_t pos = 0;
    // A value holding element marks is expanded again; one that names itself would do so
    // forever. No honest line needs more expansions than this.
    std::size_t budget = text.size() + 100000;
    if (run_nesting_ == 0) scan_budget_ = scan_budget_per_line;
    scan_budget_ -= std::min(scan_budget_, text.size());
    // Puts an element's value in its place; false when the line would grow too long.
    auto put = [&](std::size_t open, std::size_t close, std::string_view v) {
        if (text.size() - (close - open + 1) + v.size() >= line_work_limit) {
            report_script_error("The line is too long after expansion.");
            return false;
        }
        splice(text, open, close - open + 1, v);
        scan_budget_ -= std::min(scan_budget_, v.size());
        return true;
    };
    for (;;) {
        call_start = -1;
        call_end = -1;
        std::size_t close = std::string::npos;
        const char* data = text.data();
        const std::size_t size = text.size();
        for (; pos < size; ++pos) {
            char c = data[pos];
            if (c > code::kElemClose || c < code::kElemOpen) continue;
            if (c == code::kElemOpen) {
                opens.push(pos);
            } else {
                close = pos;
                break;
            }
        }
        if (close == std::string::npos || opens.empty()) break;
        if (budget-- == 0 || scan_budget_ == 0) {
            report_script_error("The line expands without end: a value holds element marks.");
            return std::nullopt;
        }
        std::size_t open = opens.pop();
        std::string_view elem(text.data() + open + 1, close - open - 1);
        ResultText value;
        if (!elem.empty() && elem[0] == code::kCondition) {
            value = bool_to_text(eval_condition(elem.substr(1)));
        } else if (!elem.empty() && elem[0] == '&') {
            // Plain names (the common case) splice straight from the store.
            std::string_view ref = elem.substr(1);
            if (!ref.empty() && ref.size() <= limits::kVariableRef && ref[0] != '_' &&
                ref.back() != ']') {
                int vpos = vars.find(ref);
                if (!put(open, close, vpos >= 0 ? std::string_view(vars.at(vpos).elements[0])
                                                : std::string_view()))
                    return std::nullopt;
                pos = open;
                continue;
            }
            value = get_variable(ref);
        } else {
            call_start = static_cast<long>(open);
            call_end = static_cast<long>(close);
            value = split_statement(elem);
            // A user function took over the line (or a return replaced it): the rest of
            // this evaluation is void.
            if (abort_line || repeat_line) {
                abort_line = false;
                return std::nullopt;
            }
        }
        if (!put(open, close, value ? std::string_view(*value) : std::string_view()))
            return std::nullopt;
        pos = open;
    }
    call_start = -1;
    call_end = -1;
    if (execute) {
        call_end = static_cast<long>(text.size()) - 1;
        return split_statement(text, family);
    }
    return text;
}

ResultText Engine::split_statement(std::string_view text, Family family) {
    const std::size_t n = text.size();
    std::size_t p = 0;
    int w = 0;
    // All slots count as used while they are written: a throw leaves nothing uncleared.
    const int header_before = header_used_, args_before = args_used_;
    forget_used_slots();
    for (;;) {
        std::size_t q = p;
        while (q < n && text[q] != code::kWordSep && text[q] != code::kArgOpen) ++q;
        header[static_cast<std::size_t>(w)].assign(text.substr(p, q - p));
        ++w;
        p = q;
        if (p >= n || text[p] == code::kArgOpen || w == limits::kNameWords) break;
        ++p;
    }
    for (int k = w; k < header_before; ++k) header[static_cast<std::size_t>(k)].clear();
    // Words beyond the sixth are outside the language; they are dropped.
    if (p < n && text[p] != code::kArgOpen) {
        p = text.find(code::kArgOpen, p);
        if (p == std::string_view::npos) p = n;
    }

    bool syntax_error = false;
    int a = 0;
    if (p >= n || p + 1 >= n) {
        syntax_error = true;  // no argument part at all
    } else {
        std::string_view rest = text.substr(p + 1);
        rest.remove_suffix(1);  // the statement's closing 0x90
        std::size_t start = 0;
        for (;;) {
            std::size_t sep = rest.find(code::kWordSep, start);
            std::string_view piece =
                rest.substr(start, sep == std::string_view::npos ? std::string_view::npos
                                                                 : sep - start);
            args[static_cast<std::size_t>(a)].assign(piece);
            ++a;
            if (sep == std::string_view::npos) break;
            if (a == limits::kArgSlots) {
                syntax_error = true;  // a fourteenth argument begins
                break;
            }
            start = sep + 1;
        }
    }
    for (int k = a; k < args_before; ++k) args[static_cast<std::size_t>(k)].clear();
    header_used_ = w;
    args_used_ = a;

    if (syntax_error) {
        // The report may run the script's "error" event, which splits statements of its
        // own; the statement still runs with what was read.
        auto saved_header = header;
        auto saved_args = args;
        report_script_error("An error has occured. Check syntaxe for the following line : ");
        forget_used_slots();
        header = std::move(saved_header);
        args = std::move(saved_args);
        header_used_ = w;
        args_used_ = a;
    }
    return dispatch_statement(family);
}

}  // namespace vyr
