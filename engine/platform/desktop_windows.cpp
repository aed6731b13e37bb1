#include "platform/desktop_windows.h"

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <vector>

#include "platform/text.h"
#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

using x11::connection;
using x11::owned;

// Requests whose errors nobody needs to see: a handle that names no window is an answer
// here, not a fault for the toolkit's error log.
void quietly(xcb_void_cookie_t cookie) {
    // Works with the checked form of a request only: its error is held for the cookie and dropped
    // here without waiting. An unchecked request would put its error into the event queue.
    if (xcb_connection_t* c = connection()) xcb_discard_reply(c, cookie.sequence);
}

// Waits for the reply and reduces any error to a null result, so callers have one thing to test.
// The error block is allocated by XCB and belongs to the caller, hence the free; the reply passes
// to the returned owner.
template <class R, class Cookie>
x11::Reply<R> answer(R* (*reply_fn)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    R* r = reply_fn(connection(), cookie, &error);
    std::free(error);
    return owned(r);
}

// The length is counted in 32-bit units, so 2 asks for at most 8 bytes. The property is left in
// place on the window.
x11::Reply<xcb_get_property_reply_t> property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, std::uint32_t longs) {
    xcb_connection_t* c = connection();
    return answer(&xcb_get_property_reply, xcb_get_property(c, 0, w, prop, type, 0, longs));
}

bool has_wm_state(xcb_window_t w) {
    auto r = property(w, x11::atom("WM_STATE"), x11::atom("WM_STATE"), 2);
    // If the property has another type, the server still reports its format but sends no value, so
    // the length is checked as well. Window managers put WM_STATE on client windows, which is how
    // window_at tells a client from its frame.
    return r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4;
}

}  // namespace

// The root names a check window, and that window must name itself in the same property. The root's
// entry can outlive a window manager that crashed, but its check window does not, so the second
// query then fails.
bool window_manager_running() {
    xcb_ewmh_connection_t* e = x11::ewmh();
    if (!e) return false;
    xcb_window_t check = XCB_WINDOW_NONE, again = XCB_WINDOW_NONE;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_ewmh_get_supporting_wm_check_reply(e, xcb_ewmh_get_supporting_wm_check(e, x11::root()), &check, &error)) {
        std::free(error);
        return false;
    }
    if (!xcb_ewmh_get_supporting_wm_check_reply(e, xcb_ewmh_get_supporting_wm_check(e, check), &again, &error)) {
        std::free(error);
        return false;
    }
    return again == check;
}

namespace {

// The window manager's list of client windows, or the root's mapped children without one.
std::vector<xcb_window_t> top_levels() {
    std::vector<xcb_window_t> out;
    xcb_connection_t* c = connection();
    if (!c) return out;
    const xcb_window_t root = x11::root();
    if (window_manager_running()) {
        auto list = property(root, x11::atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 65536);
        // Without a usable list the search falls through to the root's children. A list that is
        // present but empty is still the answer.
        if (list && list->format == 32) {
            auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            // The length is in bytes and each id takes four: 12 bytes are three windows.
            out.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
            return out;
        }
    }
    auto tree = answer(&xcb_query_tree_reply, xcb_query_tree(c, root));
    if (!tree) return out;
    const xcb_window_t* kids = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    // All requests first, then the answers: one round trip for the whole list.
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    asked.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) asked.push_back(xcb_get_window_attributes(c, kids[i]));
    for (int i = 0; i < n; ++i) {
        auto a = answer(&xcb_get_window_attributes_reply, asked[static_cast<std::size_t>(i)]);
        // Leaves out unmapped windows and override-redirect ones, such as menus and tooltips,
        // which bypass window management. A window destroyed since the tree was read has a null
        // answer and is skipped.
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) out.push_back(kids[i]);
    }
    return out;
}

