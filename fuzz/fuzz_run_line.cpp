// Compiled lines over arbitrary bytes, run through the whole statement machinery: the
// input is split at line feeds into a code table and every event and function it
// registers is fired or called, plus the raw input as one line evaluated and dispatched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzzing::ClockHost host;
    vyr::Engine e(&host);
    fuzzing::run_script(e, text);
    std::string line(text.substr(0, text.find('\n')));
    e.cur_line = -1;
    e.evaluate_line(line, true);
    return 0;
}
