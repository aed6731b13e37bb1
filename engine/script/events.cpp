// Events and user functions: firing, queueing, running lines, calling and returning.
// There is no host-language call per script call: a call keeps the caller's line in a
// frame and the line is evaluated again with the returned value spliced in.
#include <algorithm>
#include <exception>

#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

// Synchronous events may fire further synchronous events; beyond this nesting the fire
// is dropped rather than letting the native stack run out.
constexpr int kMaxRunNesting = 100;

}  // namespace

int Engine::run_handlers(const FireInfo& info, std::string_view full_name, int window) {
    if (run_nesting_ >= kMaxRunNesting) {
        host().on_event(full_name, window, EventOutcome::Dropped);
        return 0;
    }
    host().on_event(full_name, window, EventOutcome::Run);
    forget_used_slots();
    // A nested run (an "error" event inside a statement) must not leave the interrupted
    // line's buffer and flags behind it changed.
    const bool nested = run_nesting_ > 0;
    std::string saved_work;
    bool saved_abort = abort_line, saved_repeat = repeat_line;
    long saved_start = call_start, saved_end = call_end;
    std::size_t saved_budget = scan_budget_;
    if (nested) saved_work.swap(work);
    // The memo is only ever cleared when nothing runs, so `info` stays valid here.
    for (int line : info.lines) {
        cur_event.assign(full_name.substr(0, limits::kNameText));
        cur_event_window = window;
        cur_line = line + 1;
        run_event();
        if (closing) break;
    }
    if (nested) {
        work.swap(saved_work);
        abort_line = saved_abort;
        repeat_line = saved_repeat;
        call_start = saved_start;
        call_end = saved_end;
        if (budget_shared_ == 0) scan_budget_ = saved_budget;
    }
    return 1;
}

// Returns 1 only when the handlers ran before this call came back. A queued event gives 0, just
// like a dropped or unregistered one, so the two can be told apart only through on_event.
int Engine::fire_event(std::string_view name, bool sync, int window, bool add_suffix) {
    if (closing) return 0;
    std::string suffixed;
    std::string_view full = name;
    // With a suffix the name gains the window's group: "click" on a window of group "main" looks
    // up "click:main". A negative window or an empty group leaves the bare name.
    if (window >= 0 && add_suffix) {
        std::string group = host().window_group(window);
        if (!group.empty()) {
            suffixed.reserve(name.size() + 1 + group.size());
            suffixed.append(name).append(":").append(group);
            full = suffixed;
        }
    }
    const FireInfo& info = fire_info(full);
    if (!info.listed) {
        host().on_event(full, window, EventOutcome::Unregistered);
        return 0;
    }
    // An event does not fire again while it is the current one, which stops a handler from
    // triggering itself endlessly. cur_event keeps the name until "end" or "exit" clears it;
    // "load" is exempt.
    if (full == cur_event && full != "load") {
        host().on_event(full, window, EventOutcome::Dropped);
        return 0;
    }
    // A cur_line of -1 means no line is running, so even an asynchronous event can run at once.
    // Otherwise it waits in the queue for drain_one_pending_event.
    if (sync || cur_line == -1) return run_handlers(info, full, window);

    auto same = std::count_if(pending.begin(), pending.end(),
                              [&](const PendingEvent& p) { return p.name == full; });
    if (same < limits::kPendingCopies &&
        static_cast<int>(pending.size()) < limits::kPendingEvents) {
        // Due time 0 makes the entry ready at the first drain. The stored name already carries its
        // group suffix, which is why the drain fires it with add_suffix off.
        pending.push_back(PendingEvent{std::string(full), 0, static_cast<std::int16_t>(window)});
        host().on_event(full, window, EventOutcome::Queued);
    } else {
        host().on_event(full, window, EventOutcome::Dropped);
    }
    return 0;
}

void Engine::run_event() {
    ++run_nesting_;
    for (;;) {
        if (cur_line < 0 || cur_line >= line_count()) {
            cur_line = -1;
            break;
        }
        ResultText value;
        try {
            repeat_line = false;
            if (budget_shared_ == 0) scan_budget_ = scan_budget_per_line;
            run_code_line(cur_line, false, value);
            abort_line = false;
            while (repeat_line) {
                repeat_line = false;
                // A call hands over its function's first line as text; while it still is
                // that line's text it runs as the line does anywhere else.
                if (line_plans && cur_line >= 0 && cur_line < line_count() &&
                    work == code_[static_cast<std::size_t>(cur_line)].text)
                    run_code_line(cur_line, true, value);
                else
                    value = evaluate_line(work, true);
                abort_line = false;
            }
            if (cur_line >= 0 && value) assign_target(cur_line, *value);
        } catch (const std::exception& ex) {
            abort_line = repeat_line = false;
            handle_statement_exception(ex.what());
        }
        if (run_deadline_ms != 0) {
            // A line counts one step per 4 KB it scanned, so long lines reach the clock
            // check as often as short ones.
            steps_ += 1 + (scan_budget_per_line - std::min(scan_budget_, scan_budget_per_line)) / 4096;
            if (steps_ >= 1024) {
                steps_ = 0;
                if (host().tick_ms() >= run_deadline_ms) stop_run = true;
            }
        }
        if (cur_line < 0) break;
        if (stop_run) break;
        ++cur_line;
        if (cur_line >= line_count()) {
            report_script_error("Code structure error : end of code found before end of event.");
            cur_line = -1;
            break;
        }
    }
    --run_nesting_;
}

