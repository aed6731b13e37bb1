/*
 * Reports the desktop's size and work area and copies screen pixels into a QImage, over the shared
 * X11 connection. A grab is first clipped to the current desktop bounds, then the root's visual
 * and pixel format decide how raw bytes become colours. The pixels arrive in horizontal bands,
 * each checked for length before its rows are converted. A missing display or failed request
 * yields an empty result, never a partly filled image.
 */
#include "platform/desktop_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/desktop_windows.h"
#include "platform/x11_connection.h"

namespace vyr::platform {

namespace {

using x11::connection;
using x11::owned;

// Each request of a grab asks for at most this many bytes of pixels: a grab of a large
// screen goes in bands instead of one reply of its whole size.
constexpr std::size_t kBandBytes = std::size_t{4} << 20;

// Walks each depth's visuals to the one the root window uses, since its red, green and blue masks
// are needed to decode pixels. Null when the server lists no such visual.
const xcb_visualtype_t* root_visual() {
    const xcb_screen_t* s = x11::screen();
    for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == s->root_visual) return v.data;
    return nullptr;
}

// How pixels of the root's depth are laid out in a reply: bits per pixel and row padding.
bool pixel_layout(xcb_connection_t* c, int depth, int& bits, int& pad) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) {
            // Storage size can differ from depth: 24-bit colour commonly occupies 32 bits per
            // pixel. Sizes that are not whole bytes are refused because convert_rows steps through
            // the data bytewise.
            bits = f.data->bits_per_pixel;
            pad = f.data->scanline_pad;
            return bits == 8 || bits == 16 || bits == 24 || bits == 32;
        }
    return false;
}

// One colour channel scaled to 8 bits from where its mask puts it.
struct Channel {
    // For example, mask 0x07E0 gives shift 5 and width 6.
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        // Without a set bit the search for the shift would never end. Width stays 0 and value()
        // then returns 0.
        if (!m) return;
        while (!((m >> shift) & 1))
            ++shift;
        while (width < 32 && ((m >> (shift + width)) & 1))
            ++width;
    }
    int value(std::uint32_t pixel) const {
        if (!width) return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        // Wide channels drop their low bits: 1023 of 10 bits becomes 1023 >> 2 = 255. Narrow ones
        // are stretched over the full range: 63 of 6 bits gives 255, and 32 gives 32 * 255 / 63 =
        // 129.
        return width >= 8 ? static_cast<int>(v >> (width - 8))
                          : static_cast<int>(v * 255 / ((1u << width) - 1));
    }
};

// Copies one band of the reply's rows into the image.
void convert_rows(const std::uint8_t* data, std::size_t stride, int bits, bool msb_first,
                  const Channel& r, const Channel& g, const Channel& b, QImage& out, int top,
                  int rows) {
    const int width = out.width();
    const int bytes = bits / 8;
    // This layout matches the image's own pixels, so whole rows can be copied without taking
    // channels apart.
    const bool plain =
        bits == 32 && !msb_first && r.mask == 0xFF0000 && g.mask == 0xFF00 && b.mask == 0xFF;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* src = data + static_cast<std::size_t>(y) * stride;
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(top + y));
        if (plain) {
            std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
            // The fourth byte carries no colour and may hold anything, while Format_RGB32 expects
            // 0xFF there.
            for (int x = 0; x < width; ++x)
                dst[x] |= 0xFF000000u;
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = src + static_cast<std::size_t>(x) * bytes;
            std::uint32_t pixel = 0;
            // Builds the pixel in the server's byte order: bytes 12 34 become 0x3412 with the
            // least significant byte first, and 0x1234 with the most significant first.
            for (int k = 0; k < bytes; ++k)
                pixel |= static_cast<std::uint32_t>(p[k]) << (8 * (msb_first ? bytes - 1 - k : k));
            dst[x] = qRgb(r.value(pixel), g.value(pixel), b.value(pixel));
        }
    }
}

} // namespace

std::optional<QRect> desktop_bounds() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    // Asked each time: the size changes with the display mode, the connection's set-up
    // data keeps the size at connection time.
    auto g = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, x11::root()), nullptr));
    if (!g) return std::nullopt;
    return QRect(0, 0, g->width, g->height);
}

