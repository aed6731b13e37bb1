#include "windows/pixels.h"

#include <QList>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vyr::gui::pixels {
namespace {

constexpr QImage::Format k24 = QImage::Format_BGR888;
constexpr QImage::Format k32 = QImage::Format_RGB32;

// The bytes of a 0x00BBGGRR colour in the memory order of a 24-bit pixel.
std::array<uchar, 3> bytes_of(int colour) {
    return {uchar(colour >> 16), uchar(colour >> 8), uchar(colour)};
}

// d moved p percent of the way to s; the quotient truncates toward zero and the byte wraps.
inline uchar blend(uchar d, uchar s, int p) {
    return uchar(d + qint64(int(s) - int(d)) * p / 100);
}

// A stored step below 1 would never finish a copy and counts as 1; the block modes add one.
// Capped so the counters cannot overflow: any step past a side ends the loop the same way.
int step_of(int stored, bool blocks) {
    const int s = std::clamp(stored, 1, kMaxSide + 1);
    return blocks ? s + 1 : s;
}

// Copy rectangles wider or higher than a counter can count do nothing, like empty ones.
bool usable(const Rect& r) {
    return r.w > 0 && r.h > 0 && r.w <= kMaxSide && r.h <= kMaxSide;
}

bool deforms(const EffectSettings& fx) {
    return fx.deform_tl > 0 || fx.deform_tr > 0 || fx.deform_bl > 0 || fx.deform_br > 0;
}

bool indexed(QImage::Format f) {
    return f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Indexed8;
}

// The colour-table entry that paints a new area black, adding black when the table has room.
uint black_index(QImage& img) {
    QList<QRgb> table = img.colorTable();
    for (qsizetype i = 0; i < table.size(); ++i)
        if ((table[i] & 0xffffff) == 0) return uint(i);
    if (table.size() < (img.depth() == 1 ? 2 : 256)) {
        table.append(qRgb(0, 0, 0));
        img.setColorTable(table);
        return uint(table.size() - 1);
    }
    qsizetype darkest = 0;
    for (qsizetype i = 1; i < table.size(); ++i)
        if (qGray(table[i]) < qGray(table[darkest])) darkest = i;
    return uint(darkest);
}

// `pic` (may be null) on a black w x h picture of format `fmt`.
QImage enlarged(const QImage& pic, int w, int h, QImage::Format fmt) {
    QImage out(w, h, fmt);
    if (out.isNull()) return out;
    if (!pic.isNull()) {
        if (indexed(fmt)) out.setColorTable(pic.colorTable());
        out.setDotsPerMeterX(pic.dotsPerMeterX());
        out.setDotsPerMeterY(pic.dotsPerMeterY());
    }
    if (indexed(fmt))
        out.fill(black_index(out));
    else
        out.fill(Qt::black);
    const int depth = out.depth();
    for (int y = 0; y < pic.height(); ++y) {
        const uchar* from = pic.constScanLine(y);
        uchar* to = out.scanLine(y);
        if (depth >= 8) {
            std::memcpy(to, from, std::size_t(pic.width()) * std::size_t(depth / 8));
            continue;
        }
        // One bit per pixel: whole bytes, then only the picture's bits of the last byte, so
        // the old row padding does not show up in the new area.
        const int whole = pic.width() / 8, rest = pic.width() % 8;
        std::memcpy(to, from, std::size_t(whole));
        if (rest) {
            const uchar keep = fmt == QImage::Format_MonoLSB ? uchar((1u << rest) - 1)
                                                             : uchar(0xffu << (8 - rest));
            to[whole] = uchar((from[whole] & keep) | (to[whole] & ~keep));
        }
    }
    return out;
}

struct Need {
    QImage* pic = nullptr;
    qint64 w = 0, h = 0;  // at least this size
};

// The picture of `n` in format `fmt` and its needed size into `out`; `out` stays null when
// nothing has to change. False when it would not fit or memory runs out.
bool prepared(const Need& n, QImage::Format fmt, QImage& out) {
    const QImage& pic = *n.pic;
    const qint64 w = std::max<qint64>(pic.width(), n.w), h = std::max<qint64>(pic.height(), n.h);
    const bool bigger = w > pic.width() || h > pic.height();
    if (bigger && !fits(w, h)) return false;
    if (pic.isNull()) {
        if (w <= 0 || h <= 0) return true;  // still no pixels
        out = enlarged(QImage(), int(w), int(h), fmt);
        return !out.isNull();
    }
    if (pic.format() == fmt && !bigger) return true;
    QImage converted = pic.format() == fmt ? pic : pic.convertToFormat(fmt);
    if (converted.isNull()) return false;
    out = bigger ? enlarged(converted, int(w), int(h), fmt) : converted;
    return !out.isNull();
}

// Converts and grows one or two pictures, all or nothing. The same picture named twice
// gets the larger of both sizes.
bool ready(QImage::Format fmt, Need a, Need b = {}) {
    if (b.pic == a.pic) {
        a.w = std::max(a.w, b.w);
        a.h = std::max(a.h, b.h);
        b.pic = nullptr;
    }
    QImage na, nb;
    if (!prepared(a, fmt, na)) return false;
    if (b.pic && !prepared(b, fmt, nb)) return false;
    if (!na.isNull()) a.pic->swap(na);
    if (!nb.isNull()) b.pic->swap(nb);
    return true;
}

// A source column in 16 bits, then kept inside the row.
inline int source_column(qint64 column, int width) {
    return std::clamp<int>(qint16(column), 0, width - 1);
}

// The state of one effect_copy shared by its rows.
struct EffectRun {
    const EffectSettings& fx;
    Rect s, d;
    const uchar* sbits;
    qsizetype sbpl;
    int swidth, sheight;
    uchar* dbits;
    qsizetype dbpl;
    int dwidth, dheight;
    bool keyed;
    std::array<uchar, 3> key;
};

template <int Mode>
void effect_rows(const EffectRun& e) {
    const EffectSettings& fx = e.fx;
    const Rect &s = e.s, &d = e.d;
    const int cstep = step_of(fx.column_step, Mode == 3), rstep = step_of(fx.row_step, Mode == 3);
    const int p[3] = {fx.blue, fx.green, fx.red};
    // A shift past the whole row reads the same edge byte as one just past it.
    const int row_bytes = e.swidth * 3;
    const int shift[3] = {std::clamp(fx.blue_shift, -row_bytes, row_bytes),
                          std::clamp(fx.green_shift, -row_bytes, row_bytes),
                          std::clamp(fx.red_shift, -row_bytes, row_bytes)};
    const bool shifted = shift[0] || shift[1] || shift[2];
    const bool deformed = deforms(fx);

    // Source columns of the visited destination columns: one division per column, not per pixel.
    std::vector<int> base, byte_at;
    for (int u = 0; u < d.w; u += cstep) {
        base.push_back(s.x + u * s.w / d.w);
        byte_at.push_back(source_column(base.back(), e.swidth) * 3);
    }

    int c = 0;  // channel counter of modes 1 and 2, running over the whole copy
    uchar held[3] = {0, 0, 0};
    for (int r = 0; r < d.h; r += rstep) {
        if (s.y + r < 0 || d.y + r < 0) continue;
        const int sr = std::clamp(s.y + r * s.h / d.h, 0, e.sheight - 1);
        const uchar* srow = e.sbits + qsizetype(sr) * e.sbpl;
        uchar* drow = e.dbits + qsizetype(d.y + r) * e.dbpl;
        uchar* below = d.y + r + 1 < e.dheight ? drow + e.dbpl : nullptr;
        for (int i = 0, u = 0; u < d.w; u += cstep, ++i) {
            const int du = d.x + u;
            if (s.x + u < 0 || du < 0 || du >= e.dwidth) continue;
            int at = byte_at[std::size_t(i)];
            if (deformed)
                at = source_column(qint64(base[std::size_t(i)]) + deform_shift(fx, u, r, d.w, d.h),
                                   e.swidth) * 3;
            uchar sb[3];
            if (shifted) {
                for (int k = 0; k < 3; ++k)
                    sb[k] = srow[std::clamp(at + k + shift[k], 0, row_bytes - 1)];
            } else {
                sb[0] = srow[at];
                sb[1] = srow[at + 1];
                sb[2] = srow[at + 2];
            }
            if (e.keyed && sb[0] == e.key[0] && sb[1] == e.key[1] && sb[2] == e.key[2]) continue;
            uchar* dp = drow + qsizetype(du) * 3;
            if constexpr (Mode == 0 || Mode == 3) {
                for (int k = 0; k < 3; ++k)
                    if (p[k] > 0) dp[k] = blend(dp[k], sb[k], p[k]);
                if constexpr (Mode == 3) {
                    const bool right = du + 1 < e.dwidth;
                    if (right) std::memcpy(dp + 3, dp, 3);
                    if (below) {
                        uchar* bp = below + qsizetype(du) * 3;
                        std::memcpy(bp, dp, 3);
                        if (right) std::memcpy(bp + 3, dp, 3);
                    }
                }
            } else {
                c = c >= fx.cycle ? 0 : c + 1;  // c + 1 > cycle, without overflowing
                if constexpr (Mode == 1) {
                    if (c <= 2 && p[c] > 0) dp[c] = blend(dp[c], sb[c], p[c]);
                } else {
                    if (c == 0)
                        for (int k = 0; k < 3; ++k)
                            if (p[k] > 0) held[k] = blend(dp[k], sb[k], p[k]);
                    std::memcpy(dp, held, 3);
                }
            }
        }
    }
}

uchar apply(RasterOp op, uchar s, uchar d, uchar p) {
    switch (op) {
    case RasterOp::DstInvert: return uchar(~d);
    case RasterOp::MergeCopy: return uchar(p & s);
    case RasterOp::MergePaint: return uchar(~s | d);
    case RasterOp::NotSrcCopy: return uchar(~s);
    case RasterOp::NotSrcErase: return uchar(~(s | d));
    case RasterOp::PatCopy: return p;
    case RasterOp::PatInvert: return uchar(p ^ d);
    case RasterOp::SrcAnd: return uchar(s & d);
    case RasterOp::SrcCopy: return s;
    case RasterOp::SrcErase: return uchar(s & ~d);
    case RasterOp::SrcInvert: return uchar(s ^ d);
    }
    return d;
}

}  // namespace

