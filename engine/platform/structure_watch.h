#pragma once
// A display connection of the engine's own that hears the structure changes of chosen
// windows (new places and sizes, maps, unmaps, new parents) in place of the toolkit's.
//
// Under a window manager every move of a window is answered by a message of its own,
// written to the display on its own: fifty windows gliding would wake the toolkit's reader
// thread and then the event loop fifty times a frame. Here the answers to a frame's moves
// are read together, a little after the frame went out; whatever the engine does not take
// is handed on to the toolkit, through the server, as it came.
#include <xcb/xcb.h>

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace vyr::platform {

class StructureWatch final : public QObject {
public:
    // Takes an event heard for one of the windows; false hands it on to the toolkit.
    using Taker = std::function<bool(const xcb_generic_event_t&)>;

    // A connection to the display `name` (the toolkit's), whose root must be `root`; nullptr
    // when none can be made. It lives as long as the application object it is given to.
    static StructureWatch* open(const char* name, xcb_window_t root, QObject* parent, Taker take);
    ~StructureWatch() override;

    enum class Hearing { Asked, Yes, No };
    // Starts hearing `w`: the first call asks the server, later ones look whether it has
    // answered, without waiting. Yes once the changes of `w` come here; No when `w` is not
    // a window of this display.
    Hearing listen(xcb_window_t w);
    // Forgets `w`, destroyed.
    void forget(xcb_window_t w);

    // Moves went out: their answers are read together shortly, not one by one as they come.
    void hold();
    // Hands an event on to the program that made its window (the toolkit), marked as sent.
    void hand_on(const xcb_generic_event_t& e);
    // Where the inside of `w` is on the screen, asked of the server (waits for the answer).
    bool root_place(xcb_window_t w, int& x, int& y);

private:
    StructureWatch(xcb_connection_t* c, xcb_window_t root, QObject* parent, Taker take);
    void read_all();

    xcb_connection_t* c_;
    xcb_window_t root_;
    Taker take_;
    std::unique_ptr<QSocketNotifier> readable_;
    bool holding_ = false;
    struct Asking {
        unsigned sequence = 0;
        Hearing state = Hearing::Asked;
    };
    QHash<xcb_window_t, Asking> listening_;
};

}  // namespace vyr::platform
