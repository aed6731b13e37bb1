/*
 * Changes the resolution of one monitor through XRandR and puts the old picture back later. A
 * switch checks the request, finds the monitor's output and its CRTC, notes what that CRTC shows
 * now, then hands a new configuration to apply(), which also resizes the X screen around all
 * monitors. Restoring feeds the noted configuration through the same apply(). The saved state is
 * written by the first successful switch only, and modes created on the way are recorded so that
 * restoring can delete them. Requests that can fail are waited for, so each step knows the result
 * of the one before it.
 */
#include "platform/display_modes.h"

#include <xcb/randr.h>

#include <algorithm>
#include <string>

#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

using x11::connection;
using x11::owned;
using Resources = x11::Reply<xcb_randr_get_screen_resources_current_reply_t>;

// Waits for the server's reply to a request already sent. The result is null when the server
// answered with an error or the connection broke; the error itself is freed here, so callers test
// only for a null reply.
template <class R, class Cookie>
x11::Reply<R> answer(xcb_connection_t* c,
                     R* (*reply_fn)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                     Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    R* r = reply_fn(c, cookie, &error);
    std::free(error);
    return owned(r);
}

// Works only with cookies of the _checked requests: their errors are kept for xcb_request_check,
// while errors of unchecked ones arrive in the event queue. It costs a round trip, and when it
// returns the server has handled the request.
bool succeeded(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    std::free(error);
    return error == nullptr;
}

bool randr_ready(xcb_connection_t* c) {
    // One display connection for the life of the process: its extensions never change.
    static const bool ready = [c] {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
        if (!ext || !ext->present) return false;
        auto v = answer(c, &xcb_randr_query_version_reply, xcb_randr_query_version(c, 1, 2));
        // Compares major before minor: 1.1 is refused, while 1.2 and 2.0 pass.
        return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
    }();
    return ready;
}

// The display's depth, and the bits one of its pixels takes in memory.
bool depth_matches(xcb_connection_t* c, int bits_per_pixel) {
    // With a root depth of 24 whose pixmap format takes 32 bits, both 24 and 32 are accepted and
    // 16 is not.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int depth = x11::screen()->root_depth;
    if (bits_per_pixel == depth) return true;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel == bits_per_pixel;
    return false;
}

struct Size {
    int width = 0, height = 0;
};

// Asks for the root window's present geometry, because the size in the connection's setup data
// stays as it was at connection time. A failed query gives 0 x 0, which callers take as unknown.
Size screen_size(xcb_connection_t* c) {
    auto g = answer(c, &xcb_get_geometry_reply, xcb_get_geometry(c, x11::root()));
    return g ? Size{g->width, g->height} : Size{};
}

// Keeps the screen's pixels per millimetre as the server reported them at connection time.
bool set_screen_size(xcb_connection_t* c, Size s) {
    const xcb_screen_t* scr = x11::screen();
    // Scales by the reference density: if 1920 pixels were reported as 508 mm, 1280 pixels become
    // 1280 * 508 / 1920 = 338 mm. Without reference pixels it assumes 96 per inch (254 / 960 mm
    // each). At least 1 mm is always sent.
    auto mm = [](int px, int ref_px, int ref_mm) {
        return static_cast<std::uint32_t>(
            std::max(1, ref_px > 0 ? px * ref_mm / ref_px : px * 254 / 960));
    };
    return succeeded(c, xcb_randr_set_screen_size_checked(
                            c, x11::root(), static_cast<std::uint16_t>(s.width),
                            static_cast<std::uint16_t>(s.height),
                            mm(s.width, scr->width_in_pixels, scr->width_in_millimeters),
                            mm(s.height, scr->height_in_pixels, scr->height_in_millimeters)));
}