bool fits(qint64 w, qint64 h) {
    return w >= 0 && h >= 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxArea;
}

bool to_24(QImage& pic) { return ready(k24, {&pic, 0, 0}); }
bool to_32(QImage& pic) { return ready(k32, {&pic, 0, 0}); }

bool grow(QImage& pic, int w, int h) {
    return ready(pic.isNull() ? k24 : pic.format(), {&pic, w, h});
}

std::optional<RasterOp> raster_op_named(std::string_view name) {
    static constexpr std::pair<std::string_view, RasterOp> kNames[] = {
        {"dstinvert", RasterOp::DstInvert},     {"mergecopy", RasterOp::MergeCopy},
        {"mergepaint", RasterOp::MergePaint},   {"notsrccopy", RasterOp::NotSrcCopy},
        {"notsrcerase", RasterOp::NotSrcErase}, {"patcopy", RasterOp::PatCopy},
        {"patinvert", RasterOp::PatInvert},     {"srcand", RasterOp::SrcAnd},
        {"srccopy", RasterOp::SrcCopy},         {"srcerase", RasterOp::SrcErase},
        {"srcinvert", RasterOp::SrcInvert}};
    for (const auto& [n, op] : kNames)
        if (n == name) return op;
    return std::nullopt;
}

void raster_copy(const QImage& src, Rect s, QImage& dst, int dx, int dy, RasterOp op,
                 quint32 brush) {
    qint64 sx = s.x, sy = s.y, tx = dx, ty = dy, w = s.w, h = s.h;
    // Cut what lies left of or above either picture, then what lies beyond either.
    if (sx < 0) w += sx, tx -= sx, sx = 0;
    if (tx < 0) w += tx, sx -= tx, tx = 0;
    if (sy < 0) h += sy, ty -= sy, sy = 0;
    if (ty < 0) h += ty, sy -= ty, ty = 0;
    w = std::min({w, qint64(src.width()) - sx, qint64(dst.width()) - tx});
    h = std::min({h, qint64(src.height()) - sy, qint64(dst.height()) - ty});
    if (w <= 0 || h <= 0) return;
    if (dst.format() != k24 && dst.format() != k32 && !to_24(dst)) return;
    // The source part is copied first, so a picture copied onto itself reads its old pixels.
    QImage part = src.copy(int(sx), int(sy), int(w), int(h));
    if (part.isNull()) return;
    if (part.format() != dst.format()) {
        part = part.convertToFormat(dst.format());
        if (part.isNull()) return;
    }
    const int bpp = dst.format() == k24 ? 3 : 4;
    const auto pat = bytes_of(int(brush));
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const uchar* sp = part.constScanLine(y);
        uchar* dp = dbits + (ty + y) * dbpl + tx * bpp;
        if (op == RasterOp::SrcCopy) {
            std::memcpy(dp, sp, std::size_t(w) * std::size_t(bpp));
            continue;
        }
        for (int x = 0; x < w; ++x, sp += bpp, dp += bpp) {
            for (int k = 0; k < 3; ++k) dp[k] = apply(op, sp[k], dp[k], pat[std::size_t(k)]);
            if (bpp == 4) dp[3] = 0xff;  // 32-bit pictures keep an opaque fourth byte
        }
    }
}