void Engine::run_code_line(int index, bool account, ResultText& value) {
    const CodeLine& line = code_[static_cast<std::size_t>(index)];
    if (line_plans) {
        LinePlan& plan = plans_[static_cast<std::size_t>(index)];
        if (plan.usable && run_plan(plan, line.family, account || !line.plain, value)) return;
    }
    if (account) {
        value = evaluate_line(work, true, line.family);  // the text is in `work`
    } else if (line.plain) {
        // Nothing to expand: split the stored text itself. A call it makes keeps no
        // caller text (the call is the whole statement).
        work.clear();
        call_start = -1;
        call_end = static_cast<long>(line.text.size()) - 1;
        value = split_statement(line.text, line.family);
    } else {
        work.assign(line.text);
        value = evaluate_line(work, true, line.family);
    }
}

void Engine::assign_target(int index, const std::string& value) {
    const std::string& target = code_[static_cast<std::size_t>(index)].target;
    if (target.empty()) return;
    LinePlan& plan = plans_[static_cast<std::size_t>(index)];
    if (line_plans && plan.plain_target) {
        if (plan.target_pos < 0 || plan.target_layout != vars.layout()) {
            plan.target_pos = vars.find_or_create(target);
            plan.target_layout = vars.layout();
        }
        vars.at(plan.target_pos).elements[0].assign(value);
        return;
    }
    if (target.find(code::kElemOpen) == std::string::npos) {
        set_variable(target, value);
    } else {
        std::string t = target;
        evaluate_line(t, false);
        set_variable(t, value);
    }
}

void Engine::handle_statement_exception(std::string_view what) {
    last_error.assign(what);
    // While a line is running this only queues the event, so the failing handler goes on with its
    // next line before the script hears of the exception.
    fire_event("exception", false, 0, false);
}

void Engine::call_function(std::string_view name, std::span<const std::string> call_args) {
    std::string_view lookup = name;
    if (!lookup.empty() && lookup[0] == '_') lookup.remove_prefix(1);
    LinePlan* caller = cur_line >= 0 && cur_line < line_count()
                           ? &plans_[static_cast<std::size_t>(cur_line)]
                           : nullptr;
    int def_line;
    if (caller && caller->callee_line >= 0 && caller->callee == lookup) {
        def_line = caller->callee_line;
    } else {
        auto it = functions_.find(lookup);
        if (it == functions_.end()) {
            report_script_error("Syntax Error or Unknown keyword or function");
            abort_line = true;
            return;
        }
        def_line = it->second;
        if (caller) {
            caller->callee.assign(lookup);
            caller->callee_line = def_line;
        }
    }
    ++call_depth;
    if (call_depth >= call_depth_limit) {
        // The refused call opens no level: the depth goes back, so unwinding works.
        abort_line = true;
        --call_depth;
        fire_event("memoryfull", false, 0, false);
        return;
    }
    if (static_cast<int>(frames.size()) <= call_depth) frames.resize(static_cast<std::size_t>(call_depth) + 1);
    LinePlan* def_plan = line_plans ? &plans_[static_cast<std::size_t>(def_line)] : nullptr;
    if (def_plan && !def_plan->params_read) read_parameters(def_line, *def_plan);
    const bool quiet_bind = def_plan && def_plan->params_plain;
    CallFrame& f = frames[static_cast<std::size_t>(call_depth)];
    f.function.assign(lookup);
    f.return_line = cur_line;
    f.call_start = call_start;
    f.call_end = call_start < 0 ? static_cast<long>(work.size()) - 1 : call_end;
    // `work` gets the function's first line below; a binding that runs no statement
    // cannot see it in between, so the caller's text moves into the frame.
    if (quiet_bind) f.saved_line.swap(work);
    else f.saved_line = work;

    // Trailing empty arguments bind as absent ones do, to the empty text.
    std::size_t nargs = std::min(call_args.size(), static_cast<std::size_t>(limits::kArgSlots));
    while (nargs > 0 && call_args[nargs - 1].empty()) --nargs;
    cur_function.assign(lookup.substr(0, limits::kNameText));
    cur_line = def_line;
    if (quiet_bind) {
        bind_parameters(def_line, call_args.first(nargs), true);
    } else {
        // Binding may report and run statements, which split statements of their own
        // into the arguments: bind from a copy.
        std::array<std::string, limits::kArgSlots> values;
        for (std::size_t k = 0; k < nargs; ++k) values[k] = call_args[k];
        bind_parameters(def_line, std::span<const std::string>(values.data(), nargs), true);
    }
    ++cur_line;
    if (cur_line < line_count()) work.assign(code_[static_cast<std::size_t>(cur_line)].text);
    else work.clear();
    repeat_line = true;
    abort_line = true;
}

