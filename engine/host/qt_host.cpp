/*
 * Runs the Qt side of one engine: events go into the script engine through fire(), and on_event
 * reports back whether a handler took them. When one did, a single-shot timer brings on idle_pass,
 * which moves windows, lets one queued event run and sets the timer for the next due one. Closing
 * goes through close_everything, which marks the engine as closing, empties the window table and
 * asks the event loop to end. The handlers run inside these calls and may close windows or the
 * engine, so state is checked again after such calls.
 */
#include "host/qt_host.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <utility>

#include "media/sound_channels.h"
#include "platform/desktop_windows.h"
#include "platform/own_windows.h"
#include "platform/semaphores.h"
#include "platform/text.h"
#include "system/engine_mailbox.h"
#include "system/mouse_state.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

constexpr int kBusyRetryMs = 50;

}  // namespace

QtHost::QtHost(std::vector<std::string> args) : engine(this), motion(*this), command_line(std::move(args)) {
    if (const char* path = std::getenv("VYR_TRACE"); path && *path) trace_ = std::fopen(path, "a");
    platform::watch_own_windows();
    idle_timer_.setSingleShot(true);
    connect(&idle_timer_, &QTimer::timeout, this, [this] { idle_pass(); });
    install_gui_families(*this);
    // Other engines may post to this one before its script ever names them.
    engine.subsystems.get<system::EngineMailbox>().attach(*this);
}

QtHost::~QtHost() {
    if (trace_) std::fclose(trace_);
}

void QtHost::trace(const std::string& line) {
    if (!trace_) return;
    std::fputs(line.c_str(), trace_);
    std::fputc('\n', trace_);
    std::fflush(trace_);
}

std::string QtHost::window_group(int window) {
    if (window < 0 || window >= WindowTable::kSize) return {};
    const auto& g = windows[window].group;
    return g ? *g : std::string();
}

