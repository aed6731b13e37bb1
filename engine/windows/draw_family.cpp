// The "draw" family: targets, memory images, pixels, sizes and the dispatch to the shape,
// text, file and copy members.
#include <QPainter>

#include "files/paths.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "windows/draw_internal.h"
#include "windows/host_window.h"

namespace vyr::gui {
namespace draw {

namespace {

R num(long long v) { return int_to_text(static_cast<std::int32_t>(v)); }

// Slot |id + 1|: the slot of a negative id, and where positive ids land as the family has it.
long long slot_of(const std::string& word) { return std::llabs(static_cast<long long>(eval_int(word, 2)) + 1); }

R memory_command(Engine& e, QtHost& h) {
    const std::string& c = e.header[2];
    auto& mem = h.draw.memory;
    if (c == "create") {
        for (int s = 0; s < DrawState::kMemoryImages; ++s)
            if (!mem[static_cast<std::size_t>(s)]) {
                mem[static_cast<std::size_t>(s)] = std::make_unique<Picture>();
                // Ids are negative to keep them apart from window indexes, which start at 0: slot
                // 0 is -1, slot 1 is -2. When every slot is taken the command gives no value.
                return num(-(s + 1));
            }
        return std::nullopt;
    }
    if (c == "exists") {
        long long s = slot_of(e.args[0]);
        if (s > 254) return "-1";
        return bool_to_text(mem[static_cast<std::size_t>(s)] != nullptr);
    }
    if (c == "delete") {
        long long s = slot_of(e.args[0]);
        if (s > 254) {
            e.report_script_error("Invalid image.");
            return std::nullopt;
        }
        // The id can still be used afterwards: find_image puts a new picture in an empty slot when
        // it is next named.
        mem[static_cast<std::size_t>(s)].reset();
        return std::nullopt;
    }
    return e.call_user_command();
}

R effect_settings(Engine& e, QtHost& h) {
    auto& fx = h.draw.effects;
    auto set = [&e](int k, int& field) {
        // A setting whose argument is left out keeps its value, so a script can change one without
        // repeating the others.
        if (given(e, k)) field = arg_int(e, k, field);
    };
    if (e.header[2] == "effects") {
        // The order of this list is the order of the script's arguments, so moving an entry
        // changes what existing scripts set.
        int* fields[] = {&fx.mode,       &fx.column_step, &fx.row_step,    &fx.blue,      &fx.green,
                         &fx.red,        &fx.blue_shift,  &fx.green_shift, &fx.red_shift, &fx.cycle};
        for (int k = 0; k < 10; ++k) set(k, *fields[k]);
        return std::nullopt;
    }
    if (e.header[2] == "deform") {
        int* fields[] = {&fx.deform_tl, &fx.deform_tr, &fx.deform_bl, &fx.deform_br};
        for (int k = 0; k < 4; ++k) set(k, *fields[k]);
        return std::nullopt;
    }
    return e.call_user_command();
}

// Copies part of a window's background onto the window as it is on screen now.
R paint_member(Engine& e, QtHost& h, const Target& t) {
    // Only a target that came with a window index has a screen area to paint on.
    if (t.window < 0) {
        e.report_script_error("The window index is invalid.");
        return std::nullopt;
    }
    HostWindow* w = h.windows[t.window].window;
    if (!given(e, 0)) {
        w->repaint();
        return std::nullopt;
    }
    const QRect outer = w->frameGeometry();
    int sx = arg_int(e, 0, 0), sy = arg_int(e, 1, 0);
    // The source runs to the right and bottom edges by default, and the destination defaults to
    // the source. In a window 200 wide, x = 50 alone copies the 150 columns from 50 onwards to the
    // same place.
    int sw = arg_int(e, 2, outer.width() - sx), sh = arg_int(e, 3, outer.height() - sy);
    int dx = arg_int(e, 4, sx), dy = arg_int(e, 5, sy);
    int dw = arg_int(e, 6, sw), dh = arg_int(e, 7, sh);
    w->show_part(QRect(sx, sy, sw, sh), QRect(dx, dy, dw, dh));
    return std::nullopt;
}

R getpixel(Engine& e, const Picture& p) {
    std::string out;
    // Up to six points as pairs of arguments. The first pair is read even if missing, as 0, 0;
    // after it, the first missing x ends the list. Results are joined with "^^", so a second point
    // outside the picture gives an answer ending in "^^-1".
    for (int k = 0; k < 12; k += 2) {
        if (k > 0 && !given(e, k)) break;
        int x = arg_int(e, k, 0), y = arg_int(e, k + 1, 0);
        if (k > 0) out += "^^";
        if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) {
            out += "-1";  // no such pixel
            continue;
        }
        out += std::to_string(from_qcolor(QColor(p.image.pixel(x, y))));
    }
    return out;
}

R member(Engine& e, QtHost& h, const Target& t) {
    Picture& p = *t.picture;
    const std::string& m = e.header[2];
    if (m == "paint") return paint_member(e, h, t);
    if (m == "line") return line_member(e, p);
    if (m == "rect" || m == "ellipse") return shape_member(e, h, p, m == "ellipse");
    if (m == "polygon") return polygon_member(e, p);
    if (m == "getpixel") return getpixel(e, p);
    if (m == "setpixel") {
        int x = arg_int(e, 0, 0), y = arg_int(e, 1, 0);
        // Unlike the copy members, setting a pixel does not enlarge the picture; a point outside
        // it is ignored.
        if (x >= 0 && y >= 0 && x < p.width() && y < p.height())
            p.image.setPixel(x, y, to_qcolor(static_cast<quint32>(arg_int(e, 2, 0))).rgb());
        return std::nullopt;
    }
    if (m == "copymode") {
        // An unknown name leaves the mode as it was. The mode belongs to the target picture and is
        // used by later plain copies onto it.
        if (auto op = pixels::raster_op_named(e.args[0])) p.canvas.copy_mode = *op;
        return std::nullopt;
    }
    if (m == "width" || m == "height") {
        const bool wide = m == "width";
        // Without an argument the size is read; with one, only the named side changes and the
        // other is passed on as it is.
        if (!given(e, 0)) return num(wide ? p.width() : p.height());
        const int v = std::max(0, arg_int(e, 0, 0));  // a negative size is an empty picture
        if (!p.resize(wide ? v : p.width(), wide ? p.height() : v)) e.report_script_error(kTooLarge);
        return std::nullopt;
    }
    if (m == "size") {
        if (!p.resize(std::max(0, arg_int(e, 0, 0)), std::max(0, arg_int(e, 1, 0)))) e.report_script_error(kTooLarge);
        return std::nullopt;
    }
    if (m == "pixelformat") {
        p.set_bits(arg_int(e, 0, 0));
        return std::nullopt;
    }
    if (m == "text") return text_member(e, p);
    if (m == "load") return load_member(e, p);
    if (m == "save") return save_member(e, p);
    if (m == "copyfrom" || m == "brushfrom" || m == "rotate" || m == "isegual") return copy_member(e, h, p);
    return e.call_user_command();
}

// The second word of the statement is either a fixed word or names a picture. The fixed words must
// be tested first: find_image takes any word starting with 'm' as window 0, so "mem" and "mx"
// would otherwise be drawn on.
R draw_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const std::string& word = e.header[1];
    if (word == "mem") return memory_command(e, h);
    if (word == "isequal") {
        // The position left by the last "isegual" comparison.
        if (e.header[2] == "x") return num(h.draw.last_diff_x);
        if (e.header[2] == "y") return num(h.draw.last_diff_y);
        return e.call_user_command();
    }
    if (word == "mx") return effect_settings(e, h);
    Target t = find_image(h, word);
    if (!t.picture) return e.call_user_command();
    return member(e, h, t);
}

}  // namespace

