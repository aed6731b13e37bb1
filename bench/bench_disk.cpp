// disk:file:load:array of a 100,000-line file through the dispatcher, at 1 MB (10-byte
// lines) and 10 MB (100-byte lines): the time per byte should stay the same. The other
// variants load into an array that already holds the lines (elements reused) and append
// behind them (the array grows).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "script/engine.h"

namespace {

constexpr int kLines = 100'000;

// A temporary file of kLines lines, each `line_bytes` long with its line feed.
class LineFile {
public:
    explicit LineFile(std::size_t line_bytes) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vyr-bench-disk-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) ::close(fd);
        path_ = pattern;
        std::string line(line_bytes - 1, 'x');
        line += '\n';
        std::ofstream out(path_, std::ios::binary);
        for (int i = 0; i < kLines; ++i) {
            line[0] = static_cast<char>('a' + i % 26);
            out << line;
        }
        bytes_ = line_bytes * kLines;
    }
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::size_t bytes() const { return bytes_; }

private:
    std::string path_;
    std::size_t bytes_ = 0;
};

vyr::ResultText load_array(vyr::Engine& e, const std::string& path, const char* array,
                           bool append) {
    for (auto& h : e.header) h.clear();
    for (auto& a : e.args) a.clear();
    e.header[0] = "disk";
    e.header[1] = "file";
    e.header[2] = "load";
    e.header[3] = "array";
    if (append) e.header[4] = "append";
    e.args[0] = path;
    e.args[1] = array;
    e.args[2] = "\n";
    return e.dispatch_statement();
}

enum Mode : int { Fresh, Reused, Append };

void BM_LoadArray(benchmark::State& state) {
    const auto line_bytes = static_cast<std::size_t>(state.range(0));
    const auto mode = static_cast<Mode>(state.range(1));
    const LineFile file(line_bytes);
    std::int64_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<vyr::Engine>();
        if (mode != Fresh) load_array(*e, file.path(), "lines", false);
        state.ResumeTiming();
        load_array(*e, file.path(), "lines", mode == Append);
        state.PauseTiming();
        elements = e->vars.at(e->vars.find("lines")).highest + 1;
        e.reset();  // freeing the array is not part of the load
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes()));
    state.counters["elements"] = static_cast<double>(elements);
    state.SetLabel(std::to_string(file.bytes() / 1'000'000) + " MB, " +
                   (mode == Fresh ? "new array" : mode == Reused ? "reused array" : "append"));
}

}  // namespace

BENCHMARK(BM_LoadArray)
    ->ArgsProduct({{10, 100}, {Fresh, Reused, Append}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
