// Codec throughput in memory, per direction and kind of data. Whole-process comparisons with
// gzip are in codec_vs_gzip.sh.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed makes the text the same in every run, so timings and ratios can be compared
// between builds.
Bytes text_data(std::size_t n) {
    static const char* const kWords[] = {"the", "window", "moves", "across", "screen", "while",
                                         "a",   "sound",  "plays", "and",    "timer", "fires",
                                         "event", "handler", "returns", "value", "of", "script"};
    std::mt19937 rng(42);
    std::string s;
    while (s.size() < n) {
        s += kWords[rng() % std::size(kWords)];
        s += rng() % 9 == 0 ? ".\n" : " ";
    }
    // The last word and its separator can overshoot by up to 8 bytes; the cut gives exactly n,
    // perhaps in mid-word.
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

// Keeps the low byte of each 32-bit draw, which leaves a compressor almost no repetition to use.
Bytes random_data(std::size_t n) {
    std::mt19937 rng(43);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

// A kind other than 0 or 1 gives one repeated byte; kind_name must keep the same mapping, or the
// labels name the wrong data.
Bytes input_for(int kind, std::size_t n) {
    switch (kind) {
    case 0: return text_data(n);
    case 1: return random_data(n);
    default: return Bytes(n, 'z');
    }
}

const char* kind_name(int kind) { return kind == 0 ? "text" : kind == 1 ? "random" : "run"; }

void BM_Compress(benchmark::State& state) {
    const Bytes input = input_for(static_cast<int>(state.range(0)), 1 << 20);
    Bytes out;
    for (auto _ : state) {
        vyr::compress_bytes(input, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // The ratio is output size over input size, taken from the last pass: 262,144 bytes from
    // 1,048,576 shows as 0.250000, so lower is better.
    state.SetLabel(std::string(kind_name(static_cast<int>(state.range(0)))) + ", ratio " +
                   std::to_string(static_cast<double>(out.size()) / static_cast<double>(input.size())));
}

void BM_Expand(benchmark::State& state) {
    const Bytes input = input_for(static_cast<int>(state.range(0)), 1 << 20);
    Bytes packed;
    // Packed once ahead of the loop, so only expansion is timed.
    vyr::compress_bytes(input, packed);
    Bytes out;
    for (auto _ : state) {
        vyr::expand_bytes(packed, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the expanded bytes, not the packed ones, so the rate compares directly with that of
    // BM_Compress.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.SetLabel(kind_name(static_cast<int>(state.range(0))));
}

}  // namespace

// Wall-clock rates: large inputs are compressed and expanded on threads of their own, whose
// time the calling thread's CPU time leaves out.
BENCHMARK(BM_Compress)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Expand)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
