#pragma once
// The time state of one engine: the clock it reads, the tick origin and the stopwatch
// start.
#include <cstdint>

#include "time/clock.h"

namespace vyr {
class Engine;
}

namespace vyr::timing {

struct EngineTime {
    Clock* clock = nullptr;
    std::int64_t tick_origin = 0;    // counter value at engine start or the last reset
    std::uint64_t chrono_start = 0;  // uptime milliseconds at the last stopwatch start
};

// Called when an engine is made: the system clock, the tick origin taken now, the
// stopwatch at 0.
void start_engine_time(const Engine& e);

EngineTime& engine_time(const Engine& e);

// Makes the engine read clock (nullptr: the system clock) and takes the tick origin
// from it, as at engine start.
void use_clock(const Engine& e, Clock* clock);

}  // namespace vyr::timing
