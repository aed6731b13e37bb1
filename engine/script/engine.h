#pragma once
// The whole state of one running script. Nothing lives in globals: tests and tools make
// as many engines as they like in one process.
#include <array>
#include <random>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/disk_state.h"
#include "files/package.h"
#include "script/family.h"
#include "script/host.h"
#include "script/limits.h"
#include "script/line_plan.h"
#include "script/result.h"
#include "script/subsystems.h"
#include "time/time_state.h"
#include "values/variable_store.h"

namespace vyr {

struct CodeLine {
    std::string text;    // the statement
    std::string target;  // variable receiving the line's value, or empty
    bool plain = false;  // no embedded elements: runs without being expanded
    // The family of the first word when no expansion can change it, else Family::Count
    // (looked up each time the line runs).
    Family family = Family::Count;
};

// How a line takes part in the forward scans of the block statements.
enum class BlockRole : std::uint8_t {
    None, WhileOpen, WhileClose, ForOpen, ForClose, IfOpen, IfClose, IfMiddle
};

struct CallFrame {
    int return_line = -1;
    std::string function;
    std::string saved_line;
    long call_start = -1;
    long call_end = -1;
};

struct PendingEvent {
    std::string name;
    std::uint64_t due_ms = 0;
    std::int16_t window = -1;
};

struct ForFrame {
    int line = 0;
    std::int32_t end = 0;
    std::int32_t step = 1;
    std::int32_t current = 0;
    std::string var_name;  // the loop variable, found again by name if positions moved
    int var_pos = -1;
    std::int64_t element = 0;
};

class Engine {
public:
    explicit Engine(HostServices* host = nullptr);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    HostServices& host() { return *host_; }
    void set_host(HostServices* host);

    // ---- code ----
    // Loads compiled lines (already decoded); registers events and functions.
    void load_code(std::string_view text);
    const std::vector<CodeLine>& code() const { return code_; }
    int line_count() const { return static_cast<int>(code_.size()); }
    std::vector<std::string> load_warnings;

    // ---- families ----
    void set_family(Family f, FamilyHandler h) { families_[static_cast<std::size_t>(f)] = h; }

    // ---- statements ----
    // `family`, when known, is the family of the statement's first word.
    ResultText evaluate_line(std::string& text, bool execute, Family family = Family::Count);
    ResultText split_statement(std::string_view text, Family family = Family::Count);
    ResultText dispatch_statement(Family family = Family::Count);
    ResultText call_user_command();
    void report_script_error(std::string_view message);
    bool eval_condition(std::string_view text);

    // ---- events and functions ----
    int fire_event(std::string_view name, bool sync, int window, bool add_suffix);
    void run_event();
    void call_function(std::string_view name, std::span<const std::string> args);
    bool call_function_sync(std::string_view name, std::span<const std::string> args);
    bool drain_one_pending_event();
    // The earliest due time among queued events that have a handler, if any.
    bool next_due(std::uint64_t& due_ms) const;
    bool is_registered_event(std::string_view name);
    // A statement that threw (allocation failure, platform error): the message becomes
    // the last error text and the script hears of it through "exception".
    void handle_statement_exception(std::string_view what);

    // ---- variables ----
    int set_variable(std::string_view ref, std::string_view text);
    ResultText get_variable(std::string_view ref);
    VariableStore vars;

    // ---- statement being executed ----
    std::array<std::string, limits::kNameWords> header;  // HeaderWords
    std::array<std::string, limits::kArgSlots> args;     // ArgSlots
    std::string last_error;

    // ---- execution state ----
    int cur_line = -1;
    std::string cur_event;
    int cur_event_window = -1;
    std::string cur_function;
    bool abort_line = false;
    bool repeat_line = false;
    int call_depth = -1;
    std::vector<CallFrame> frames;
    std::vector<PendingEvent> pending;
    std::string work;  // the line work buffer
    long call_start = -1, call_end = -1;

    std::vector<int> while_stack;
    std::vector<ForFrame> for_stack;

    // ---- the running package ----
    PackageHeader package;            // the current header values
    std::string extracted_family_id;  // read by the last extraction
    std::string script_path;          // ScriptPath: the package file being run
    std::string work_folder;          // WorkFolder: where it was extracted

