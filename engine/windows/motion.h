#pragma once
// Windows that move by themselves: one motion tick, the motion timers, and the "anim" family.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace vyr::gui {

class QtHost;
class HostWindow;

// One 20 ms step of window `index`'s motion: moves PosX/PosY, slows down, keeps the window
// in its area, bounces off the edges and fires the motion events.
void motion_tick(QtHost& host, int index);

// A heading brought into 0 to 359.
int normal_heading(std::int64_t heading);

class MotionFrames;

// A window's motion timer: a tick every 20 ms while it runs; start() while it runs starts
// the count again, as with any timer.
class MotionClock {
public:
    MotionClock(MotionFrames& frames, HostWindow& window) : frames_(frames), window_(window) {}
    void start();
    void stop() { active_ = false; }
    bool isActive() const { return active_; }

private:
    friend class MotionFrames;
    MotionFrames& frames_;
    HostWindow& window_;
    bool active_ = false;
    bool listed_ = false;     // among the frames' moving windows
    std::int64_t due_ = 0;    // when this window's own timer would fire, on the frames' clock
    std::uint64_t order_ = 0; // which of two windows due at once started first
};

// The ticks of all moving windows come in frames of one timer: a frame ticks every window
// whose own 20 ms timer would fire within half a frame, in the order those timers would
// have fired, and the idle step after it places them all at once, in one flush to the
// display. Fifty windows with timers of their own woke the engine fifty times a frame.
class MotionFrames {
public:
    static constexpr int kIntervalMs = 20;
    explicit MotionFrames(QtHost& host);

private:
    friend class MotionClock;
    void start(MotionClock& clock);
    void frame();

    QtHost& host_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::int64_t next_frame_ = 0;
    std::uint64_t starts_ = 0;
    std::vector<QPointer<HostWindow>> moving_;
};

}  // namespace vyr::gui