namespace {

// Calls `f` with each parameter name of a definition line, cut to the name limit, in order.
template <class F>
void each_parameter(std::string_view def, F f) {
    std::size_t open = def.find(code::kArgOpen);
    if (open == std::string_view::npos) return;
    std::string_view params = def.substr(open + 1);
    if (!params.empty() && params.back() == code::kArgClose) params.remove_suffix(1);
    for (std::size_t start = 0;;) {
        std::size_t sep = params.find(code::kWordSep, start);
        std::string_view pname =
            params.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
        f(pname.substr(0, limits::kParamName));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
}

}  // namespace

// Parameters are ordinary variables named on the definition line; a parameter without an
// argument gets the empty text, or keeps its value when `absent_empties` is off.
void Engine::bind_parameters(int def_line, std::span<const std::string> values, bool absent_empties) {
    if (line_plans) {
        LinePlan& plan = plans_[static_cast<std::size_t>(def_line)];
        if (!plan.params_read) read_parameters(def_line, plan);
        for (std::size_t k = 0; k < plan.params.size(); ++k) {
            PlanText& p = plan.params[k];
            if (p.text.empty() || !(k < values.size() || absent_empties)) continue;
            std::string_view value = k < values.size() ? std::string_view(values[k]) : std::string_view();
            if (!p.variable) {
                set_variable(p.text, value);
                continue;
            }
            if (p.pos < 0 || p.layout != vars.layout()) {
                p.pos = vars.find_or_create(p.text);
                p.layout = vars.layout();
            }
            vars.at(p.pos).elements[0].assign(value);
        }
        return;
    }
    std::size_t k = 0;
    each_parameter(code_[static_cast<std::size_t>(def_line)].text, [&](std::string_view pname) {
        if (!pname.empty() && (k < values.size() || absent_empties))
            set_variable(pname, k < values.size() ? std::string_view(values[k]) : std::string_view());
        ++k;
    });
}

// The same cut of the definition's argument part as binding by text makes.
void Engine::read_parameters(int def_line, LinePlan& plan) {
    plan.params_read = true;
    each_parameter(code_[static_cast<std::size_t>(def_line)].text, [&](std::string_view pname) {
        PlanText& p = plan.params.emplace_back();
        p.text.assign(pname);
        p.variable = plain_reference(p.text);
    });
    plan.params_plain = std::all_of(plan.params.begin(), plan.params.end(),
                                    [](const PlanText& p) { return p.text.empty() || p.variable; });
}

bool Engine::call_function_sync(std::string_view name, std::span<const std::string> call_args) {
    auto it = functions_.find(name);
    if (it == functions_.end()) return false;
    // A page may call in while an event waits inside a statement; the event must resume
    // where it was, so the function returns to "no line" and the state comes back after.
    const int saved_line = cur_line;
    std::string saved_work;
    saved_work.swap(work);
    const bool saved_abort = abort_line, saved_repeat = repeat_line;
    forget_used_slots();

    ++call_depth;
    if (call_depth >= call_depth_limit) {
        --call_depth;
        work.swap(saved_work);
        return false;
    }
    if (static_cast<int>(frames.size()) <= call_depth) frames.resize(static_cast<std::size_t>(call_depth) + 1);
    CallFrame& f = frames[static_cast<std::size_t>(call_depth)];
    f.function.assign(name);
    f.return_line = -1;
    f.saved_line.clear();
    f.call_start = -1;
    f.call_end = -1;
    cur_function.assign(name.substr(0, limits::kNameText));
    const int def_line = it->second;
    bind_parameters(def_line, call_args, false);
    cur_line = def_line + 1;
    run_event();
    work.swap(saved_work);
    cur_line = saved_line;
    abort_line = saved_abort;
    repeat_line = saved_repeat;
    return true;
}

// Runs at most one due event, and only while no line is running. Queue order decides, not the due
// time: at tick 600, an entry due at 500 runs before a later one due at 300.
bool Engine::drain_one_pending_event() {
    if (pending.empty()) return false;
    const std::uint64_t now = host().tick_ms();
    for (std::size_t i = 0; i < pending.size() && cur_line == -1; ++i) {
        if (pending[i].due_ms > now) continue;
        // A copy is needed because the handlers may add to pending, which can move its elements in
        // memory.
        PendingEvent entry = pending[i];
        if (fire_event(entry.name, true, entry.window, false) == 1) {
            // Entries only ever join at the back, so the one that ran is found again.
            auto it = std::find_if(pending.begin(), pending.end(), [&](const PendingEvent& p) {
                return p.name == entry.name && p.due_ms == entry.due_ms &&
                       p.window == entry.window;
            });
            // The entry leaves the queue only after its handlers ran, so meanwhile it still counts
            // towards kPendingCopies and kPendingEvents.
            if (it != pending.end()) pending.erase(it);
            return true;
        }
    }
    return false;
}

// due_ms is written only when the result is true. Being const, this cannot fill the memo, so a
// name not yet looked up is searched for in the event name list.
bool Engine::next_due(std::uint64_t& due_ms) const {
    bool any = false;
    for (const auto& p : pending) {
        auto it = fire_cache_.find(p.name);
        bool listed = it != fire_cache_.end()
                          ? it->second.listed
                          : event_name_list_.find(p.name) != std::string::npos;
        if (!listed) continue;
        if (!any || p.due_ms < due_ms) due_ms = p.due_ms;
        any = true;
    }
    return any;
}

// ---- statements ----

namespace {

using namespace std::string_view_literals;

ResultText event_statement(Engine& e) {
    if (e.header[1] == "end"sv || e.header[1] == "exit"sv) {
        e.cur_line = -1;
        e.cur_event.clear();
        return std::nullopt;
    }
    return e.call_user_command();
}

ResultText doevent_statement(Engine& e) {
    const std::string& name = e.header[1];
    std::int32_t delay = eval_int(e.args[0], 0);
    std::int32_t window = eval_int(e.args[1], -1);
    auto same = std::count_if(e.pending.begin(), e.pending.end(),
                              [&](const PendingEvent& p) { return p.name == name; });
    if (same < limits::kPendingCopies &&
        static_cast<int>(e.pending.size()) < limits::kPendingEvents) {
        // The sum is taken in signed 64 bits so that a negative delay cannot wrap: at tick 1000 a
        // delay of -1500 gives -500, stored as 0 and so due at once. Beyond the queue limits the
        // request is dropped without a report.
        std::int64_t due = static_cast<std::int64_t>(e.host().tick_ms()) + delay;
        e.pending.push_back(PendingEvent{name, static_cast<std::uint64_t>(std::max<std::int64_t>(due, 0)),
                                         static_cast<std::int16_t>(window)});
    }
    return std::nullopt;
}

ResultText return_statement(Engine& e) {
    const bool is_function = e.header[0] == "function"sv;
    if (is_function && e.header[1] != "end"sv) {
        e.report_script_error("Unknown or incomplete command : ");
        return std::nullopt;
    }
    if (e.call_depth < 0) {
        e.report_script_error("Misplaced Function.End");
        return std::nullopt;
    }
    // A view of the argument or of `buf`: nothing below changes either before it is copied.
    char buf[12];
    std::string_view value = e.args[0];
    if (!is_function && !canonical_int(value) && is_int_expression(value))
        value = int_to_chars(eval_int(value, 0), buf);
    CallFrame& f = e.frames[static_cast<std::size_t>(e.call_depth)];
    if (f.call_start < 0) {
        e.work.assign(value);
    } else {
        e.work.swap(f.saved_line);  // both keep their buffers for the next call
        auto start = static_cast<std::size_t>(f.call_start);
        auto end = static_cast<std::size_t>(f.call_end);
        if (start < e.work.size() && end < e.work.size() && start <= end)
            e.work.replace(start, end - start + 1, value);
        e.repeat_line = true;
    }
    e.cur_line = f.return_line;
    --e.call_depth;
    if (e.call_depth >= 0) e.cur_function = e.frames[static_cast<std::size_t>(e.call_depth)].function;
    else e.cur_function.clear();
    return std::nullopt;
}

}  // namespace

void install_event_statements(Engine& e) {
    e.set_family(Family::Event, event_statement);
    e.set_family(Family::DoEvent, doevent_statement);
    // Function and Return share one handler, which tells them apart by header[0].
    e.set_family(Family::Function, return_statement);
    e.set_family(Family::Return, return_statement);
}

}  // namespace vyr
