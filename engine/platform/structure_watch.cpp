#include "platform/structure_watch.h"

#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

// Long enough for a window manager to answer a frame of fifty moves; a later answer wakes
// the engine on its own, as every answer did before.
constexpr int kAnswersWithinMs = 4;

}  // namespace

StructureWatch* StructureWatch::open(const char* name, xcb_window_t root, QObject* parent, Taker take) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(name, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem || it.data->root != root) {
        xcb_disconnect(c);
        return nullptr;
    }
    return new StructureWatch(c, root, parent, std::move(take));
}

StructureWatch::StructureWatch(xcb_connection_t* c, xcb_window_t root, QObject* parent, Taker take)
    : QObject(parent), c_(c), root_(root), take_(std::move(take)) {
    readable_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, [this] { read_all(); });
}

StructureWatch::~StructureWatch() {
    readable_.reset();
    xcb_disconnect(c_);
}

StructureWatch::Hearing StructureWatch::listen(xcb_window_t w) {
    auto it = listening_.find(w);
    if (it == listening_.end()) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
        // Its answer comes after the choice above was made, and only for a window there.
        Asking asked;
        asked.sequence = xcb_get_window_attributes(c_, w).sequence;
        xcb_flush(c_);
        listening_.insert(w, asked);
        return Hearing::Asked;
    }
    if (it->state != Hearing::Asked) return it->state;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(c_, it->sequence, &reply, &error)) return Hearing::Asked;
    it->state = reply ? Hearing::Yes : Hearing::No;
    std::free(reply);
    std::free(error);
    return it->state;
}

void StructureWatch::forget(xcb_window_t w) {
    const auto it = listening_.find(w);
    if (it == listening_.end()) return;
    if (it->state == Hearing::Asked) xcb_discard_reply(c_, it->sequence);
    listening_.erase(it);
}

void StructureWatch::hold() {
    if (holding_) return;
    holding_ = true;
    readable_->setEnabled(false);
    QTimer::singleShot(kAnswersWithinMs, this, [this] {
        holding_ = false;
        read_all();
        readable_->setEnabled(!xcb_connection_has_error(c_));
    });
}

void StructureWatch::hand_on(const xcb_generic_event_t& e) {
    char event[32];  // what goes on the wire; the library's copy has a field more at its end
    std::memcpy(event, &e, sizeof event);
    event[0] = static_cast<char>(e.response_type & ~x11::kSentEvent);
    // Every structure event names the window it was reported on right after its sequence
    // number. With no mask the server gives the event to the program that made the window.
    xcb_window_t to = 0;
    std::memcpy(&to, event + 4, sizeof to);
    xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, event);
}

bool StructureWatch::root_place(xcb_window_t w, int& x, int& y) {
    auto* r = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
    if (!r) return false;
    x = r->dst_x;
    y = r->dst_y;
    std::free(r);
    return true;
}

void StructureWatch::read_all() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        // Errors are of windows gone before a request about them arrived.
        if (e->response_type != 0 && !take_(*e)) hand_on(*e);
        std::free(e);
    }
    xcb_flush(c_);
    if (xcb_connection_has_error(c_)) readable_->setEnabled(false);
}

}  // namespace vyr::platform
