// str:replace, str:pos and str:posex on 1 MB and 10 MB texts through the dispatcher.
// Each must stay linear in the text: the 10 MB figure should be about ten times the
// 1 MB one, also on the texts that make naive searching quadratic.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/engine.h"

namespace {

constexpr std::size_t kMB = 1 << 20;

// Prose with quotes and brackets of every kind, cut to size.
std::string prose(std::size_t size) {
    static const std::string chunk =
        "Lorem (ipsum) \"dolor\" sit, amet. {Consectetur} [adipiscing] <elit> 'sed' do. ";
    std::string t;
    t.reserve(size + chunk.size());
    while (t.size() < size) t += chunk;
    t.resize(size);
    return t;
}

// "aaa...a": every position begins a long partial match of "a...ab".
std::string same_bytes(std::size_t size) { return std::string(size, 'a'); }
std::string near_miss() { return std::string(4096, 'a') + "b"; }

void set_statement(vyr::Engine& e, const char* member, std::vector<std::string> args) {
    for (auto& h : e.header) h.clear();
    for (auto& a : e.args) a.clear();
    e.header[0] = "str";
    e.header[1] = member;
    for (std::size_t k = 0; k < args.size(); ++k) e.args[k] = std::move(args[k]);
}

void run(benchmark::State& state, vyr::Engine& e, std::size_t bytes) {
    for (auto _ : state) {
        vyr::ResultText r = e.dispatch_statement();
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

std::size_t size_of(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0)) * kMB;
}

// Every "amet" in any case, through the locale folding.
void BM_ReplaceFolded(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "replace", {prose(size_of(state)), "AMET", "xyz"});
    run(state, e, size_of(state));
}

void BM_ReplaceExact(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "replace", {prose(size_of(state)), "amet", "xyz", "1"});
    run(state, e, size_of(state));
}

void BM_ReplaceNearMiss(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "replace", {same_bytes(size_of(state)), near_miss(), "x", "1"});
    run(state, e, size_of(state));
}

// A pattern that is not there: the whole text is read.
void BM_PosFolded(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "pos", {prose(size_of(state)), "NOWHERE"});
    run(state, e, size_of(state));
}

void BM_PosExact(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "pos", {prose(size_of(state)), "nowhere", "1"});
    run(state, e, size_of(state));
}

void BM_PosNearMiss(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "pos", {same_bytes(size_of(state)), near_miss(), "1"});
    run(state, e, size_of(state));
}

// Every kind of structure skipped; the pattern only stands at the end.
void BM_PosexAllSkips(benchmark::State& state) {
    vyr::Engine e;
    std::string t = prose(size_of(state) - 8);
    t += " needle";
    set_statement(e, "posex", {t, "needle", "0", "0", "1", "1", "1", "1", "1", "1"});
    run(state, e, size_of(state));
}

void BM_PosexNoSkips(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "posex", {prose(size_of(state)), "nowhere", "1"});
    run(state, e, size_of(state));
}

// One bracket opened at every byte and closed at the end.
void BM_PosexDeepNesting(benchmark::State& state) {
    vyr::Engine e;
    const std::size_t half = size_of(state) / 2;
    std::string t = std::string(half, '(') + std::string(half, ')');
    set_statement(e, "posex", {t, "x", "1", "0", "0", "0", "1"});
    run(state, e, size_of(state));
}

void BM_PosexNearMiss(benchmark::State& state) {
    vyr::Engine e;
    set_statement(e, "posex", {same_bytes(size_of(state)), near_miss(), "1", "0", "1", "1", "1"});
    run(state, e, size_of(state));
}

#define TEXT_SIZES ->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReplaceFolded) TEXT_SIZES;
BENCHMARK(BM_ReplaceExact) TEXT_SIZES;
BENCHMARK(BM_ReplaceNearMiss) TEXT_SIZES;
BENCHMARK(BM_PosFolded) TEXT_SIZES;
BENCHMARK(BM_PosExact) TEXT_SIZES;
BENCHMARK(BM_PosNearMiss) TEXT_SIZES;
BENCHMARK(BM_PosexAllSkips) TEXT_SIZES;
BENCHMARK(BM_PosexNoSkips) TEXT_SIZES;
BENCHMARK(BM_PosexDeepNesting) TEXT_SIZES;
BENCHMARK(BM_PosexNearMiss) TEXT_SIZES;

}  // namespace

BENCHMARK_MAIN();