int deform_shift(const EffectSettings& fx, int u, int r, int dw, int dh) {
    if (dw <= 0 || dh <= 0 || dw > kMaxSide || dh > kMaxSide) return 0;
    u = std::clamp(u, 0, dw);
    r = std::clamp(r, 0, dh);
    const qint64 area = qint64(dw) * dh;
    // 64-bit products cannot overflow here: sides below 2^15 and settings below 2^31.
    const auto term = [area](qint64 cols, qint64 rows, int setting) -> qint16 {
        return setting <= 0 ? qint16(0) : qint16(cols * (rows * setting) / area);
    };
    const qint64 left = dw - u, top = dh - r;
    return qint16(qint64(term(left, top, fx.deform_tl)) - term(u, top, fx.deform_tr) -
                  term(u, r, fx.deform_br) + term(left, r, fx.deform_bl));
}

void effect_copy(QImage& src, QImage& dst, Rect s, Rect d, bool keyed, int key,
                 const EffectSettings& fx) {
    if (!usable(s) || !usable(d)) return;
    if (src.width() < s.x || src.height() < s.y) return;
    if (!ready(k24, {&src, qint64(s.x) + s.w, qint64(s.y) + s.h},
               {&dst, qint64(d.x) + d.w, qint64(d.y) + d.h}))
        return;
    if (src.isNull() || dst.isNull()) return;
    // The target's pixels first: that detaches it from a source sharing its data.
    uchar* dbits = dst.bits();
    EffectRun e{fx,          s,           d,     src.constBits(), src.bytesPerLine(),
                src.width(), src.height(), dbits, dst.bytesPerLine(), dst.width(),
                dst.height(), keyed,       bytes_of(key)};
    if (keyed && key == -1) {
        const uchar* kp = e.sbits + qsizetype(std::clamp(s.y, 0, e.sheight - 1)) * e.sbpl +
                          std::clamp(s.x, 0, e.swidth - 1) * 3;
        e.key = {kp[0], kp[1], kp[2]};
    }
    switch (fx.mode) {
    case 0: effect_rows<0>(e); break;
    case 1: effect_rows<1>(e); break;
    case 2: effect_rows<2>(e); break;
    case 3: effect_rows<3>(e); break;
    default: break;  // other modes write nothing
    }
}