std::optional<QRect> work_area() {
    xcb_ewmh_connection_t* e = x11::ewmh();
    // A window manager that has gone may leave its last work area behind.
    if (!e || !window_manager_running()) return std::nullopt;
    std::uint32_t desktop = 0;
    // Without a published current desktop, the first one's area is used.
    if (!xcb_ewmh_get_current_desktop_reply(e, xcb_ewmh_get_current_desktop(e, 0), &desktop,
                                            nullptr))
        desktop = 0;
    xcb_ewmh_get_workarea_reply_t areas;
    if (!xcb_ewmh_get_workarea_reply(e, xcb_ewmh_get_workarea(e, 0), &areas, nullptr))
        return std::nullopt;
    std::optional<QRect> out;
    if (areas.workarea_len > 0) {
        // The list can be shorter than the number of desktops: desktop 3 with a single published
        // area uses entry 0.
        const xcb_ewmh_geometry_t& a = areas.workarea[std::min(desktop, areas.workarea_len - 1)];
        out = QRect(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(a.width),
                    static_cast<int>(a.height));
    }
    // The areas point into the reply freed here, so the rectangle is copied out beforehand.
    xcb_ewmh_get_workarea_reply_wipe(&areas);
    return out;
}

ScreenPixels grab_screen(const QRect& area) {
    ScreenPixels out;
    xcb_connection_t* c = connection();
    const std::optional<QRect> desk = desktop_bounds();
    if (!c || !desk) return out;
    // The server rejects an image request that reaches outside the root window, so only the
    // overlap is asked for.
    const QRect part = area.intersected(*desk);
    if (part.isEmpty()) return out;
    const xcb_screen_t* screen = x11::screen();
    const xcb_visualtype_t* visual = root_visual();
    int bits = 0, pad = 0;
    if (!visual || !pixel_layout(c, screen->root_depth, bits, pad)) return out;
    QImage image(part.size(), QImage::Format_RGB32);
    if (image.isNull()) return out;
    const bool msb_first = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const Channel r(visual->red_mask), g(visual->green_mask), b(visual->blue_mask);
    // Bytes per row, rounded up to the server's padding. Five pixels of 24 bits padded to 32 make
    // 120 bits, rounded to 128, so 16 bytes.
    const std::size_t stride =
        (static_cast<std::size_t>(part.width()) * static_cast<std::size_t>(bits) +
         static_cast<std::size_t>(pad) - 1) /
        static_cast<std::size_t>(pad) * static_cast<std::size_t>(pad) / 8;
    // A row of 1920 pixels at 32 bits takes 7680 bytes, giving 546 rows per band. At least one row
    // is asked for even if it exceeds the limit, and the upper bound keeps the count within the
    // request's 16-bit field.
    const int band = static_cast<int>(std::clamp<std::size_t>(kBandBytes / stride, 1, 32767));
    // Each band is a separate request, so a screen that changes during the grab can differ between
    // bands.
    for (int top = 0; top < part.height(); top += band) {
        const int rows = std::min(band, part.height() - top);
        xcb_generic_error_t* error = nullptr;
        auto reply =
            owned(xcb_get_image_reply(c,
                                      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x11::root(),
                                                    static_cast<std::int16_t>(part.x()),
                                                    static_cast<std::int16_t>(part.y() + top),
                                                    static_cast<std::uint16_t>(part.width()),
                                                    static_cast<std::uint16_t>(rows), ~0u),
                                      &error));
        std::free(error);
        if (!reply) return {};
        const auto length = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
        // A shorter reply would make convert_rows read past its end. One bad band discards the
        // entire grab.
        if (length < stride * static_cast<std::size_t>(rows)) return {};
        convert_rows(xcb_get_image_data(reply.get()), stride, bits, msb_first, r, g, b, image, top,
                     rows);
    }
    out.image = std::move(image);
    // The clipped corner, not the requested one: an area starting at x = -10 yields an image whose
    // origin is x = 0.
    out.origin = part.topLeft();
    return out;
}

} // namespace vyr::platform