// An empty target means that the word names no picture. Callers must test the pointer, since a
// window that is open but has no background also ends that way.
Target find_image(QtHost& h, const std::string& word) {
    Target t;
    if (!word.empty() && word[0] == 'm') {
        if (h.windows.occupied(0) && h.windows[0].background) t = {h.windows[0].background.get(), 0};
        return t;
    }
    // -10000 is the fallback for a word that is not a number; an id of exactly that value is
    // refused with it.
    const int n = eval_int(word, -10000);
    if (n == -10000) return t;
    if (n >= 0) {
        if (n < WindowTable::kSize && h.windows.occupied(n) && h.windows[n].background)
            t = {h.windows[n].background.get(), n};
        return t;
    }
    if (n < -DrawState::kMemoryImages) return t;
    // The range test above keeps the index inside the array: -1 is slot 0. An empty slot is filled
    // on first use, so a script can draw on a memory image without creating it.
    auto& slot = h.draw.memory[static_cast<std::size_t>(-n - 1)];
    if (!slot) slot = std::make_unique<Picture>();
    t.picture = slot.get();
    return t;
}

QString script_file(const std::string& path) { return qt::to_qt(map_script_path(path)); }

// Takes the right and bottom edges an operation needs and only ever asks for more room. Edges are
// compared with the int range before they are narrowed. On false the error has already been
// reported, so callers just leave.
bool grown(Engine& e, Picture& p, long long w, long long h) {
    if (w <= p.width() && h <= p.height()) return true;
    if (w > INT32_MAX || h > INT32_MAX || !p.grow(static_cast<int>(std::max<long long>(w, 0)),
                                                   static_cast<int>(std::max<long long>(h, 0)))) {
        e.report_script_error(kTooLarge);
        return false;
    }
    return true;
}

}  // namespace draw

void install_draw_family(QtHost& h) { h.engine.set_family(Family::Draw, draw::draw_family); }

}  // namespace vyr::gui