// The UTF-8 title is preferred; the older WM_NAME, accepted in whatever type it has, serves
// clients that set no other.
std::string title_of(xcb_window_t w, std::size_t max_bytes, bool* more) {
    std::string t = x11::property_text(w, x11::atom("_NET_WM_NAME"), x11::atom("UTF8_STRING"), max_bytes, more);
    if (t.empty()) t = x11::property_text(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, max_bytes, more);
    return t;
}

// Sizes are compared first because std::equal reads as many characters from b as a holds. The
// casts matter: tolower is undefined for negative char values.
bool same_word_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// WM_CLASS holds an instance name and a class name, and a match with either counts. Both strings
// live in the reply, so the comparison precedes the wipe.
bool has_class(xcb_window_t w, std::string_view class_name) {
    xcb_connection_t* c = connection();
    xcb_icccm_get_wm_class_reply_t cls;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_icccm_get_wm_class_reply(c, xcb_icccm_get_wm_class(c, w), &cls, &error)) {
        std::free(error);
        return false;
    }
    const bool match = (cls.instance_name && same_word_nocase(cls.instance_name, class_name)) ||
                       (cls.class_name && same_word_nocase(cls.class_name, class_name));
    xcb_icccm_get_wm_class_reply_wipe(&cls);
    return match;
}

// A window without the state property simply does not have the state.
bool net_state_has(xcb_window_t w, xcb_atom_t state) {
    xcb_ewmh_connection_t* e = x11::ewmh();
    if (!e) return false;
    xcb_ewmh_get_atoms_reply_t atoms;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_ewmh_get_wm_state_reply(e, xcb_ewmh_get_wm_state(e, w), &atoms, &error)) {
        std::free(error);
        return false;
    }
    const bool has = std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, state) != atoms.atoms + atoms.atoms_len;
    xcb_ewmh_get_atoms_reply_wipe(&atoms);
    return has;
}

// Asks the window's own property first and the X-Resource extension second, since clients need not
// publish their process id.
std::optional<std::uint32_t> pid_of(xcb_window_t w) {
    xcb_connection_t* c = connection();
    // The window's own word, when it was made on this machine.
    if (xcb_ewmh_connection_t* e = x11::ewmh()) {
        std::uint32_t pid = 0;
        xcb_generic_error_t* error = nullptr;
        if (xcb_ewmh_get_wm_pid_reply(e, xcb_ewmh_get_wm_pid(e, w), &pid, &error) && pid > 0) {
            // Zero-filled and passed one byte short, so the name stays terminated even if it is
            // cut.
            std::array<char, 256> host{};
            gethostname(host.data(), host.size() - 1);
            const std::string machine = x11::property_text(w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 255);
            // A process id means something only on its own machine, and module_file_name looks it
            // up in the local /proc. A window that names no machine is taken as local.
            if (machine.empty() || machine == host.data()) return pid;
        }
        std::free(error);
    }
    // The X server knows the process of each local client.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
    if (!ext || !ext->present) return std::nullopt;
    // Any resource id of a client identifies that client here, so the window itself is enough.
    xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto r = answer(&xcb_res_query_client_ids_reply, xcb_res_query_client_ids(c, 1, &spec));
    if (!r) return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        // Entries of another kind or without a value are passed over before the value is read.
        if (it.data->spec.mask != XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID ||
            xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        return *xcb_res_client_id_value_value(it.data);
    }
    return std::nullopt;
}

// The receiver and the window the message concerns are separate. With an event mask of 0 the
// server delivers to the client that created the receiving window.
void send_client_message(xcb_window_t to, xcb_window_t about, xcb_atom_t type, std::array<std::uint32_t, 5> data,
                         std::uint32_t mask) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = about;
    ev.type = type;
    std::copy(data.begin(), data.end(), ev.data.data32);
    quietly(xcb_send_event_checked(connection(), 0, to, mask, reinterpret_cast<const char*>(&ev)));
}

}  // namespace

