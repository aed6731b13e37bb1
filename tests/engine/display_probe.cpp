/*
 * Asks the X server directly over a private XCB connection, so the answers do not pass through the
 * toolkit under test. Queries send a request and block for its reply; a missing reply becomes a
 * fallback value or an empty optional. Changes are sent and flushed without waiting for a result,
 * so a caller has to poll for the effect. Everything hangs on the connection and root window
 * obtained at construction, so check ok() before any other call.
 */
#include "display_probe.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace vyr::test {

namespace {

// Owns one reply, which XCB allocates with malloc and leaves to the caller to free. A null reply
// is fine, as free ignores it. Don't copy a Freed: both copies would free the same pointer.
template <class T> struct Freed {
    T* p;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

} // namespace

// A null display name means DISPLAY is used. xcb_connect returns an object even when connecting
// fails, so the error state decides whether the setup data may be read; on failure root_ stays 0.
DisplayProbe::DisplayProbe() : c_(xcb_connect(nullptr, nullptr)) {
    if (ok()) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

DisplayProbe::~DisplayProbe() {
    // A connection in error still has to be released this way.
    if (c_) xcb_disconnect(c_);
}

bool DisplayProbe::ok() const {
    return c_ && !xcb_connection_has_error(c_);
}

// The 0 is only_if_exists: an unknown name gets created, so XCB_ATOM_NONE comes back only when the
// request itself fails.
xcb_atom_t DisplayProbe::atom(const char* name) {
    Freed<xcb_intern_atom_reply_t> r{xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

QSize DisplayProbe::root_size() {
    Freed<xcb_get_geometry_reply_t> g{
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root_), nullptr)};
    return g ? QSize(g->width, g->height) : QSize();
}

QPoint DisplayProbe::pointer(std::uint16_t* buttons) {
    Freed<xcb_query_pointer_reply_t> p{
        xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr)};
    // The mask holds modifier keys as well as buttons, so test single button bits. Without a reply
    // it is set to 0.
    if (buttons) *buttons = p ? p->mask : 0;
    return p ? QPoint(p->root_x, p->root_y) : QPoint(-1, -1);
}

bool DisplayProbe::window_manager_running() {
    Freed<xcb_get_property_reply_t> r{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr)};
    // An absent property still yields a reply, with format 0 and no data, hence the check for one
    // 32-bit value.
    return r && r->format == 32 && xcb_get_property_value_length(r.p) == 4;
}

std::optional<QRect> DisplayProbe::placed(xcb_window_t w) {
    Freed<xcb_get_geometry_reply_t> g{xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr)};
    // Geometry gives a position relative to the parent, which may be a window manager's frame.
    // Translating the window's own (0, 0) to the root gives the screen position.
    Freed<xcb_translate_coordinates_reply_t> t{xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr)};
    if (!g || !t) return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

void DisplayProbe::move(xcb_window_t w, QPoint to) {
    // Negative coordinates survive the cast: the server reads the low 16 bits as signed.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(to.x()), static_cast<std::uint32_t>(to.y())};
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    // XCB only queues requests; without the flush this one could sit in the buffer until a later
    // call.
    xcb_flush(c_);
}

void DisplayProbe::resize(xcb_window_t w, QSize to) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(to.width()), static_cast<std::uint32_t>(to.height())};
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c_);
}

bool DisplayProbe::viewable(xcb_window_t w) {
    Freed<xcb_get_window_attributes_reply_t> a{
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr)};
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<QRect> DisplayProbe::work_area() {
    // Stays 0, the first desktop, when none is published.
    std::uint32_t desktop = 0;
    Freed<xcb_get_property_reply_t> cur{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr)};
    if (cur && xcb_get_property_value_length(cur.p) == 4)
        desktop = *static_cast<const std::uint32_t*>(xcb_get_property_value(cur.p));
    Freed<xcb_get_property_reply_t> r{xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4096),
        nullptr)};
    if (!r || r->format != 32) return std::nullopt;
    // Four 32-bit values per desktop make 16 bytes: a 32-byte reply covers 2 desktops, and desktop
    // 1 starts at value 4.
    const auto n = static_cast<std::uint32_t>(xcb_get_property_value_length(r.p)) / 16;
    if (desktop >= n) return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.p)) + 4 * desktop;
    return QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3]));
}

xcb_window_t DisplayProbe::make_window(const QRect& r) {
    const xcb_window_t w = xcb_generate_id(c_);
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const std::uint32_t values[] = {s->white_pixel};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(r.x()),
                      static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
}

xcb_window_t DisplayProbe::make_dock(Edge edge, int thickness) {
    const QSize screen = root_size();
    const int t = thickness;
    QRect r;
    // left, right, top, bottom, then the start and end of each along its edge.
    std::array<std::uint32_t, 12> strut{};
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    switch (edge) {
    case Edge::Left:
        r = QRect(0, 0, t, screen.height());
        strut[0] = u(t), strut[4] = 0, strut[5] = u(screen.height() - 1);
        break;
    case Edge::Right:
        // On a 1280 x 1024 screen with thickness 40 this gives x = 1240, strut[1] = 40 and a range
        // of 0 to 1023, the end being inclusive.
        r = QRect(screen.width() - t, 0, t, screen.height());
        strut[1] = u(t), strut[6] = 0, strut[7] = u(screen.height() - 1);
        break;
    case Edge::Top:
        r = QRect(0, 0, screen.width(), t);
        strut[2] = u(t), strut[8] = 0, strut[9] = u(screen.width() - 1);
        break;
    case Edge::Bottom:
        r = QRect(0, screen.height() - t, screen.width(), t);
        strut[3] = u(t), strut[10] = 0, strut[11] = u(screen.width() - 1);
        break;
    }
    const xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(r.x()),
                      static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                      static_cast<std::uint16_t>(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Type and struts are set before mapping, so a window manager finds them when it first handles
    // the window.
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut.data());
    // The older property takes just the four widths, which are the first entries of the same
    // array.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32,
                        4, strut.data());
    xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
}

void DisplayProbe::destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    xcb_flush(c_);
}

} // namespace vyr::test