void scaled_copy(QImage& src, QImage& dst, Rect s, Rect d, const EffectSettings& fx) {
    if (!usable(s) || !usable(d)) return;
    if (src.width() < s.x || src.height() < s.y) return;
    if (!ready(k32, {&src, qint64(s.x) + s.w, qint64(s.y) + s.h},
               {&dst, qint64(d.x) + d.w, qint64(d.y) + d.h}))
        return;
    if (src.isNull() || dst.isNull()) return;
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine(), sbpl = src.bytesPerLine();
    const uchar* sbits = src.constBits();
    const int sw = src.width(), sh = src.height(), tw = dst.width(), th = dst.height();
    const bool blocks = fx.mode != 0;
    const int cstep = step_of(fx.column_step, blocks), rstep = step_of(fx.row_step, blocks);
    const bool deformed = deforms(fx);
    std::vector<qint64> base;
    for (int u = 0; u < d.w; u += cstep) base.push_back(qint64(s.x) + u * s.w / d.w);

    for (int r = 0; r < d.h; r += rstep) {
        if (s.y + r < 0 || d.y + r < 0) continue;
        const int sr = std::clamp(s.y + r * s.h / d.h, 0, sh - 1);
        const auto* srow = reinterpret_cast<const quint32*>(sbits + qsizetype(sr) * sbpl);
        auto* drow = reinterpret_cast<quint32*>(dbits + qsizetype(d.y + r) * dbpl);
        quint32* below = d.y + r + 1 < th ? drow + dbpl / 4 : nullptr;
        for (int i = 0, u = 0; u < d.w; u += cstep, ++i) {
            const qint64 du = qint64(d.x) + u;
            if (!blocks && (s.x + u < 0 || du < 0)) continue;
            qint64 column = base[std::size_t(i)];
            if (deformed) column += deform_shift(fx, u, r, d.w, d.h);
            const quint32 px = srow[source_column(column, sw)];
            if (du >= 0 && du < tw) drow[du] = px;
            if (!blocks) continue;
            if (du + 1 >= 0 && du + 1 < tw) drow[du + 1] = px;
            if (below) {
                if (du >= 0 && du < tw) below[du] = px;
                if (du + 1 >= 0 && du + 1 < tw) below[du + 1] = px;
            }
        }
    }
}

