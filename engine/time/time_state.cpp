#include "time/time_state.h"

#include "script/engine.h"

namespace vyr::timing {

void start_engine_time(const Engine& e) { use_clock(e, nullptr); }

EngineTime& engine_time(const Engine& e) {
    // The time family only changes timing state; the engine itself stays const to callers.
    EngineTime& t = const_cast<Engine&>(e).time;
    if (!t.clock) {
        t.clock = &system_clock();
        t.tick_origin = t.clock->counter();
    }
    return t;
}

void use_clock(const Engine& e, Clock* clock) {
    EngineTime& t = const_cast<Engine&>(e).time;
    t.clock = clock ? clock : &system_clock();
    t.tick_origin = t.clock->counter();
    t.chrono_start = 0;
}

}  // namespace vyr::timing