// Reading only as many bytes as the wanted title has would make "Editor" look like "Edit"; the
// flag for remaining text rules that out. An empty title finds nothing, and of several equal
// titles the first in list order wins.
WindowId find_top_level(std::string_view title) {
    for (xcb_window_t w : top_levels()) {
        bool more = false;
        if (title_of(w, title.size(), &more) == title && !more && !title.empty()) return w;
    }
    return 0;
}

// Unlike find_top_level, an empty title is not refused here. A window with the right title but the
// wrong class does not end the search, as another may share the title.
bool top_level_exists(std::string_view title, std::string_view class_name) {
    for (xcb_window_t w : top_levels()) {
        bool more = false;
        if (title_of(w, title.size(), &more) != title || more) continue;
        if (class_name.empty() || has_class(w, class_name)) return true;
    }
    return false;
}

// True for this moment only: the window's owner can destroy it right after the answer.
bool is_window(WindowId w) {
    xcb_connection_t* c = connection();
    if (!c || w == 0) return false;
    return answer(&xcb_get_window_attributes_reply, xcb_get_window_attributes(c, w)) != nullptr;
}

std::optional<std::string> window_title(WindowId w, std::size_t max_bytes) {
    if (!connection() || w == 0) return std::nullopt;
    // Reads slightly past the limit and leaves the actual cut to cut_text.
    std::string t = qt::cut_text(title_of(w, max_bytes + 4, nullptr), max_bytes);
    // An untitled window and one that no longer exists give the same answer.
    if (t.empty()) return std::nullopt;
    return t;
}

// Gives 0 for a point off the screen, the root for bare desktop, and otherwise the client window
// or the topmost child there.
WindowId window_at(int x, int y) {
    xcb_connection_t* c = connection();
    if (!c) return 0;
    const xcb_window_t root = x11::root();
    const xcb_screen_t* screen = x11::screen();
    if (x < 0 || y < 0 || x >= screen->width_in_pixels || y >= screen->height_in_pixels) return 0;
    // Coordinates travel as signed 16-bit numbers; an unclamped 40000 would wrap to a negative
    // one.
    auto clamp16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, 0, SHRT_MAX)); };
    // Translating from the root to itself changes no coordinates; the request is made for the
    // child it reports under the point.
    auto top = answer(&xcb_translate_coordinates_reply, xcb_translate_coordinates(c, root, root, clamp16(x), clamp16(y)));
    if (!top || top->child == XCB_WINDOW_NONE) return root;
    // Under a window manager the child of the root is a frame: the client is the first
    // window down the stack under the point that carries WM_STATE.
    xcb_window_t at = top->child;
    // Typically frame, container, client. The limit bounds the number of round trips through
    // deeply nested windows.
    for (int depth = 0; depth < 16; ++depth) {
        if (has_wm_state(at)) return at;
        auto below = answer(&xcb_translate_coordinates_reply,
                            xcb_translate_coordinates(c, root, at, clamp16(x), clamp16(y)));
        if (!below || below->child == XCB_WINDOW_NONE) break;
        at = below->child;
    }
    // No window on the way down carried WM_STATE, as with a menu or when no window manager runs,
    // so the root's child is the answer.
    return top->child;
}

WindowId foreground_window() {
    xcb_connection_t* c = connection();
    if (!c) return 0;
    if (xcb_ewmh_connection_t* e = x11::ewmh(); e && window_manager_running()) {
        xcb_window_t active = XCB_WINDOW_NONE;
        xcb_generic_error_t* error = nullptr;
        // The window manager's answer stands even when it is 0, which means that no window is
        // active.
        if (xcb_ewmh_get_active_window_reply(e, xcb_ewmh_get_active_window(e, 0), &active, &error)) return active;
        std::free(error);
    }
    auto focus = answer(&xcb_get_input_focus_reply, xcb_get_input_focus(c));
    // These two values are focus modes, not windows. Without a window manager the focus may also
    // lie on a child inside a top-level window.
    if (!focus || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == XCB_WINDOW_NONE) return 0;
    return focus->focus;
}

WindowId desktop_window() { return x11::root(); }

