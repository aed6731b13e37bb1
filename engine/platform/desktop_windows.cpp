#include "platform/desktop_windows.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vyr::platform {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : XCB_ATOM_NONE;
}

std::string property_text(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr), &std::free);
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// The window manager's list of client windows, or the root's children without one.
std::vector<xcb_window_t> top_levels(xcb_connection_t* c, xcb_window_t root) {
    std::vector<xcb_window_t> out;
    Reply<xcb_get_property_reply_t> list(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 65536),
                               nullptr),
        &std::free);
    if (list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
        auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        out.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        return out;
    }
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    out.assign(kids, kids + xcb_query_tree_children_length(tree.get()));
    return out;
}

}  // namespace

std::uint32_t find_top_level(std::string_view title) {
    xcb_connection_t* c = connection();
    if (!c) return 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return 0;
    const xcb_atom_t net_name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    for (xcb_window_t w : top_levels(c, screen->root)) {
        std::string name = property_text(c, w, net_name, utf8);
        if (name.empty()) name = property_text(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        if (!name.empty() && name == title) return w;
    }
    return 0;
}

bool stack_below(std::uint32_t ours, std::uint32_t theirs) {
    xcb_connection_t* c = connection();
    if (!c || !ours || !theirs || ours == theirs) return false;
    const std::uint32_t values[] = {theirs, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, ours, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
    return true;
}

bool move_top_level(std::uint32_t window, int x, int y) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    return true;
}

void flush_display() {
    if (xcb_connection_t* c = connection()) xcb_flush(c);
}

}  // namespace vyr::platform