// Reads the configuration the server already holds, without probing the monitors again. The
// timestamp in this reply goes with later queries and changes, so a list read before a
// configuration change must be read anew.
Resources resources(xcb_connection_t* c) {
    return answer(c, &xcb_randr_get_screen_resources_current_reply,
                  xcb_randr_get_screen_resources_current(c, x11::root()));
}

x11::Reply<xcb_randr_get_output_info_reply_t> output_info(xcb_connection_t* c, const Resources& res,
                                                          xcb_randr_output_t out) {
    return answer(c, &xcb_randr_get_output_info_reply,
                  xcb_randr_get_output_info(c, out, res->config_timestamp));
}

x11::Reply<xcb_randr_get_crtc_info_reply_t> crtc_info(xcb_connection_t* c, const Resources& res,
                                                      xcb_randr_crtc_t crtc) {
    return answer(c, &xcb_randr_get_crtc_info_reply,
                  xcb_randr_get_crtc_info(c, crtc, res->config_timestamp));
}

// The primary output, else the first connected output that shows something.
xcb_randr_output_t primary_output(xcb_connection_t* c, const Resources& res) {
    auto primary = answer(c, &xcb_randr_get_output_primary_reply,
                          xcb_randr_get_output_primary(c, x11::root()));
    if (primary && primary->output != XCB_NONE) {
        auto info = output_info(c, res, primary->output);
        // A primary output without a CRTC shows nothing and has no mode to replace, so the search
        // goes on.
        if (info && info->crtc != XCB_NONE) return primary->output;
    }
    const xcb_randr_output_t* outs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    for (int i = 0; i < n; ++i) {
        auto info = output_info(c, res, outs[i]);
        if (info && info->crtc != XCB_NONE && info->connection == XCB_RANDR_CONNECTION_CONNECTED)
            return outs[i];
    }
    return XCB_NONE;
}

// The pointer leads into the reply held by `res` and is valid only while that reply lives. Null
// when the id is not in the list.
const xcb_randr_mode_info_t* mode_named(const Resources& res, xcb_randr_mode_t id) {
    const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(res.get());
    const int n = xcb_randr_get_screen_resources_current_modes_length(res.get());
    for (int i = 0; i < n; ++i)
        if (modes[i].id == id) return &modes[i];
    return nullptr;
}

// What a monitor shows and where, as one CRTC configuration.
struct Setting {
    xcb_randr_crtc_t crtc = XCB_NONE;
    xcb_randr_mode_t mode = XCB_NONE;
    int x = 0, y = 0;
    // Taken before rotation; apply() swaps the two for a monitor turned sideways.
    int width = 0, height = 0; // of the mode
    std::uint16_t rotation = XCB_RANDR_ROTATION_ROTATE_0;
    std::vector<xcb_randr_output_t> outputs;
};

