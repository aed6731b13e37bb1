#pragma once
// Running a script without a window system: the start-up events, then the queue until
// nothing registered is due. Used by `vyrc run` and by the script tests.
#include <cstdint>
#include <string>
#include <vector>

namespace vyr {

class Engine;

struct HeadlessOptions {
    std::vector<std::string> events;  // fired after start-up, in order
    std::uint64_t max_ms = 5000;
};

// Returns false when the time limit ended the run.
bool run_headless(Engine& e, const HeadlessOptions& opt);

}  // namespace vyr
