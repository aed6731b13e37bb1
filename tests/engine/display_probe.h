#pragma once
// The X server asked on a connection of the test's own: what the engine's answers are
// checked against (the screen's size, the pointer, the work area), and windows of "another
// program" (a plain window, a docked bar) made on that connection.
#include <xcb/xcb.h>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <ostream>

// Failures show positions and sizes as numbers.
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << " x " << s.height();
}
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ") " << r.width() << " x " << r.height();
}

namespace vyr::test {

class DisplayProbe {
  public:
    DisplayProbe();
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    bool ok() const;
    QSize root_size();
    // The pointer's position; `buttons` gets the held buttons' mask.
    QPoint pointer(std::uint16_t* buttons = nullptr);
    bool window_manager_running();
    // _NET_WORKAREA of the current desktop, when a window manager published one.
    std::optional<QRect> work_area();
    // Where the window's inside is on the screen, and its size, as the server has it.
    std::optional<QRect> placed(xcb_window_t w);
    // Moves or resizes any window from this connection, as another program would.
    void move(xcb_window_t w, QPoint to);
    void resize(xcb_window_t w, QSize to);
    // Whether the window and all its ancestors are mapped.
    bool viewable(xcb_window_t w);

    // A plain mapped window filling `r`.
    xcb_window_t make_window(const QRect& r);
    // A dock window along one edge that reserves `thickness` pixels there.
    enum class Edge { Left, Right, Top, Bottom };
    xcb_window_t make_dock(Edge edge, int thickness);
    void destroy(xcb_window_t w);

  private:
    xcb_atom_t atom(const char* name);
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace vyr::test
