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