// Shows `s`, growing the screen first and shrinking it after as the monitors need. The
// screen is left as it was when the server refuses.
bool apply(xcb_connection_t* c, const Resources& res, const Setting& s) {
    const bool turned = s.rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270);
    // The right and bottom edge this monitor reaches on the screen. A 1920 x 1080 mode turned by
    // 90 degrees at 0,0 needs 1080 x 1920.
    Size need{s.x + (turned ? s.height : s.width), s.y + (turned ? s.width : s.height)};
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(res.get());
    const int n = xcb_randr_get_screen_resources_current_crtcs_length(res.get());
    for (int i = 0; i < n; ++i) {
        // The monitor being changed is left out, since its old extent must not hold the screen
        // large. The others must still fit: one at x = 1920 that is 1280 wide raises the needed
        // width to 3200.
        if (crtcs[i] == s.crtc) continue;
        auto other = crtc_info(c, res, crtcs[i]);
        if (!other || other->mode == XCB_NONE) continue;
        need.width = std::max(need.width, other->x + other->width);
        need.height = std::max(need.height, other->y + other->height);
    }
    auto range = answer(c, &xcb_randr_get_screen_size_range_reply,
                        xcb_randr_get_screen_size_range(c, x11::root()));
    // Checked before anything is touched, so a size the server cannot give leaves the display
    // alone.
    if (!range || need.width < range->min_width || need.width > range->max_width ||
        need.height < range->min_height || need.height > range->max_height)
        return false;
    const Size was = screen_size(c);
    if (was.width == 0) return false;
    // A CRTC has to lie inside the screen both before and after the change, so the screen first
    // covers the old and the new size. Going from 1024 x 768 to 1280 x 720, it grows to 1280 x
    // 768, the mode changes, then it shrinks to 1280 x 720.
    const Size grown{std::max(was.width, need.width), std::max(was.height, need.height)};
    const bool grows = grown.width != was.width || grown.height != was.height;
    if (grows && !set_screen_size(c, grown)) return false;
    auto done = answer(c, &xcb_randr_set_crtc_config_reply,
                       xcb_randr_set_crtc_config(c, s.crtc, XCB_CURRENT_TIME, res->config_timestamp,
                                                 static_cast<std::int16_t>(s.x),
                                                 static_cast<std::int16_t>(s.y), s.mode, s.rotation,
                                                 static_cast<std::uint32_t>(s.outputs.size()),
                                                 s.outputs.data()));
    // A refusal can come as a missing reply or as a status inside a good one; both undo the
    // growth.
    if (!done || done->status != XCB_RANDR_SET_CONFIG_SUCCESS) {
        if (grows) set_screen_size(c, was);
        return false;
    }
    // Shrinking has to wait until the CRTC has left the area cut off. Its result is not checked:
    // the monitor already shows the new mode, and a larger screen does not undo that.
    if (need.width != grown.width || need.height != grown.height) set_screen_size(c, need);
    xcb_flush(c);
    return true;
}

} // namespace

