#include "time/time_state.h"

#include <mutex>
#include <unordered_map>

namespace vyr::timing {

namespace {

// Keyed by engine. An engine made where an earlier one lived starts its entry afresh
// (start_engine_time runs from the constructor), so no state passes between engines.
struct Registry {
    std::mutex lock;
    std::unordered_map<const Engine*, EngineTime> states;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void start_engine_time(const Engine& e) { use_clock(e, nullptr); }

EngineTime& engine_time(const Engine& e) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto [it, fresh] = r.states.try_emplace(&e);
    if (fresh) {
        it->second.clock = &system_clock();
        it->second.tick_origin = it->second.clock->counter();
    }
    return it->second;  // nodes of the map never move
}

void use_clock(const Engine& e, Clock* clock) {
    EngineTime& t = engine_time(e);
    t.clock = clock ? clock : &system_clock();
    t.tick_origin = t.clock->counter();
    t.chrono_start = 0;
}

}  // namespace vyr::timing
