// Compiled lines over arbitrary bytes, run twice: from their plans and as expanded text.
// Everything a script or host can see must come out the same; a difference aborts. Inputs
// that reach the clock, the disk, random numbers or the outside world are skipped: their
// two runs could differ for reasons of their own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script_run.h"

namespace {

class FuzzHost : public fuzzing::ClockHost {
public:
    void on_error(const vyr::ErrorRecord& r) override { seen.append(r.record).append("\n"); }
    void on_event(std::string_view name, int, vyr::EventOutcome o) override {
        seen.append(name).append(" ").append(std::to_string(static_cast<int>(o))).append("\n");
    }
    std::string seen;
};

std::string run(std::string_view text, bool plans) {
    FuzzHost host;
    vyr::Engine e(&host);
    e.line_plans = plans;
    e.random.seed(1);
    fuzzing::run_script(e, text);
    std::string out = host.seen;
    for (int p = 0; p < e.vars.count(); ++p)
        out.append(e.vars.at(p).name).append("=").append(e.vars.whole_text(p)).append("\n");
    out.append(e.last_error).append("\n").append(std::to_string(e.steps_));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view word : {"time", "disk", "random", "vyr", "http", "inet", "udp", "ftp",
                                  "rs232", "robot", "sound", "extern", "system", "reg", "path",
                                  "app", "window", "screen", "browser", "draw", "anim"})
        if (text.find(word) != std::string_view::npos) return 0;
    const std::string with = run(text, true);
    const std::string without = run(text, false);
    if (with != without) {
        std::fprintf(stderr, "with plans:\n%s\n\nas text:\n%s\n", with.c_str(), without.c_str());
        std::abort();
    }
    return 0;
}