bool DisplayModes::switch_to(int width, int height, int bits_per_pixel) {
    xcb_connection_t* c = connection();
    // The upper limit also keeps the later casts of width and height to 16 bits lossless.
    if (!c || width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    if (!randr_ready(c) || !depth_matches(c, bits_per_pixel)) return false;
    Resources res = resources(c);
    if (!res) return false;
    const xcb_randr_output_t out = primary_output(c, res);
    if (out == XCB_NONE) return false;
    auto info = output_info(c, res, out);
    if (!info || info->crtc == XCB_NONE) return false;
    auto now = crtc_info(c, res, info->crtc);
    if (!now) return false;
    // Everything but the mode is carried over from the present configuration: position, rotation
    // and all outputs fed by this CRTC, so mirrored monitors stay mirrored.
    Setting s;
    s.crtc = info->crtc;
    s.x = now->x;
    s.y = now->y;
    s.rotation = now->rotation;
    const xcb_randr_output_t* shown = xcb_randr_get_crtc_info_outputs(now.get());
    s.outputs.assign(shown, shown + xcb_randr_get_crtc_info_outputs_length(now.get()));
    const Size screen = screen_size(c);
    // restore() looks the old mode up by its id and needs the old screen size, so no switch starts
    // unless both are known.
    if (!mode_named(res, now->mode) || screen.width == 0) return false;
    const Saved was{info->crtc,    now->mode, now->x,       now->y,
                    now->rotation, s.outputs, screen.width, screen.height};
    // Keeps the first saved state. After 1920 x 1080 to 1280 x 720 to 800 x 600, restore() still
    // goes back to 1920 x 1080.
    auto remember = [&] {
        if (!saved_) saved_ = was;
        return true;
    };

    // The monitor's own modes, in the order it lists them.
    const xcb_randr_mode_t* listed = xcb_randr_get_output_info_modes(info.get());
    for (int i = 0; i < info->num_modes; ++i) {
        const xcb_randr_mode_info_t* m = mode_named(res, listed[i]);
        // Several listed modes can share a size and differ in refresh rate; when one is refused
        // the next is tried. A mode made by an earlier switch is listed on the output too, so it
        // is found here and not created twice.
        if (!m || m->width != width || m->height != height) continue;
        s.mode = m->id;
        s.width = m->width;
        s.height = m->height;
        if (apply(c, res, s)) return remember();
    }
    // A monitor gets no mode it does not list: its screen could stay dark.
    if (info->mm_width != 0 || info->mm_height != 0) return false;

    const std::string name = std::to_string(width) + "x" + std::to_string(height) + "_vyr";
    xcb_randr_mode_info_t made{};
    made.width = static_cast<std::uint16_t>(width);
    made.height = static_cast<std::uint16_t>(height);
    // Sync and total equal the visible size, so the mode has no blanking; it is only given to
    // displays that report no physical size.
    made.hsync_start = made.hsync_end = made.htotal = made.width;
    made.vsync_start = made.vsync_end = made.vtotal = made.height;
    // Pixels per frame times 60 frames a second: 1280 x 720 gives 55296000.
    made.dot_clock = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 60;
    made.name_len = static_cast<std::uint16_t>(name.size());
    auto created = answer(c, &xcb_randr_create_mode_reply,
                          xcb_randr_create_mode(c, x11::root(), made, made.name_len, name.c_str()));
    if (!created || created->mode == XCB_NONE) return false;
    const xcb_randr_mode_t id = created->mode;
    // A CRTC can show a mode only on outputs that have it, so the new mode is attached before
    // apply() uses it.
    if (succeeded(c, xcb_randr_add_output_mode_checked(c, out, id))) {
        // The mode list changed: read it again for the current configuration time.
        Resources fresh = resources(c);
        s.mode = id;
        s.width = width;
        s.height = height;
        if (fresh && apply(c, fresh, s)) {
            // Recorded only once it is shown; on every other path the mode is removed again below.
            made_.push_back({out, id});
            return remember();
        }
        // Detached before it is destroyed, because the server refuses to destroy a mode an output
        // still has.
        succeeded(c, xcb_randr_delete_output_mode_checked(c, out, id));
    }
    succeeded(c, xcb_randr_destroy_mode_checked(c, id));
    return false;
}

std::optional<ModeSize> DisplayModes::restore() {
    xcb_connection_t* c = connection();
    // Without a connection there is nothing left to restore or delete, so the notes are dropped.
    if (!saved_ || !c) {
        saved_.reset();
        made_.clear();
        return std::nullopt;
    }
    std::optional<ModeSize> back;
    if (Resources res = resources(c)) {
        Setting s;
        s.crtc = saved_->crtc;
        s.mode = saved_->mode;
        s.x = saved_->x;
        s.y = saved_->y;
        s.rotation = saved_->rotation;
        s.outputs = saved_->outputs;
        // If the old mode has left the list, nothing is applied and the result stays empty, but
        // the clean-up below still runs.
        if (const auto* m = mode_named(res, saved_->mode)) {
            s.width = m->width;
            s.height = m->height;
            if (apply(c, res, s)) {
                back = ModeSize{m->width, m->height};
                // apply() leaves the screen just large enough for the monitors. If it was larger
                // before the first switch, that size is set again here.
                const Size now = screen_size(c);
                const Size want{saved_->screen_width, saved_->screen_height};
                if (now.width != want.width || now.height != want.height) set_screen_size(c, want);
            }
        }
    }
    // Comes after the old mode is back, since a mode still shown by a CRTC cannot be destroyed.
    // Failures are ignored.
    for (const Made& m : made_) {
        succeeded(c, xcb_randr_delete_output_mode_checked(c, m.output, m.mode));
        succeeded(c, xcb_randr_destroy_mode_checked(c, m.mode));
    }
    xcb_flush(c);
    // Cleared even when the old mode could not be brought back, so switched() turns false and a
    // second call does nothing.
    saved_.reset();
    made_.clear();
    return back;
}

} // namespace vyr::platform