    // What the disk family's dialogs remember between statements.
    disk::DiskState disk;

    // Tick origin, stopwatch and the clock the time family reads.
    timing::EngineTime time;

    // The engine's random generator ("num:random", package ids); seeded from the clock.
    std::mt19937 random;

    // ---- engine flags ----
    bool closing = false;       // ClosingFlag
    bool cancel_close = false;  // CancelClose
    bool stop_run = false;      // StopRun
    // When set, a run that is still going at this tick sets StopRun: a headless run must
    // end even if the script loops forever inside one event.
    std::uint64_t run_deadline_ms = 0;

    // Forward scans of the block statements; the code never changes while it runs, so
    // each scan's answer is kept per start line.
    enum class Scan : std::uint8_t { While, For, IfFalse, IfElse, Count };
    int scan_forward(Scan kind, int from_line);

private:
    struct FireInfo {
        bool listed = false;     // occurs in the event name list
        std::vector<int> lines;  // handlers with exactly this name, in line order
    };
    const FireInfo& fire_info(std::string_view full_name);
    void register_line(int index, std::string_view line);
    int run_handlers(const FireInfo& info, std::string_view full_name, int window);
    void bind_parameters(int def_line, std::span<const std::string> values, bool absent_empties);
    void read_parameters(int def_line, LinePlan& plan);
    // Runs a line from its plan; false, with nothing changed, when the values the line
    // reads need the general path. `account` charges the line's own bytes to the budget,
    // as expanding its text would.
    bool run_plan(LinePlan& plan, Family family, bool account, ResultText& value);
    // A condition element's value from its clauses: 1 or 0, or -1 for the general path.
    int plan_condition(std::vector<PlanClause>& clauses, std::size_t& spliced);
    // Runs line `index` (whose text `work` may hold, for `account`): its plan, else the
    // general path.
    void run_code_line(int index, bool account, ResultText& value);
    void assign_target(int index, const std::string& value);

    HostServices* host_;
    HostServices null_host_;
    std::array<FamilyHandler, static_cast<std::size_t>(Family::Count)> families_{};

    std::vector<CodeLine> code_;
    std::vector<BlockRole> roles_;
    // Slots from these on are empty: only splitting and plans write the statement's
    // slots, and they clear just what the statement before them used. A run that starts
    // from outside (where code may have filled slots itself) counts them all as used.
    int header_used_ = limits::kNameWords;
    int args_used_ = limits::kArgSlots;
    void forget_used_slots() {
        header_used_ = limits::kNameWords;
        args_used_ = limits::kArgSlots;
    }
    std::vector<LinePlan> plans_;  // one per line
    std::string plan_left_, plan_right_;  // operands joined from several parts
    std::array<std::vector<int>, static_cast<std::size_t>(Scan::Count)> scan_cache_;
    std::string event_name_list_;
    std::vector<std::pair<std::string, int>> event_handlers_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return static_cast<std::size_t>(VariableStore::hash(s));
        }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> functions_;
    std::unordered_map<std::string, FireInfo, Hash, std::equal_to<>> fire_cache_;
    int run_nesting_ = 0;
    // Bytes one line may scan while it is expanded, over all its re-evaluations: a value
    // that holds element marks is expanded again and must not keep a line going forever.
    std::size_t scan_budget_ = 0;
    // Above 0 while "error" handlers run for a failing line: they spend what is left of that
    // line's budget, or a line that fails at every expansion would have them do their own
    // bounded work over again for each failure.
    int budget_shared_ = 0;

public:
    std::size_t line_work_limit = limits::kLineWork;  // an expanded line stays below this
    std::size_t scan_budget_per_line = 64 * limits::kLineWork;
    // Depth at which a call is refused; lowered only by harnesses that need the bound sooner.
    int call_depth_limit = limits::kCallDepthRefused;
    std::size_t steps_ = 0;
    // Off, every line is expanded and split as text: harnesses compare the two ways.
    bool line_plans = true;
    std::uint64_t planned_runs = 0;  // lines that ran from their plans

    // State of the families outside the core; declared last so it goes first, while the
    // rest of the engine is still there.
    Subsystems subsystems;
};

// The engine's random generator as package ids and unique ids draw from it.
RandomSource random_source(Engine& e);

}  // namespace vyr
