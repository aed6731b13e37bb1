// Block statements: "while", "for" and "if". There is no syntax tree; jumps change the
// current line, forward jumps scan for the matching block word.
#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

using namespace std::string_view_literals;

// Continues after the line `to` (the line index is advanced after the statement).
void continue_after(Engine& e, int to) { e.cur_line = to; }

// ---- while ----

void while_skip(Engine& e, bool pop_own) {
    int closer = e.scan_forward(Engine::Scan::While, e.cur_line);
    if (closer < 0) {
        e.report_script_error("Error while/end");
        return;
    }
    continue_after(e, closer);
    if (pop_own && !e.while_stack.empty()) e.while_stack.pop_back();
}

ResultText while_statement(Engine& e) {
    const std::string& word = e.header[1];
    if (word.empty()) {
        if (!e.args[0].empty() && e.args[0][0] == '1') {
            if (static_cast<int>(e.while_stack.size()) >= limits::kWhileLoops) {
                // The loop cannot be recorded, so its end could not find it: skip it.
                e.report_script_error("Too many whiles");
                if (e.cur_line >= 0) while_skip(e, false);
                return std::nullopt;
            }
            e.while_stack.push_back(e.cur_line);
            return std::nullopt;
        }
        // A loop whose condition fails holds no entry of its own (its end popped it), so
        // the skip leaves the enclosing loops' entries alone.
        bool own = !e.while_stack.empty() && e.while_stack.back() == e.cur_line;
        while_skip(e, own);
        return std::nullopt;
    }
    if (word == "end"sv) {
        if (e.while_stack.empty()) {
            e.report_script_error("Error while/end");
            return std::nullopt;
        }
        e.cur_line = e.while_stack.back() - 1;
        e.while_stack.pop_back();
        return std::nullopt;
    }
    if (word == "exit"sv) {
        while_skip(e, true);
        return std::nullopt;
    }
    return e.call_user_command();
}

// ---- for ----

bool for_continues(const ForFrame& f) {
    return f.step > 0 ? f.current < f.end : f.current > f.end;
}

void write_loop_value(Engine& e, ForFrame& f) {
    if (f.var_pos < 0 || f.var_pos >= e.vars.count() || e.vars.at(f.var_pos).name != f.var_name)
        f.var_pos = e.vars.find_or_create(f.var_name);
    char buf[12];
    e.vars.set_element(f.var_pos, f.element, int_to_chars(f.current, buf));
}

void for_skip(Engine& e) {
    int closer = e.scan_forward(Engine::Scan::For, e.cur_line);
    if (closer < 0) {
        e.report_script_error("Error for/next");
        return;
    }
    continue_after(e, closer);
    if (!e.for_stack.empty()) e.for_stack.pop_back();
}

// Where a loop variable reference points: the variable's name and the element number.
bool resolve_loop_variable(Engine& e, std::string_view ref, ForFrame& f) {
    int pos = e.set_variable(ref, e.args[1]);
    if (pos < 0) return false;
    f.var_pos = pos;
    f.var_name = e.vars.at(pos).name;
    f.element = 0;
    std::size_t open = ref.find('[', 1);
    if (open != std::string_view::npos && open + 1 < ref.size() && ref[open + 1] != ']') {
        std::string_view expr = ref.substr(open + 1, ref.size() - open - 2);
        f.element = eval_int(expr, -1);
    }
    return true;
}

ResultText for_statement(Engine& e) {
    const std::string& word = e.header[1];
    if (word.empty()) {
        if (static_cast<int>(e.for_stack.size()) >= limits::kForLoops) {
            // Not recorded, so "next" would step another loop: skip this one instead.
            e.report_script_error("Too many Fors");
            int closer = e.scan_forward(Engine::Scan::For, e.cur_line);
            if (closer >= 0) continue_after(e, closer);
            return std::nullopt;
        }
        ForFrame f;
        std::string ref = e.args[0];  // set_variable may run statements of its own
        const std::string a1 = e.args[1], a2 = e.args[2], a3 = e.args[3];
        if (!resolve_loop_variable(e, ref, f)) return std::nullopt;
        f.current = eval_int(a1, 0);
        write_loop_value(e, f);
        f.end = eval_int(a2, 0);
        f.step = eval_int(a3, 1);
        f.line = e.cur_line;
        e.for_stack.push_back(std::move(f));
        if (!for_continues(e.for_stack.back())) for_skip(e);
        return std::nullopt;
    }
    if (word == "next"sv) {
        if (e.for_stack.empty()) {
            e.report_script_error("Error for/next");
            return std::nullopt;
        }
        ForFrame& f = e.for_stack.back();
        // The counter wraps like the 32-bit integer it is.
        f.current = static_cast<std::int32_t>(static_cast<std::uint32_t>(f.current) +
                                              static_cast<std::uint32_t>(f.step));
        if (for_continues(f)) {
            write_loop_value(e, f);
            e.cur_line = f.line;
        } else {
            e.for_stack.pop_back();
        }
        return std::nullopt;
    }
    if (word == "exit"sv) {
        for_skip(e);
        return std::nullopt;
    }
    return e.call_user_command();
}

// ---- if ----

// An "if" without its "if.end" has nowhere to continue: the event ends there, with a
// report in the same words as the loops' structure errors.
void if_missing_end(Engine& e) {
    e.report_script_error("Error if/end");
    e.cur_line = -1;
}

ResultText if_statement(Engine& e) {
    const std::string& word = e.header[1];
    if (word.empty()) {
        if (e.args[0].empty() || e.args[0][0] != '0') return std::nullopt;
        int to = e.scan_forward(Engine::Scan::IfFalse, e.cur_line);
        if (to < 0) if_missing_end(e);
        else continue_after(e, to);
        return std::nullopt;
    }
    if (word == "else"sv) {
        int to = e.scan_forward(Engine::Scan::IfElse, e.cur_line);
        if (to < 0) if_missing_end(e);
        else continue_after(e, to);
        return std::nullopt;
    }
    if (word == "end"sv) return std::nullopt;
    return e.call_user_command();
}

}  // namespace

void install_control_flow(Engine& e) {
    e.set_family(Family::While, while_statement);
    e.set_family(Family::For, for_statement);
    e.set_family(Family::If, if_statement);
}

}  // namespace vyr