void QtHost::show_message(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c == '#') c = '\n';
    trace("message " + std::string(text));
    for (auto& s : windows.entries) s.drag_state = 0;
    QWidget* owner = windows[0].window;
    QMessageBox box(QMessageBox::Information, qt::to_qt(app_title), qt::to_qt(shown),
                    QMessageBox::Ok, owner);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // Tests and unattended runs: close the box by itself after a while.
    if (const char* ms = std::getenv("VYR_MESSAGE_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}

void QtHost::pump_messages() { QCoreApplication::processEvents(); }

void QtHost::request_terminate() {
    // The zero timer makes the exit call from the event loop, so close_everything can return to
    // its caller first. It also serves a request made before the loop starts, when a direct exit()
    // would have no effect.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void QtHost::on_error(const ErrorRecord& r) {
    if (!trace_) return;
    trace("error " + std::string(r.place) + " line " + std::to_string(r.line) + ": " +
          std::string(r.message) + " [" + std::string(r.statement) + "]");
}

void QtHost::on_event(std::string_view name, int window, EventOutcome outcome) {
    // Set before the trace test, because fire() reads handled_ whether or not a trace is open.
    if (outcome == EventOutcome::Run || outcome == EventOutcome::Queued) handled_ = true;
    if (outcome == EventOutcome::Queued) schedule_idle();
    if (!trace_) return;
    static constexpr const char* kWords[] = {"run", "queued", "dropped", "none"};
    trace("event " + std::string(name) + " " + std::to_string(window) + " " +
          kWords[static_cast<int>(outcome)]);
}

int QtHost::named_window(std::string_view word) {
    const int i = windows.resolve(word);
    if (windows.occupied(i)) return i;
    engine.report_script_error("The window index is invalid.");
    return -1;
}

int QtHost::fire(std::string_view name, int window, bool suffix, bool sync) {
    // A fire from inside a running handler must not hide that the outer event was heard.
    const bool outer = std::exchange(handled_, false);
    int r = engine.fire_event(name, sync, window, suffix);
    const bool heard = handled_;
    // If the outer event has already set the flag and an inner one goes unheard, this gives true
    // || false, so the outer fire() still schedules its idle pass.
    handled_ = outer || heard;
    // An event no handler hears changes nothing the idle step looks at: a window that
    // glides fires two of those each time the display tells it it has moved.
    if (heard) schedule_idle();
    return r;
}

void QtHost::schedule_idle() {
    // A pass already due is left alone, while a longer wait, such as the 50 ms retry, is cut to
    // zero.
    if (!idle_timer_.isActive() || idle_timer_.remainingTime() > 0) idle_timer_.start(0);
}

// Runs only when there is something to do: placing windows that follow their logical
// position, one queued event, and waking up again for the next scheduled one.
void QtHost::idle_pass() {
    for (int i = 0; i < windows.high_mark; ++i) {
        WindowSlot& s = windows[i];
        if (!s.window || !s.follows_pos) continue;
        if (i == windows.just_created) {
            windows.just_created = -1;
            continue;
        }
        // Logical positions are in hundredths of a pixel: 32050 gives 320. The fraction is dropped
        // toward zero, so -150 gives -1.
        int x = static_cast<int>(s.pos_x) / 100, y = static_cast<int>(s.pos_y) / 100;
        if (s.window->placed_at() != QPoint(x, y)) s.window->move_to(x, y);
    }
    platform::flush_display();
    // A statement in a nested loop (a dialog, a message box) holds the queue until it
    // returns: look again now and then rather than spinning.
    if (engine.cur_line != -1) {
        idle_timer_.start(kBusyRetryMs);
        return;
    }
    engine.drain_one_pending_event();
    if (engine.closing) return;
    if (booster) {
        idle_timer_.start(0);
        return;
    }
    std::uint64_t due = 0;
    if (engine.next_due(due)) {
        std::uint64_t now = engine.host().tick_ms();
        // With due at 1500 and now at 1200 the timer waits 300 ms; a time already past gives 0,
        // which also keeps the unsigned subtraction from wrapping. The cap of 1 << 30 ms, about 12
        // days, keeps the value within int, and waking at the cap merely runs another pass that
        // computes the rest.
        idle_timer_.start(due > now ? static_cast<int>(std::min<std::uint64_t>(due - now, 1 << 30)) : 0);
    }
}

void QtHost::shutdown_engine() {
    if (engine.closing) return;
    // Cleared first, so that only a cancel made during the two events below keeps the engine open.
    engine.cancel_close = false;
    engine.fire_event("unload", true, 0, true);
    engine.fire_event("terminate", true, 0, true);
    if (engine.cancel_close) return;
    close_everything();
}

void QtHost::end_task() {
    if (engine.closing) return;
    close_everything();
}

void QtHost::close_everything() {
    // Both flags are set before any window goes: a nested shutdown_engine or end_task then returns
    // at once, and run_engine skips its own closing events after the loop.
    shutdown_done = true;
    engine.closing = true;
    if (auto* m = engine.subsystems.find<system::MouseState>()) m->end();
    stop_all_sound(engine);
    QGuiApplication::restoreOverrideCursor();
    for (int i = 1; i < WindowTable::kSize; ++i) unload_window(i);
    unload_window(0);
    for (auto& m : draw.memory) m.reset();
    request_terminate();
}

void QtHost::create_main_window() {
    engine.subsystems.get<system::EngineMailbox>().received = {};
    WindowSlot& main = windows[0];
    main.window = new HostWindow(*this, 0);
    main.movable = true;
    main.move_axis = 0;
    main.escape_closes = main.rightclick_closes = true;
    main.can_go_out = false;
    main.group.reset();
    main.parent = -1;
    main.pos_x = static_cast<float>(main.window->x()) * 100;
    main.pos_y = static_cast<float>(main.window->y()) * 100;
}

int QtHost::create_window(int parent, bool visible) {
    int n = -1;
    for (int i = 1; i < WindowTable::kSize; ++i)
        if (!windows[i].window) {
            n = i;
            break;
        }
    if (n < 0) return -1;
    windows.just_created = n;
    if (windows.high_mark <= n) windows.high_mark = n + 1;
    WindowSlot& s = windows[n];
    s.window = new HostWindow(*this, n);
    s.parent = -1;
    if (parent >= 0 && windows.occupied(parent)) {
        s.window->setParent(windows[parent].window);
        // Makes the window an embedded child instead of a top-level one. Changing parent or flags
        // hides a widget, so show() has to come after this.
        s.window->setWindowFlags(Qt::Widget);
        s.parent = parent;
    }
    if (visible) s.window->show();
    return n;
}

void QtHost::unload_window(int i) {
    if (!windows.occupied(i)) return;
    WindowSlot& s = windows[i];
    // Kept for comparison after the event: its handler may close this window, and create_window
    // may then give the same slot to another.
    HostWindow* w = s.window;
    if (i > 0) engine.fire_event("unload", true, i, true);
    if (!windows.occupied(i) || s.window != w) return;  // the handler closed it already
    w->hide();
    s.background.reset();
    s.group.reset();
    s.window = nullptr;
    w->close_from_engine();
    // Deletion waits for the event loop, since this can be reached from one of the window's own
    // event handlers.
    w->deleteLater();
}

}  // namespace vyr::gui
