// Hot paths of the language core: expressions, one statement end to end, variable lookup.
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiler.h"
#include "script/engine.h"
#include "script/expr.h"

namespace {

void BM_EvalIntPlain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vyr::eval_int("123456", 0));
}
BENCHMARK(BM_EvalIntPlain);

void BM_EvalIntExpression(benchmark::State& state) {
    // The literal is split after \x8F because a hex escape takes in every hex digit that follows,
    // and the 7 would become part of it.
    std::string text = "12+34*5-\x8F" "7/2\x90*3";
    for (auto _ : state) benchmark::DoNotOptimize(vyr::eval_int(text, 0));
}
BENCHMARK(BM_EvalIntExpression);

// Compiles a single line and returns it without a line feed; callers add one before load_code.
std::string compiled(const char* source) {
    std::string out;
    vyr::compile_source_line(source, out);
    return out;
}

// One assignment line as run_event runs it: expand, split, dispatch, store.
void BM_EvaluateAssignment(benchmark::State& state) {
    vyr::Engine e;
    e.load_code(compiled("&x = &x + 1") + "\n");
    e.set_variable("x", "0");
    const std::string line = e.code()[0].text;
    for (auto _ : state) {
        // The work buffer is refilled from the saved line, so each round starts from the same
        // compiled text whatever the evaluation left there.
        e.work.assign(line);
        auto v = e.evaluate_line(e.work, true);
        // Storing the result makes the next round read a new value of x, so the store is part of
        // the measured cost.
        e.set_variable("x", *v);
    }
}
BENCHMARK(BM_EvaluateAssignment);

// Neither variable changes, so each round compares the same 5 and 7.
void BM_EvaluateCondition(benchmark::State& state) {
    vyr::Engine e;
    e.load_code(compiled("if(&a < &b)") + "\n");
    e.set_variable("a", "5");
    e.set_variable("b", "7");
    const std::string line = e.code()[0].text;
    for (auto _ : state) {
        e.work.assign(line);
        benchmark::DoNotOptimize(e.evaluate_line(e.work, false));
    }
}
BENCHMARK(BM_EvaluateCondition);

void BM_LookupIn100kVariables(benchmark::State& state) {
    vyr::Engine e;
    // The table is filled before the timed loop, so only lookups are measured.
    for (int i = 0; i < 100000; ++i) e.set_variable("v" + std::to_string(i), "x");
    int i = 0;
    std::string names[4] = {"v0", "v50000", "v99999", "v12345"};
    // The mask cycles through indexes 0, 1, 2, 3 and back to 0; it relies on names having four
    // entries.
    for (auto _ : state) benchmark::DoNotOptimize(e.get_variable(names[i++ & 3]));
}
BENCHMARK(BM_LookupIn100kVariables);

void BM_RunLoopEvent(benchmark::State& state) {
    vyr::Engine e;
    std::string code;
    for (const char* s : {"event.go", "for(&i, 0, 1000)", "&x = &x + 1", "for.next", "event.end"})
        code += compiled(s) + "\n";
    e.load_code(code);
    for (auto _ : state) e.fire_event("go", true, 0, false);
    // One item is one pass of the script's loop, not one event. The 1000 must match the bound in
    // the for line above.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RunLoopEvent);

}  // namespace

BENCHMARK_MAIN();