void mask_paint(QImage& mask, QImage& dst, int mx, int my, int w, int h, int dx, int dy,
                int colour, int opacity, char channel) {
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
    if (!ready(k24, {&mask, qint64(mx) + w, qint64(my) + h},
               {&dst, qint64(dx) + w, qint64(dy) + h}))
        return;
    if (mask.isNull() || dst.isNull()) return;
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine(), mbpl = mask.bytesPerLine();
    const uchar* mbits = mask.constBits();
    const int ch = channel == 'g' ? 1 : channel == 'b' ? 0 : 2;
    const auto cb = bytes_of(colour);
    // Columns left of the mask have no mask byte and paint nothing, like a black mask.
    const qint64 j0 = std::max({qint64(0), -qint64(dx), -qint64(mx)});
    const qint64 j1 = std::min<qint64>(w, qint64(dst.width()) - dx);
    for (int i = 0; i < h; ++i) {
        if (my + i < 0 || dy + i < 0) continue;
        const uchar* mrow = mbits + qsizetype(my + i) * mbpl;
        uchar* drow = dbits + qsizetype(dy + i) * dbpl;
        for (qint64 j = j0; j < j1; ++j) {
            const int m = mrow[(mx + j) * 3 + ch];
            const qint64 g = qint64(opacity) * (m * 100 / 255) / 100;
            uchar* tp = drow + (dx + j) * 3;
            for (int k = 0; k < 3; ++k)
                tp[k] = uchar(tp[k] + g * (int(cb[std::size_t(k)]) - tp[k]) / 100);
        }
    }
}

