/*
 * Fires the start events and then the requested ones, draining the queue after each, and
 * afterwards alternates between pending events and sleeping until the next due time. The result is
 * false when the time limit cuts the run short.
 */
#include "script/headless.h"

#include "script/engine.h"

namespace vyr {

bool run_headless(Engine& e, const HeadlessOptions& opt) {
    // The destructor resets the deadline on every return path, so it does not outlive this run.
    struct ClearDeadline {
        Engine& e;
        ~ClearDeadline() { e.run_deadline_ms = 0; }
    } clear{e};
    HostServices& host = e.host();
    const std::uint64_t deadline = host.tick_ms() + opt.max_ms;
    e.run_deadline_ms = deadline;
    e.fire_event("_initialize", true, 0, false);
    e.fire_event("initialize", true, 0, false);
    e.fire_event("load", true, 0, false);
    for (const std::string& name : opt.events) {
        if (e.stop_run) break;
        // As the host would: at once when idle, queued otherwise.
        e.fire_event(name, false, -1, false);
        while (e.drain_one_pending_event()) {
            if (host.tick_ms() >= deadline) return false;
        }
    }
    for (;;) {
        if (e.stop_run) return host.tick_ms() < deadline;
        if (e.closing) return true;
        if (host.tick_ms() >= deadline) return false;
        if (e.drain_one_pending_event()) continue;
        std::uint64_t due = 0;
        if (!e.next_due(due)) return true;
        // With 500 ms left and the next work due in 800, the run ends here without sleeping.
        if (due > deadline) return false;
        std::uint64_t now = host.tick_ms();
        if (due > now) host.sleep_ms(due - now);
        else host.pump_messages();  // due but not runnable: nothing else will change that
        if (due <= now && !e.drain_one_pending_event()) return true;
    }
}

}  // namespace vyr
