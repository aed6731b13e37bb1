#pragma once
// What the script fuzz targets share: a host whose clock runs without sleeping, and one
// headless run of a code table under the engine's bounds, reached sooner.
#include <cstdint>
#include <string_view>

#include "script/engine.h"
#include "script/headless.h"

namespace fuzzing {

class ClockHost : public vyr::HostServices {
public:
    std::uint64_t tick_ms() override { return now_ += 7; }  // time passes without sleeping
    void sleep_ms(std::uint64_t ms) override { now_ += ms; }

private:
    std::uint64_t now_ = 0;
};

// Loads `code` and fires its "go" and "error" events.
inline void run_script(vyr::Engine& e, std::string_view code) {
    e.line_work_limit = 1 << 16;
    e.scan_budget_per_line = 1 << 20;
    e.call_depth_limit = 400;
    e.load_code(code);
    vyr::HeadlessOptions opt;
    // A runaway loop still meets the clock check (every 1,024 statements) and is stopped; a
    // longer run only repeats the same statements, at a fraction of the inputs per second.
    opt.max_ms = 10;
    opt.events = {"go", "error"};
    vyr::run_headless(e, opt);
}

}  // namespace fuzzing