// Follows window to process to program file. Each link can fail: the window may be gone, its
// process unknown, or the /proc entry unreadable because the process ended or belongs to another
// user.
std::optional<std::string> module_file_name(WindowId w, std::size_t max_bytes) {
    if (!is_window(w)) return std::nullopt;
    std::optional<std::uint32_t> pid = pid_of(w);
    if (!pid) return std::nullopt;
    std::array<char, 4096> buf{};
    const std::string link = "/proc/" + std::to_string(*pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
    if (n <= 0) return std::nullopt;
    // readlink adds no terminator, so the returned count sets the length.
    return qt::cut_text(std::string(buf.data(), static_cast<std::size_t>(n)), max_bytes);
}

std::optional<WindowRect> outer_rect(WindowId w) {
    xcb_connection_t* c = connection();
    if (!c || w == 0) return std::nullopt;
    auto geo = answer(&xcb_get_geometry_reply, xcb_get_geometry(c, w));
    if (!geo) return std::nullopt;
    // Geometry gives a position relative to the parent, which may be a frame, so the window's own
    // corner is translated to root coordinates instead.
    auto at = answer(&xcb_translate_coordinates_reply, xcb_translate_coordinates(c, w, x11::root(), 0, 0));
    if (!at) return std::nullopt;
    const int bw = geo->border_width;
    // The translated point lies inside the border. A corner at (105, 130), border 1 and size 300 x
    // 200 give left 104, top 129, width 302 and height 202.
    WindowRect r{at->dst_x - bw, at->dst_y - bw, geo->width + 2 * bw, geo->height + 2 * bw};
    if (xcb_ewmh_connection_t* e = x11::ewmh()) {
        xcb_ewmh_get_extents_reply_t frame;
        xcb_generic_error_t* error = nullptr;
        if (xcb_ewmh_get_frame_extents_reply(e, xcb_ewmh_get_frame_extents(e, w), &frame, &error)) {
            // Continuing that example, a frame of 4 left, 4 right, 24 top and 4 bottom gives left
            // 100, top 105, width 310 and height 230. Without published extents the rectangle
            // stays at the window and its border.
            r.left -= static_cast<int>(frame.left);
            r.top -= static_cast<int>(frame.top);
            r.width += static_cast<int>(frame.left + frame.right);
            r.height += static_cast<int>(frame.top + frame.bottom);
        }
        std::free(error);
    }
    return r;
}

bool activate(WindowId w) {
    xcb_connection_t* c = connection();
    if (!is_window(w)) return false;
    if (window_manager_running()) {
        // Source 2 (a pager): window managers honour it even against focus stealing.
        xcb_ewmh_request_change_active_window(x11::ewmh(), 0, w, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                              XCB_WINDOW_NONE);
    } else {
        // With nobody to ask, the work is done directly. Mapping comes first because the server
        // refuses the focus to a window that is not viewable.
        const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        quietly(xcb_map_window_checked(c, w));
        quietly(xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_STACK_MODE, above));
        quietly(xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME));
    }
    // Requests collect in a local buffer; the flush sends them now rather than with some later
    // call.
    xcb_flush(c);
    return true;
}

bool restore(WindowId w) {
    xcb_connection_t* c = connection();
    if (!is_window(w)) return false;
    // A client leaves the iconic state by mapping its window again.
    quietly(xcb_map_window_checked(c, w));
    // Mapping alone need not raise the window or give it the focus, so the window manager is also
    // asked to activate it.
    if (window_manager_running())
        xcb_ewmh_request_change_active_window(x11::ewmh(), 0, w, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                              XCB_WINDOW_NONE);
    xcb_flush(c);
    return true;
}

// The ICCCM state is consulted first; the hidden state covers window managers that mark minimised
// windows that way. The length check comes before the first word of the property is read.
bool is_iconic(WindowId w) {
    if (!connection() || w == 0) return false;
    auto r = property(w, x11::atom("WM_STATE"), x11::atom("WM_STATE"), 2);
    if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())) == XCB_ICCCM_WM_STATE_ICONIC)
        return true;
    xcb_ewmh_connection_t* e = x11::ewmh();
    return e && net_state_has(w, e->_NET_WM_STATE_HIDDEN);
}

