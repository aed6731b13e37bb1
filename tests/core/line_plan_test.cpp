// Lines run from their plans must do exactly what expanding and splitting their text
// does. Each row runs once with plans and once without, and everything a script or host
// can see must come out the same: variables, error reports (with the statement they
// name), event outcomes, the step count the run deadline is judged by, and the loop and
// call state left behind.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/compiler.h"
#include "script/engine.h"

using namespace vyr;

namespace {

// Joins the compiled lines into one code text, with a line end after each. Lines that compile to
// nothing are left out, so positions in the code can differ from positions in the list.
std::string compile(const std::vector<std::string>& lines) {
    std::string code, out;
    for (const std::string& l : lines) {
        // ASSERT_EQ returns without a value and so cannot be used in a function that returns a
        // string. A bad line is reported here and the run goes on.
        EXPECT_EQ(compile_source_line(l, out), kCompiled) << l;
        if (!out.empty()) code += out + "\n";
    }
    return code;
}

// Writes errors and events into one log, so that their order relative to each other is compared as
// well as their content.
struct Trace : HostServices {
    std::vector<std::string> log;
    long ticks = 0;
    // The clock stands still: steps are counted and checked, and no run is cut short.
    std::uint64_t tick_ms() override {
        // The number of calls is part of what is compared: a planned line must ask for the time as
        // often as an expanded one.
        ++ticks;
        return 1;
    }
    void on_error(const ErrorRecord& r) override { log.push_back("error " + std::string(r.record)); }
    void on_event(std::string_view name, int, EventOutcome o) override {
        log.push_back("event " + std::string(name) + " " + std::to_string(static_cast<int>(o)));
    }
};

struct Row {
    const char* name;
    std::vector<std::string> lines;  // source lines; the run fires "go"
    // These go into the store without passing through the compiler, so they can hold mark bytes,
    // separators and comparison codes that would otherwise be translated or split.
    std::vector<std::pair<std::string, std::string>> vars = {};  // raw values set first
    // Zero leaves the engine's own bound in place. A row that sets just the scan budget has to
    // write a 0 here first, because the fields are filled in order.
    std::size_t line_work = 0;    // engine bounds, when not the defaults
    std::size_t scan_budget = 0;
    bool planned = true;  // some line of the row runs from a plan
};

// Code a running statement loads in place of the running code (robot.swap).
std::string g_replacement;
// The handler receives just the engine, so the text to load comes through g_replacement, which
// must be set before a run starts. Loading happens in the middle of a statement, while the loop
// and the if around it are still open.
ResultText swap_code(Engine& e) {
    e.load_code(g_replacement);
    return std::nullopt;
}

// The text holds what must be equal in both runs. The count of planned runs is kept apart because
// it is meant to differ.
struct Outcome {
    std::string seen;
    std::uint64_t planned = 0;
};

// Uses a new host and engine, so nothing carries over from the run it is compared with. Bounds and
// the plan switch are set before the code is loaded and fired.
Outcome run(const Row& row, bool plans) {
    Trace host;
    Engine e(&host);
    e.line_plans = plans;
    e.set_family(Family::Robot, swap_code);
    if (row.line_work) e.line_work_limit = row.line_work;
    if (row.scan_budget) e.scan_budget_per_line = row.scan_budget;
    // The largest 64-bit value: with the clock fixed at 1, the deadline is not reached and runs
    // are not cut by time.
    e.run_deadline_ms = ~std::uint64_t{0};
    e.load_code(compile(row.lines));
    // Sets element 0 directly and creates the variable if it is missing.
    for (const auto& [name, value] : row.vars) e.vars.set_element(e.vars.find_or_create(name), 0, value);
    e.fire_event("go", true, 0, false);
    // The work is done in the condition. Events queued during the run, such as error handlers, run
    // here one by one; the bound of 50 ends the loop even if handlers keep queuing new events.
    for (int k = 0; k < 50 && e.drain_one_pending_event(); ++k) {
    }
    std::string s;
    // Variables are listed in store order, so a plan that creates them in another order fails the
    // comparison even when the values agree.
    for (int p = 0; p < e.vars.count(); ++p)
        s += e.vars.at(p).name + "[" + std::to_string(e.vars.at(p).highest) + "]=" + e.vars.whole_text(p) + "\n";
    for (const std::string& l : host.log) s += l + "\n";
    s += "last_error " + e.last_error + "\n";
    s += "steps " + std::to_string(e.steps_) + " ticks " + std::to_string(host.ticks) + "\n";
    // Catches blocks or calls left open, for example a loop entry that a planned while.exit failed
    // to remove, even if no variable shows it.
    s += "line " + std::to_string(e.cur_line) + " depth " + std::to_string(e.call_depth) + " whiles " +
         std::to_string(e.while_stack.size()) + " fors " + std::to_string(e.for_stack.size()) + "\n";
    return {s, e.planned_runs};
}

std::string many(char c, std::size_t n) { return std::string(n, c); }

// Built on the first call and then kept, so the index range, the test names and the test bodies
// read the same table. A row gives its title and lines, and optionally raw values and bounds;
// fields left out keep their defaults. Rows need no expected values, since the run without plans
// supplies them.
const std::vector<Row>& rows() {
    // In the first row i runs from 0 to 39: the 22 values above 17 count as hits, the other 18 as
    // misses. In the second, i = 0 to 5 adds 6 to low and 0+1+2+3+4+5 = 15 to inner, 6 to 8 adds 3
    // to high, and at 9 the while is left. In the row with element marks, m expands to n, so its
    // loop ends once n has gone from 5 to 7; g stops it at 20 if m does not follow n.
    static const std::vector<Row> r = {
        {"while holding an if.else on two variables",
         {"event.go", "&i = 0", "&limit = 40", "&half = 17", "while(&i < &limit)", "if(&i > &half)",
          "&hits = &hits + 1", "if.else", "&misses = &misses + 1", "if.end", "&i = &i + 1",
          "while.end", "event.end"}},
        {"nested if.else left by while.exit and for.exit",
         {"event.go", "&i = 0", "while(&i < 50)", "if(&i > 5)", "if(&i == 9)", "while.exit", "if.else",
          "&high = &high + 1", "if.end", "if.else", "&low = &low + 1", "for(&k, 0, 10)",
          "if(&k >= &i)", "for.exit", "if.end", "&inner = &inner + 1", "for.next", "if.end",
          "&i = &i + 1", "while.end", "&after = &i", "event.end"}},
        {"nested whiles whose conditions are false at once",
         {"event.go", "&a = 3", "&b = 3", "while(&a < &b)", "&never = 1", "while.end", "&i = 0",
          "while(&i < 4)", "&j = 0", "while(&j < &i)", "&sum = &sum + &j", "&j = &j + 1", "while.end",
          "&i = &i + 1", "while.end", "event.end"}},
        {"conditions on texts, empty and unset variables",
         {"event.go", "&a = abc", "&b = ABD", "&e =", "if(&a < &b)", "&r1 = yes", "if.end",
          "if(&a == ABC)", "&r2 = yes", "if.end", "if(&e == &unset)", "&r3 = yes", "if.end",
          "if(&e < 1)", "&r4 = yes", "if.else", "&r4 = no", "if.end", "&r5 = ?(&unset)",
          "&r6 = ?(&a != &b, differ, same)", "if(&e < &a < &b)", "&r7 = yes",
          "if.end", "event.end"}},
        {"an empty condition is reported",
         {"event.go", "&e =", "if(&e)", "&r = taken", "if.end", "while(&e)", "&w = taken", "while.exit",
          "while.end", "&after = 1", "event.end"}},
        {"huge, signed and padded numbers",
         {"event.go", "if(&big > &small)", "&r1 = yes", "if.end", "if(&wrap == 1)", "&r2 = yes", "if.end",
          "if(&neg < &zero)", "&r3 = yes", "if.end", "if(&plus == 7)", "&r4 = yes", "if.end",
          "if(&pad == 7)", "&r5 = yes", "if.end", "&s1 = &big + 1", "&s2 = &wrap + 0", "&s3 = &neg * 3",
          "&s4 = &wrap", "&s5 = ?(&f == 16777217)", "event.end"},
         {{"big", "99999999999"}, {"small", "5"}, {"wrap", "4294967297"}, {"neg", "-5"},
          {"zero", "0"}, {"plus", "+7"}, {"pad", "007"}, {"f", "16777216+1"}}},
        {"numbers written as expressions and with blanks",
         {"event.go", "if(&v == &w)", "&r1 = yes", "if.end", "if(&sp == 3)", "&r2 = yes", "if.end",
          "if(&dot < 4)", "&r3 = yes", "if.end", "event.end"},
         {{"v", "1+1"}, {"w", "2"}, {"sp", "1 2"}, {"dot", "3.5"}}},
        {"values holding element marks are expanded again",
         {"event.go", "if(&m == 5)", "&r1 = yes", "if.end", "&r2 = &m", "&r3 = &m + 1",
          "&g = 0", "while(&m < 7 && &g < 20)", "&n = &n + 1", "&g = &g + 1",
          "while.end", "&r4 = &stray", "if(&stray == 1)",
          "&r5 = yes", "if.end", "event.end"},
         {{"m", "\x0E&n\x0F"}, {"n", "5"}, {"stray", "\x0F" "1"}}},
        {"values holding separators split the arguments",
         {"event.go", "&r1 = &sep", "&r1b = x&sep", "&r2 = ?(&sep, x, y)", "if(&sep == a)", "&r3 = yes", "if.end",
          "&r4 = str.len(&sep)", "event.end"},
         {{"sep", "a\x8E" "b"}}},
        {"values holding comparison codes and connectives",
         {"event.go", "if(&c)", "&r1 = yes", "if.end", "if(&c == 1)", "&r2 = yes", "if.end",
          "if(&t == x)", "&r3 = yes", "if.end", "&r4 = ?(&amp)", "&r5 = ?(&ctl == &ctl)", "event.end"},
         {{"c", "1\x04" "1"}, {"t", "x\ty"}, {"amp", "1\x08" "0"}, {"ctl", "a\x07" "b"}}},
        {"connectives and clauses without comparisons",
         {"event.go", "&a = 1", "&b = 2", "&c = 4", "if(&a == 1 && &b == 3 || &c == 4)", "&r1 = yes",
          "if.end", "if(&a == 1 || &b == 2 && &c == 3)", "&r2 = yes", "if.end", "&f1 = 1", "&f2 = 01",
          "&r3 = ?(&f1)", "&r4 = ?(&f2)", "&r5 = ?(&f1 && &a)", "&r6 = ?(&f1 || &f2 && 1)",
          "event.end"}},
        {"operands joined from several parts",
         {"event.go", "&a = 1", "&b = 2", "if(&a&b == 12)", "&r1 = yes", "if.end", "if(x&a < x&b)",
          "&r2 = yes", "if.end", "&r3 = ?(&a&b&a > 120)", "&r4 = &a-&b-&a", "&r5 = &a&b+1", "event.end"}},
        {"a clause over the byte limit is false",
         {"event.go", "if(&long == &long)", "&r1 = yes", "if.else", "&r1 = no", "if.end",
          "&r2 = ?(&long == &long || 1 == 1)", "event.end"},
         {{"long", many('a', 2600)}}},
        {"a line grown past the work limit is reported",
         {"event.go", "&r1 = &long", "&r2 = &half", "if(&half == &half)", "&r3 = yes", "if.end",
          "&r4 = &short", "event.end"},
         {{"long", many('b', 300)}, {"half", many('h', 150)}, {"short", "ok"}},
         300},
        {"a small scan budget is spent by the values spliced",
         {"event.go", "&i = 0", "while(&i < 3)", "&r = &v&v&v&v&v", "&q = &v&v", "if(&v == &v)",
          "&n = &n + 1", "if.end", "&i = &i + 1", "while.end", "event.end"},
         {{"v", many('c', 40)}},
         0,
         180},
        {"variables freed and made again move",
         {"event.go", "&a = 1", "&b = 2", "&c = 3", "&i = 0", "while(&i < 4)", "if(&c > &b)",
          "&hit = &hit + 1", "if.end", "var.free(a)", "&c = &c - 1", "&a = &i", "&b = &b + 0",
          "&i = &i + 1", "while.end", "event.end"}},
        // Just under two steps' worth of bytes: the line's own bytes make the second.
        {"long values count more steps",
         {"event.go", "for(&k, 0, 300)", "&r = &v", "if(&v != &w)", "&n = &n + 1", "if.end",
          "for.next", "event.end"},
         {{"v", many('d', 2 * 4096 - 4)}, {"w", "short"}}},
        {"arrays and dynamic names beside plain variables",
         {"event.go", "&arr[2] = 5", "&x = 3", "&p = x", "if(&arr[2] > &x)", "&r1 = yes", "if.end",
          "if(&_p == 3)", "&r2 = yes", "if.end", "&r3 = s(&arr[] &x)", "&arr[] = 1^^2^^3",
          "if(&arr == 1)", "&r4 = yes", "if.end", "&r5 = &arr", "event.end"}},
        {"a function whose first line is planned",
         {"function.inc(&v)", "return(&v + 1)", "function.end", "function.fact(&m)", "if(&m <= 1)",
          "return(1)", "if.end", "&m1 = &m - 1", "&sub = fact(&m1)", "return(&m * &sub)",
          "function.end", "function.note(&t)", "&noted = &noted&t", "function.end", "event.go",
          "&n = 0", "while(&n < 25)", "&n = inc(&n)", "note(&n)", "while.end", "&f = fact(6)",
          "&g = s(inc(inc(&n)))", "event.end"}},
        {"parameters of every shape",
         {"function.f(&a, &arr[2], &_dyn, &c)", "&got = x&a y&arr[2] z&c w&named", "function.end",
          "event.go", "&dyn = named", "f(1, 2, 3, 4)", "&r1 = &got", "var.free(a)", "f(5)", "&r2 = &got",
          "&dyn =", "f(6, 7, 8, 9, 10)", "&r3 = &got", "&r4 = &arr[]", "event.end"}},
        {"error handlers that loop while a line fails",
         {"event.error", "&h = 0", "while(&h < 3)", "if(&h == 1)", "&mid = &mid + 1", "if.else",
          "&other = &other + 1", "if.end", "&h = &h + 1", "while.end", "event.end", "event.go",
          "&i = 0", "while(&i < 3)", "&z = nosuch(&i)", "if(&z == &none)", "&same = &same + 1",
          "if.end", "&i = &i + 1", "while.end", "event.end"}},
        {"block words without their partners",
         {"event.go", "&a = 1", "if(&a == 2)", "&r1 = 1", "if.else", "&r2 = 1", "while.end", "for.next",
          "&r3 = 1", "var.inc(cnt, 5, 6)",
          "while.end", "event.end"}},
        {"an if.else without an if.end ends the event",
         {"event.go", "&a = 1", "if(&a == 1)", "&r1 = 1", "if.else", "&r2 = 1", "event.end"}},
        {"a statement with too many arguments",
         {"event.go", "&a = 1", "&r = ?(&a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14)",
          "&after = 1", "event.end"}},
        {"code replaced while it runs",
         {"event.go", "&n = 0", "while(&n < 5)", "if(&n == 2)", "robot.swap()", "if.else",
          "&a = &a + 1", "if.end", "&n = &n + 1", "while.end", "&done = 1", "event.end"}},
    };
    return r;
}

// The parameter is an index into rows() and not a Row, so the test framework has just a number to
// store and print.
class PlannedLines : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PlannedLines, RunAsTheirExpandedText) {
    const Row& row = rows()[GetParam()];
    // Adds the row's readable title to failures, as the test name has its punctuation replaced.
    SCOPED_TRACE(row.name);
    // What robot.swap loads: the same lines shifted by two, so every jump lands elsewhere.
    g_replacement = compile({"event.other", "event.end", "event.go", "&n = 0", "while(&n < 5)",
                             "if(&n == 2)", "robot.swap()", "if.else", "&a = &a + 1", "if.end",
                             "&n = &n + 1", "while.end", "&done = 1", "event.end"});
    // Both runs load the same replacement text. That text calls robot.swap too, so the code can be
    // replaced again after the first swap.
    Outcome with = run(row, true);
    Outcome without = run(row, false);
    EXPECT_EQ(with.seen, without.seen);
    // Shows that the switch really turns plans off; otherwise the comparison above could be
    // between two planned runs.
    EXPECT_EQ(without.planned, 0u);
    if (row.planned) {
        // Guards against a row that passes because its lines quietly fell back to expansion, which
        // would leave the plans untested.
        EXPECT_GT(with.planned, 0u);
    }
}

