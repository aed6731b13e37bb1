// Copies between pictures: plain, blended, keyed, stretched, masked, rotated and compared.
#include "host/qt_host.h"
#include "windows/draw_internal.h"

namespace vyr::gui::draw {

namespace {

bool starts_with_m(const std::string& s) { return !s.empty() && (s[0] == 'm' || s[0] == 'M'); }

R copy_from(Engine& e, QtHost& h, Picture& target, Picture& source) {
    // Without a first argument the whole picture is taken over, depth included, and the target's
    // old size and content are gone.
    if (!given(e, 0)) {
        target.image = source.image;
        target.bits = source.bits;
        return std::nullopt;
    }
    auto& fx = h.draw.effects;
    const int sx = arg_int(e, 0, 0), sy = arg_int(e, 1, 0);
    const int sw = arg_int(e, 2, target.width()), sh = arg_int(e, 3, target.height());
    const int dx = arg_int(e, 4, 0), dy = arg_int(e, 5, 0);
    const int dw = arg_int(e, 6, sw), dh = arg_int(e, 7, sh);
    // An argument starting with m keeps the three colour strengths set earlier through the "mx"
    // effects. Otherwise one number, 100 if left out, sets all three, and as the effects are
    // shared it stays in force for later copies.
    if (!starts_with_m(e.args[8])) fx.blue = fx.green = fx.red = arg_int(e, 8, 100);
    const bool keyed = e.args[9] == "1";
    const int key = arg_int(e, 10, 0);
    // The edges are added as long long, so large positions cannot overflow before grown refuses
    // them.
    if (!grown(e, target, static_cast<long long>(dx) + dw, static_cast<long long>(dy) + dh)) return std::nullopt;
    // A picture copied onto itself reads the pixels as they were before the copy.
    QImage own_copy;
    // The copy is made after growing, so it has the new size. It costs little until the target is
    // written to, because QImage shares its pixels until then.
    QImage& src = &source == &target ? (own_copy = source.image) : source.image;
    // Effects and keying come first, whatever the sizes. The copy mode counts only for plain
    // copies of equal size; 50 by 50 onto 100 by 100 at strength 100 without a key is scaled and
    // ignores it.
    if (fx.blue != 100 || fx.green != 100 || fx.red != 100 || keyed)
        pixels::effect_copy(src, target.image, {sx, sy, sw, sh}, {dx, dy, dw, dh}, keyed, key, fx);
    else if (dw == sw && dh == sh)
        pixels::raster_copy(src, {sx, sy, sw, sh}, target.image, dx, dy, target.canvas.copy_mode,
                            target.canvas.brush_colour);
    else
        pixels::scaled_copy(src, target.image, {sx, sy, sw, sh}, {dx, dy, dw, dh}, fx);
    return std::nullopt;
}

R brush_from(Engine& e, Picture& target, Picture& mask) {
    const int mx = arg_int(e, 0, 0), my = arg_int(e, 1, 0);
    const int w = arg_int(e, 2, target.width()), ht = arg_int(e, 3, target.height());
    const int dx = arg_int(e, 4, 0), dy = arg_int(e, 5, 0);
    const std::string& ch = e.args[8];
    // Anything other than "g" or "b", a missing argument included, selects 'r'.
    const char channel = ch == "g" ? 'g' : ch == "b" ? 'b' : 'r';
    if (!grown(e, target, static_cast<long long>(dx) + w, static_cast<long long>(dy) + ht)) return std::nullopt;
    QImage own_copy;
    QImage& m = &mask == &target ? (own_copy = mask.image) : mask.image;
    pixels::mask_paint(m, target.image, mx, my, w, ht, dx, dy, arg_int(e, 6, 0), arg_int(e, 7, 100), channel);
    return std::nullopt;
}

R compare(Engine& e, QtHost& h, Picture& target, Picture& source) {
    const int tx = arg_int(e, 0, 0), ty = arg_int(e, 1, 0);
    const int w = arg_int(e, 2, source.width()), ht = arg_int(e, 3, source.height());
    // Comparing can enlarge the target, so that the whole compared area lies within it.
    if (!grown(e, target, static_cast<long long>(tx) + w, static_cast<long long>(ty) + ht)) return std::nullopt;
    QImage own_copy;
    QImage& src = &source == &target ? (own_copy = source.image) : source.image;
    // The two last_diff fields are handed over to be filled in; a script reads them afterwards
    // through the "isequal" word of the draw family.
    const int c = pixels::compare_images(target.image, src, arg_int(e, 4, 0), arg_int(e, 5, 0), w, ht, tx, ty,
                                         arg_int(e, 6, 0), h.draw.last_diff_x, h.draw.last_diff_y);
    if (c < 0) return std::nullopt;
    return int_to_text(c);
}

}  // namespace

R copy_member(Engine& e, QtHost& h, Picture& target) {
    Picture* source = find_image(h, e.header[3]).picture;
    if (!source) {
        e.report_script_error("Invalid image.");
        return std::nullopt;
    }
    const std::string& m = e.header[2];
    R result;
    if (m == "copyfrom") {
        result = copy_from(e, h, target, *source);
    } else if (m == "brushfrom") {
        result = brush_from(e, target, *source);
    } else if (m == "isegual") {
        result = compare(e, h, target, *source);
    } else {
        // The dispatcher in the draw family sends four members here, so what is left is "rotate".
        // A further member sent here without its own branch would rotate too.
        QImage own_copy;
        QImage& src = source == &target ? (own_copy = source->image) : source->image;
        if (!pixels::rotate(src, target.image, e.args[0] != "0")) e.report_script_error(kTooLarge);
    }
    // The copyfrom without arguments is the one case that skips these calls.
    if (m != "copyfrom" || given(e, 0)) {
        source->synced();
        target.synced();
    }
    return result;
}

}  // namespace vyr::gui::draw