bool is_visible(WindowId w) {
    xcb_connection_t* c = connection();
    if (!c || w == 0) return false;
    auto a = answer(&xcb_get_window_attributes_reply, xcb_get_window_attributes(c, w));
    // Viewable means that the window and all its ancestors are mapped. A window fully covered by
    // others still counts as visible.
    if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) return false;
    xcb_ewmh_connection_t* e = x11::ewmh();
    // Some window managers keep minimised windows mapped, so the hidden state has to be ruled out
    // too.
    return !(e && net_state_has(w, e->_NET_WM_STATE_HIDDEN));
}

bool accepts_input(WindowId w) {
    xcb_connection_t* c = connection();
    if (!is_window(w)) return false;
    xcb_icccm_wm_hints_t hints;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, w), &hints, &error)) {
        std::free(error);
        return true;  // no hints: the window manager gives it the focus
    }
    // Without the input flag the hint says nothing, and the window is taken to accept input. With
    // it set to false, the window can still take the focus itself if it supports WM_TAKE_FOCUS,
    // which the rest checks.
    if (!(hints.flags & XCB_ICCCM_WM_HINT_INPUT) || hints.input) return true;
    xcb_icccm_get_wm_protocols_reply_t protocols;
    if (!xcb_icccm_get_wm_protocols_reply(c, xcb_icccm_get_wm_protocols(c, w, x11::atom("WM_PROTOCOLS")),
                                          &protocols, &error)) {
        std::free(error);
        return false;
    }
    const xcb_atom_t take = x11::atom("WM_TAKE_FOCUS");
    const bool takes = std::find(protocols.atoms, protocols.atoms + protocols.atoms_len, take) !=
                       protocols.atoms + protocols.atoms_len;
    xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
    return takes;
}

// A client that lists WM_DELETE_WINDOW gets that message and may still decline, for instance to
// ask about unsaved work. For others the request goes to the window manager, if one runs.
bool request_close(WindowId w) {
    xcb_connection_t* c = connection();
    if (!is_window(w)) return false;
    const xcb_atom_t wm_protocols = x11::atom("WM_PROTOCOLS"), wm_delete = x11::atom("WM_DELETE_WINDOW");
    bool polite = false;
    xcb_icccm_get_wm_protocols_reply_t protocols;
    xcb_generic_error_t* error = nullptr;
    if (xcb_icccm_get_wm_protocols_reply(c, xcb_icccm_get_wm_protocols(c, w, wm_protocols), &protocols, &error)) {
        // The atom array belongs to the reply, so the search is finished before the wipe.
        polite = std::find(protocols.atoms, protocols.atoms + protocols.atoms_len, wm_delete) !=
                 protocols.atoms + protocols.atoms_len;
        xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
    }
    std::free(error);
    if (polite) send_client_message(w, w, wm_protocols, {wm_delete, XCB_CURRENT_TIME, 0, 0, 0}, 0);
    else if (window_manager_running())
        xcb_ewmh_request_close_window(x11::ewmh(), 0, w, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_flush(c);
    return true;
}

// Places `ours` directly beneath `theirs`. The server accepts this only for windows with the same
// parent, and a refusal does not show in the result.
bool stack_below(WindowId ours, WindowId theirs) {
    xcb_connection_t* c = connection();
    if (!c || !ours || !theirs || ours == theirs) return false;
    // Values follow the order of their mask bits, so the sibling precedes the stacking mode
    // whatever the order in which the flags are written.
    const std::uint32_t values[] = {theirs, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, ours, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(c);
    return true;
}

// Sends what is buffered without waiting for the server to carry it out; does nothing without a
// connection.
void flush_display() {
    if (xcb_connection_t* c = connection()) xcb_flush(c);
}

}  // namespace vyr::platform