// The end of the range is left out, so the indexes run from 0 to the last row, and a row added to
// the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Table, PlannedLines, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string n = rows()[param.param].name;
                             // Test names may hold just letters, digits and underscores, so
                             // "if.else" becomes "if_else". Two titles that differ only in
                             // punctuation would end up with the same name. The cast matters
                             // because isalnum is undefined for negative char values.
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace

namespace {

// Positions a plan keeps belong to one layout of one store: a store put in the engine's
// place (its own variables at other positions) must be read by name again.
TEST(PlannedLines, ReplacedStoreIsReadByName) {
    // Runs the event on the engine's own store, then on a replaced one, and returns the final
    // variables as text. The first run makes the plans and gives them positions to remember;
    // without it the second run would have nothing out of date to use.
    auto run_twice = [](bool plans) {
        Engine e;
        e.line_plans = plans;
        e.load_code(compile({"event.go", "&i = 0", "while(&i < &n)", "if(&i > &half)", "&hits = &hits + 1",
                             "if.end", "&i = &i + 1", "while.end", "event.end"}));
        // Setting n and half before the event puts them ahead of i and hits, which the event
        // creates itself.
        e.set_variable("n", "6");
        e.set_variable("half", "2");
        e.fire_event("go", true, 0, false);
        VariableStore other;
        // The order is the point: hits comes first and n last, while in the engine n was made
        // first. A plan that kept its old position for n would read hits here.
        for (const char* name : {"hits", "half", "i", "n"}) other.find_or_create(name);
        other.set_element(other.find("n"), 0, "9");
        other.set_element(other.find("half"), 0, "7");
        // Replaces the whole store between two runs with no new load, so the code and its plans
        // stay as they were. The 3 hits of the first run (i = 3, 4 and 5) go with the old store.
        e.vars = other;
        e.fire_event("go", true, 0, false);
        std::string seen;
        for (int p = 0; p < e.vars.count(); ++p) seen += e.vars.at(p).name + "=" + e.vars.whole_text(p) + " ";
        return seen;
    };
    const std::string with = run_twice(true);
    EXPECT_EQ(with, run_twice(false));
    // Equal results alone would also pass if both runs were wrong in the same way, so the value
    // itself is checked. The blank after the 1 keeps a count such as 10 from matching.
    EXPECT_NE(with.find("hits=1 "), std::string::npos) << with;  // i = 8 is the one above 7
}

}  // namespace

