#include "platform/dock_bar.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/x11_connection.h"

namespace vyr::platform {

void set_dock_type(WindowId w, bool dock) {
    xcb_connection_t* c = x11::connection();
    if (!c || w == 0) return;
    const xcb_atom_t type =
        x11::atom(dock ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom("_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(c);
}

bool is_withdrawn(WindowId w) {
    xcb_connection_t* c = x11::connection();
    if (!c || w == 0) return true;
    const xcb_atom_t state = x11::atom("WM_STATE");
    xcb_generic_error_t* error = nullptr;
    auto r = x11::owned(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, state, 0, 1), &error));
    std::free(error);
    // A missing WM_STATE, a failed query and the value 0 (ICCCM's withdrawn state) all count as
    // withdrawn.
    return !r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4 ||
           *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())) == 0;
}

void set_strut(WindowId w, Edge edge, int thickness, int from, int to) {
    xcb_connection_t* c = x11::connection();
    if (!c || w == 0) return;
    // left, right, top, bottom, then start and end of each: left_y, right_y, top_x, bottom_x.
    std::array<std::uint32_t, 12> partial{};
    // Edge runs left, top, right, bottom, but the property wants left, right, top, bottom. A Top
    // bar 30 pixels thick over 0 to 1919 sets slot 2 to 30, slot 8 to 0 and slot 9 to 1919.
    static constexpr std::array<std::size_t, 4> kSide{0, 2, 1, 3}; // Edge -> strut slot
    const std::size_t side = kSide[static_cast<std::size_t>(edge)];
    partial[side] = static_cast<std::uint32_t>(std::max(0, thickness));
    partial[4 + side * 2] = static_cast<std::uint32_t>(std::max(0, from));
    partial[5 + side * 2] = static_cast<std::uint32_t>(std::max(from, to));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, partial.data());
    // The older property holds just the four thicknesses, which are the first four values of the
    // same array.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, partial.data());
    xcb_flush(c);
}

void clear_strut(WindowId w) {
    xcb_connection_t* c = x11::connection();
    if (!c || w == 0) return;
    xcb_delete_property(c, w, x11::atom("_NET_WM_STRUT_PARTIAL"));
    xcb_delete_property(c, w, x11::atom("_NET_WM_STRUT"));
    xcb_flush(c);
}

bool is_work_area_change(const void* xcb_event) {
    const auto* ev = static_cast<const xcb_generic_event_t*>(xcb_event);
    if ((ev->response_type & ~x11::kSentEvent) != XCB_PROPERTY_NOTIFY) return false;
    const auto* pn = static_cast<const xcb_property_notify_event_t*>(xcb_event);
    static const xcb_atom_t work_area = x11::atom("_NET_WORKAREA");
    return pn->atom == work_area && pn->window == x11::root();
}

} // namespace vyr::platform