void blend_rect(QImage& pic, Rect r, int colour, int opacity) {
    if (r.w <= 0 || r.h <= 0) return;
    if (pic.width() < r.x || pic.height() < r.y) return;
    if (!to_24(pic) || pic.isNull()) return;
    // A negative corner moves to 0 without shortening the rectangle.
    const int x = std::max(r.x, 0), y = std::max(r.y, 0);
    const int w = std::min(r.w, pic.width() - x), h = std::min(r.h, pic.height() - y);
    const auto cb = bytes_of(colour);
    uchar* bits = pic.bits();
    const qsizetype bpl = pic.bytesPerLine();
    for (int i = 0; i < h; ++i) {
        uchar* p = bits + qsizetype(y + i) * bpl + qsizetype(x) * 3;
        for (int j = 0; j < w; ++j, p += 3)
            for (int k = 0; k < 3; ++k)
                p[k] = uchar(p[k] + qint64(opacity) * (int(cb[std::size_t(k)]) - p[k]) / 100);
    }
}

int compare_images(QImage& target, QImage& src, int sx, int sy, int w, int h, int tx, int ty,
                   int ignored, int& diff_x, int& diff_y) {
    diff_x = diff_y = 0;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return -1;
    if (!ready(k24, {&src, qint64(sx) + w, qint64(sy) + h},
               {&target, qint64(tx) + w, qint64(ty) + h}))
        return -1;
    if (src.isNull() || target.isNull()) return -1;
    const auto ign = bytes_of(ignored);
    const uchar* sbits = src.constBits();
    const uchar* tbits = target.constBits();
    const qsizetype sbpl = src.bytesPerLine(), tbpl = target.bytesPerLine();
    // Columns left of the source have no source pixel to compare.
    const qint64 j0 = std::max({qint64(0), -qint64(tx), -qint64(sx)});
    const qint64 j1 = std::min<qint64>(w, qint64(target.width()) - tx);
    for (int i = 0; i < h; ++i) {
        if (sy + i < 0 || ty + i < 0) continue;
        const uchar* srow = sbits + qsizetype(sy + i) * sbpl;
        const uchar* trow = tbits + qsizetype(ty + i) * tbpl;
        for (qint64 j = j0; j < j1; ++j) {
            const uchar* sp = srow + (sx + j) * 3;
            const uchar* tp = trow + (tx + j) * 3;
            if (sp[0] == ign[0] && sp[1] == ign[1] && sp[2] == ign[2]) continue;
            if (sp[0] == tp[0] && sp[1] == tp[1] && sp[2] == tp[2]) continue;
            diff_x = int(j);
            diff_y = i;
            return tp[2] | tp[1] << 8 | tp[0] << 16;
        }
    }
    return -1;
}

bool rotate(QImage& src, QImage& dst, bool clockwise) {
    const int sw = src.width(), sh = src.height();
    QImage before;  // turning a picture into itself reads this copy of it
    QImage* from = &src;
    if (&src == &dst) {
        before = src;
        from = &before;
    }
    if (!ready(k32, {from, 0, 0}, {&dst, sh, sw})) return false;
    if (sw == 0 || sh == 0) return true;
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine(), sbpl = from->bytesPerLine();
    const uchar* sbits = from->constBits();
    for (int y = 0; y < sh; ++y) {
        const auto* srow = reinterpret_cast<const quint32*>(sbits + qsizetype(y) * sbpl);
        for (int x = 0; x < sw; ++x) {
            // Clockwise (x, y) -> (H - 1 - y, x); counter-clockwise (x, y) -> (y, W - 1 - x).
            const qsizetype row = clockwise ? x : sw - 1 - x;
            const int col = clockwise ? sh - 1 - y : y;
            reinterpret_cast<quint32*>(dbits + row * dbpl)[col] = srow[x];
        }
    }
    return true;
}

}  // namespace vyr::gui::pixels
