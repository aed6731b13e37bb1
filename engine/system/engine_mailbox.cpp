#include "system/engine_mailbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "host/qt_host.h"
#include "platform/text.h"
#include "windows/host_window.h"

namespace vyr::system {

namespace {

const auto kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// Messages handled in one go before the toolkit's own events get a turn: a burst of a
// million characters must not freeze the windows for its whole length.
constexpr int kDrainSlice = 4096;

// Mouse positions travel as x in the low and y in the high 16 bits, both signed.
QPoint point_of(std::uint32_t param) {
    return {static_cast<std::int16_t>(param & 0xFFFF), static_cast<std::int16_t>(param >> 16)};
}

Qt::MouseButtons buttons_of(std::uint32_t word) {
    Qt::MouseButtons b;
    if (word & 0x0001) b |= Qt::LeftButton;
    if (word & 0x0002) b |= Qt::RightButton;
    return b;
}

}  // namespace

EngineMailbox::~EngineMailbox() {
    if (host_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void EngineMailbox::attach(gui::QtHost& host) {
    host_ = &host;
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

platform::WindowId EngineMailbox::own_handle() const {
    gui::HostWindow* w = host_ ? host_->windows[0].window : nullptr;
    return w ? static_cast<platform::WindowId>(w->native_id()) : 0;
}

int EngineMailbox::own_window(platform::WindowId w) const {
    if (!host_ || w == 0) return -1;
    for (int i = 0; i < host_->windows.high_mark; ++i) {
        gui::HostWindow* win = host_->windows[i].window;
        if (win && static_cast<platform::WindowId>(win->existing_id()) == w) return i;
    }
    return -1;
}

void EngineMailbox::post(platform::WindowId to, platform::EngineMessage m) {
    m.confirm_to = 0;
    // The end of a burst goes out as soon as the engine is back in its event loop.
    if (platform::post_engine_message(to, m) && !flush_posted_) {
        flush_posted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flush_posted_ = false;
                platform::flush_display();
            },
            Qt::QueuedConnection);
    }
}

void EngineMailbox::send(platform::WindowId to, platform::EngineMessage m) {
    if (own_window(to) >= 0) {
        deliver(to, m);
        return;
    }
    m.confirm_to = own_handle();
    m.serial = ++last_serial_;
    if (m.confirm_to == 0 || !platform::post_engine_message(to, m)) return;
    awaited_ = m.serial;
    confirmed_ = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(kSendWaitMs);
    waiting_ = &loop;
    if (!confirmed_) loop.exec();
    waiting_ = nullptr;
    awaited_ = 0;
}

bool EngineMailbox::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (!host_ || type != "xcb_generic_event_t") return false;
    platform::WindowId to = 0;
    platform::EngineMessage m;
    // Posting to a handle that names no window is an answer for the script, not a fault
    // for the toolkit's error log.
    if (platform::is_post_error(message)) return true;
    switch (platform::read_engine_message(message, to, m)) {
    case platform::Incoming::None: return false;
    case platform::Incoming::Malformed: return own_window(to) >= 0;  // dropped
    case platform::Incoming::Confirmation:
        if (own_window(to) < 0) return false;
        if (awaited_ != 0 && m.serial == awaited_) {
            confirmed_ = true;
            if (waiting_) waiting_->quit();
        }
        return true;
    case platform::Incoming::Message:
        if (own_window(to) < 0) return false;
        arrived_.push_back({to, m});
        if (!drain_posted_) {
            drain_posted_ = true;
            QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
        }
        return true;
    }
    return false;
}

void EngineMailbox::customEvent(QEvent* e) {
    if (e->type() != kDrainEvent) return;
    drain_posted_ = false;
    drain();
}

void EngineMailbox::drain() {
    // A handler that pumps the event loop may drain the rest itself: take one at a time.
    for (int n = 0; n < kDrainSlice && !arrived_.empty(); ++n) {
        const Arrived a = arrived_.front();
        arrived_.pop_front();
        deliver(a.to, a.message);
        if (a.message.confirm_to) platform::confirm_engine_message(a.message.confirm_to, a.message.serial);
    }
    if (!arrived_.empty() && !drain_posted_) {
        drain_posted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
    }
}

void EngineMailbox::deliver(platform::WindowId to, const platform::EngineMessage& m) {
    gui::QtHost& h = *host_;
    if (h.engine.closing) return;
    switch (m.number) {
    case msg::kText:
        if (received.take_text(m.word, m.param)) h.fire("extern:received", 0, false, false);
        return;
    case msg::kNumbers:
        received.take_numbers(m.word, m.param);
        h.fire("extern:received:num", 0, false, false);
        return;
    case msg::kEndTask:
        h.end_task();
        if (waiting_) waiting_->quit();
        return;
    default: break;
    }
    // The rest is addressed to one window, which may have gone since.
    const int index = own_window(to);
    if (index < 0) return;
    if (m.number == msg::kClose) {
        // As the window system's close: only the main window's ends the engine.
        if (index == 0) h.shutdown_engine();
        return;
    }
    deliver_input(index, m);
}

void EngineMailbox::deliver_input(int index, const platform::EngineMessage& m) {
    gui::HostWindow* w = host_->windows[index].window;
    switch (m.number) {
    case msg::kKeyDown: w->key_down(static_cast<int>(m.word)); return;
    case msg::kKeyUp: w->key_up(); return;
    case msg::kChar:
        if (m.word != 0) w->key_press(qt::from_qt(QString(QChar(static_cast<char16_t>(m.word & 0xFFFF)))));
        return;
    case msg::kWheel: {
        const QPoint at = point_of(m.param);
        const int delta = static_cast<std::int16_t>(m.word >> 16);
        QWheelEvent ev(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), buttons_of(m.word), Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &ev);
        return;
    }
    default: break;
    }
    struct Mouse {
        std::uint32_t number;
        QEvent::Type type;
        Qt::MouseButton button;
    };
    static constexpr Mouse kMouse[] = {
        {msg::kMouseMove, QEvent::MouseMove, Qt::NoButton},
        {msg::kLeftDown, QEvent::MouseButtonPress, Qt::LeftButton},
        {msg::kLeftUp, QEvent::MouseButtonRelease, Qt::LeftButton},
        {msg::kLeftDouble, QEvent::MouseButtonDblClick, Qt::LeftButton},
        {msg::kRightDown, QEvent::MouseButtonPress, Qt::RightButton},
        {msg::kRightUp, QEvent::MouseButtonRelease, Qt::RightButton},
        {msg::kRightDouble, QEvent::MouseButtonDblClick, Qt::RightButton},
    };
    for (const Mouse& k : kMouse) {
        if (k.number != m.number) continue;
        const QPoint at = point_of(m.param);
        QMouseEvent ev(k.type, at, w->mapToGlobal(at), k.button, buttons_of(m.word), Qt::NoModifier);
        QCoreApplication::sendEvent(w, &ev);
        return;
    }
    // Any other number means nothing here.
}

}  // namespace vyr::system
