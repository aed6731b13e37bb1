// Compiled lines over arbitrary bytes, run through the whole statement machinery: the
// input is split at line feeds into a code table and every event and function it
// registers is fired or called, plus the raw input as one line evaluated and dispatched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/engine.h"
#include "script/headless.h"

namespace {

class FuzzHost : public vyr::HostServices {
public:
    std::uint64_t tick_ms() override { return now_ += 7; }  // time passes without sleeping
    void sleep_ms(std::uint64_t ms) override { now_ += ms; }

private:
    std::uint64_t now_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzHost host;
    vyr::Engine e(&host);
    // The same bounds, reached sooner.
    e.line_work_limit = 1 << 16;
    e.scan_budget_per_line = 1 << 20;
    e.call_depth_limit = 400;
    e.load_code(text);
    vyr::HeadlessOptions opt;
    // A runaway loop still meets the clock check (every 1,024 statements) and is stopped; a
    // longer run only repeats the same statements, at a fraction of the inputs per second.
    opt.max_ms = 10;
    opt.events = {"go", "error"};
    vyr::run_headless(e, opt);
    std::string line(text.substr(0, text.find('\n')));
    e.cur_line = -1;
    e.evaluate_line(line, true);
    return 0;
}
