// Engine behaviour that scripts alone cannot set up: a statement that throws, a function
// called in from outside while an event waits, and the trace of event outcomes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/engine.h"

using namespace vyr;

namespace {

struct RecordingHost : HostServices {
    std::vector<std::string> events;
    void on_event(std::string_view name, int, EventOutcome o) override {
        static const char* kWords[] = {"run", "queued", "dropped", "none"};
        events.push_back(std::string(name) + " " + kWords[static_cast<int>(o)]);
    }
};

std::string compile(std::initializer_list<const char*> lines) {
    std::string code, out;
    for (const char* l : lines) {
        EXPECT_EQ(compile_source_line(l, out), kCompiled) << l;
        if (!out.empty()) code += out + "\n";
    }
    return code;
}

ResultText throwing_family(Engine&) { throw std::runtime_error("platform failure"); }

TEST(EngineException, ThrowingStatementBecomesAnEventAndTheNextStatementRuns) {
    RecordingHost host;
    Engine e(&host);
    e.set_family(Family::Robot, throwing_family);
    e.load_code(compile({"event.go", "&before = 1", "&x = robot.move(1)", "&after = 1", "event.end",
                         "event.exception", "&seen = 1", "event.end"}));
    EXPECT_EQ(e.fire_event("go", false, 0, false), 1);
    EXPECT_EQ(e.get_variable("after"), "1");
    EXPECT_FALSE(e.get_variable("x").has_value());
    EXPECT_EQ(e.last_error, "platform failure");
    // The engine was busy, so "exception" waits in the queue and runs when it is idle.
    ASSERT_FALSE(e.pending.empty());
    EXPECT_TRUE(e.drain_one_pending_event());
    EXPECT_EQ(e.get_variable("seen"), "1");
}

TEST(EngineCallSync, FunctionCalledInWhileAnEventWaitsLeavesItsLineIntact) {
    Engine e;
    e.load_code(compile({"function.add(&a, &b)", "&sum = &a + &b", "function.end"}));
    e.cur_line = 0;  // an event is "waiting" on line 0
    e.work = "the waiting line";
    std::vector<std::string> args = {"2", "3"};
    EXPECT_TRUE(e.call_function_sync("add", args));
    EXPECT_EQ(e.get_variable("sum"), "5");
    EXPECT_EQ(e.cur_line, 0);
    EXPECT_EQ(e.work, "the waiting line");
    EXPECT_EQ(e.call_depth, -1);
    EXPECT_FALSE(e.call_function_sync("nosuch", args));
}

TEST(EngineTrace, OutcomesOfFiredEvents) {
    RecordingHost host;
    Engine e(&host);
    e.load_code(compile({"event.go", "doevent.later(0)", "event.end", "event.later", "event.end"}));
    e.fire_event("nothing", false, 0, false);
    e.fire_event("go", false, 0, false);
    e.cur_line = 3;  // busy: the next fire is queued
    e.fire_event("later", false, 0, false);
    e.fire_event("later", false, 0, false);  // a third copy is dropped
    std::vector<std::string> want = {"nothing none", "go run", "later queued", "later dropped"};
    EXPECT_EQ(host.events, want);
}

// A value that closes the condition it is expanded in and names itself again makes every
// expansion of a line fail: the line reports an error at each step until its budget runs out,
// and each report after the first fires "error" again. The handlers run on what is left of
// that line's budget; with budgets of their own, each of their lines would redo the same
// bounded work for every failure of the line (the squared count of expansions).
TEST(EngineLimits, ErrorHandlersSpendTheFailingLinesBudget) {
    struct CountingHost : HostServices {
        long errors = 0;
        std::string last;
        void on_error(const ErrorRecord& r) override {
            ++errors;
            last = r.message;
        }
    } host;
    Engine e(&host);
    e.scan_budget_per_line = 4096;
    e.load_code(compile({"event.go", "&r = ?(&n == 1)", "&after = yes", "event.end", "event.error",
                         "var.inc(handled)", "&e = ?(&n == 1)", "event.end"}));
    e.vars.set_element(e.vars.find_or_create("n"), 0, "\x0F\x0E\x10\x0E&n\x0F");
    e.fire_event("go", false, 0, false);
    EXPECT_FALSE(e.get_variable("after").has_value());
    EXPECT_EQ(host.last, "The line expands without end: a value holds element marks.");
    // One line's budget pays for both the line's steps and the handlers' (a few hundred of
    // each); separate budgets made it the product.
    EXPECT_LT(host.errors, 5000);
    EXPECT_GT(host.errors, 10);
    EXPECT_GT(std::stoi(e.get_variable("handled").value_or("0")), 1);
}

// A line remembers the function it called last; every call must still reach the function
// its name gives in the code loaded now.
struct CallRow {
    const char* name;
    std::vector<std::vector<const char*>> loads;  // each is loaded and its "go" fired, in turn
    const char* var;
    const char* want;
    long errors = 0;  // reports over all the runs
};

void PrintTo(const CallRow& row, std::ostream* os) { *os << row.name; }

class EngineCalls : public ::testing::TestWithParam<CallRow> {};

TEST_P(EngineCalls, ReachTheFunctionTheirNameGives) {
    struct CountingHost : HostServices {
        long errors = 0;
        void on_error(const ErrorRecord&) override { ++errors; }
    } host;
    const CallRow& row = GetParam();
    Engine e(&host);
    for (const auto& lines : row.loads) {
        std::string code, out;
        for (const char* l : lines) {
            ASSERT_EQ(compile_source_line(l, out), kCompiled) << l;
            if (!out.empty()) code += out + "\n";
        }
        e.load_code(code);
        e.fire_event("go", false, 0, false);
    }
    EXPECT_EQ(e.get_variable(row.var).value_or("(none)"), row.want);
    EXPECT_EQ(host.errors, row.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineCalls,
    ::testing::Values(
        CallRow{"one_line_calling_two_functions",
                {{"event.go", "&i = 0", "while(&i < 3)", "&r = s(a(&i)-b(&i)-&r)", "&i = &i + 1",
                  "while.end", "event.end", "function.a(&x)", "return(a&x)", "function.end",
                  "function.b(&x)", "return(b&x)", "function.end"}},
                "r",
                "a2-b2-a1-b1-a0-b0-"},
        CallRow{"code_loaded_again_with_the_function_elsewhere",
                {{"event.go", "&r = f(1)", "event.end", "function.f(&x)", "return(one&x)",
                  "function.end"},
                 {"event.go", "&r = f(1)", "event.end", "function.g(&x)", "return(g&x)",
                  "function.end", "function.f(&x)", "return(two&x)", "function.end"}},
                "r",
                "two1"},
        CallRow{"code_loaded_again_without_the_function",
                {{"event.go", "&r = f(1)", "event.end", "function.f(&x)", "return(one&x)",
                  "function.end"},
                 {"event.go", "&r = f(2)", "event.end", "function.g(&x)", "return(g&x)",
                  "function.end"}},
                "x",
                "1",
                1},
        CallRow{"an_unknown_name_after_a_known_one",
                {{"event.go", "&i = 0", "while(&i < 2)", "&r = s(f(&i)nosuch(&i))", "&i = &i + 1",
                  "while.end", "event.end", "function.f(&x)", "return(f&x)", "function.end"}},
                "i",
                "2",
                2},
        CallRow{"the_first_of_two_definitions",
                {{"event.go", "&r = s(f(1)f(2))", "event.end", "function.f(&x)", "return(a&x)",
                  "function.end", "function.f(&x)", "return(b&x)", "function.end"}},
                "r",
                "a1a2"}),
    [](const ::testing::TestParamInfo<CallRow>& param) { return std::string(param.param.name); });

TEST(EngineLimits, TooManyHandlersAreNotRegistered) {
    std::string code;
    std::string out;
    for (int i = 0; i < 5001; ++i) {
        compile_source_line("event.e" + std::to_string(i), out);
        code += out + "\n";
    }
    Engine e;
    e.load_code(code);
    EXPECT_TRUE(e.is_registered_event("e4999"));
    EXPECT_FALSE(e.is_registered_event("e5000"));
    ASSERT_EQ(e.load_warnings.size(), 1u);
}

}  // namespace