namespace {

// A call from outside binds only the parameters it gives values for; the others keep
// what they hold. Calls from a script give the rest the empty text.
TEST(PlannedLines, ParametersWithoutValues) {
    // Both modes are checked against fixed values here, not just against each other.
    for (bool plans : {true, false}) {
        SCOPED_TRACE(plans ? "with plans" : "without plans");
        Engine e;
        e.line_plans = plans;
        e.load_code(compile({"function.add(&a, &b)", "&sum = &a + &b", "function.end", "event.go",
                             "&b = 5", "add(1)", "&inner = &sum", "event.end"}));
        // The call below gives one value, for a, so b still holds 9 and the sum is 2 + 9 = 11.
        e.set_variable("b", "9");
        std::vector<std::string> one = {"2"};
        EXPECT_TRUE(e.call_function_sync("add", one));
        EXPECT_EQ(e.get_variable("sum"), "11");
        // The event sets b to 5 and then calls add(1), which empties b again. The sum becomes "1+"
        // with nothing behind it, and the empty operand counts as zero, giving 1.
        e.fire_event("go", true, 0, false);
        EXPECT_EQ(e.get_variable("inner"), "1");
        EXPECT_EQ(e.get_variable("b"), "");
    }
}

}  // namespace

namespace {

// Code outside the engine may fill the statement slots itself (to run one statement
// directly); the next run must not take what it left for part of its own statements.
TEST(PlannedLines, SlotsFilledFromOutsideAreClearedByTheNextRun) {
    // Keeps the statement text of the latest error, copied so that it can be read after the run
    // has ended.
    struct LastError : HostServices {
        std::string statement;
        void on_error(const ErrorRecord& r) override { statement = std::string(r.statement); }
    };
    for (bool plans : {true, false}) {
        SCOPED_TRACE(plans ? "with plans" : "without plans");
        LastError host;
        Engine e(&host);
        e.line_plans = plans;
        // A while.end with no open while is an error, and the report spells out the statement.
        // That makes the content of the statement slots visible to the host.
        e.load_code(compile({"event.go", "while.end", "event.end"}));
        e.fire_event("go", true, 0, false);
        EXPECT_EQ(host.statement, "while.end()");
        // The statement has two name words and no arguments, so these two slots lie beyond what it
        // fills itself. If the next run cleared just the slots it uses, "left" or "over" could
        // turn up in the reported text.
        e.header[2] = "left";
        e.args[1] = "over";
        e.fire_event("go", true, 0, false);
        EXPECT_EQ(host.statement, "while.end()");
    }
}

}  // namespace
