// The pixel routines on small pictures whose expected bytes are worked out by hand.
#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "windows/pixels.h"

using namespace vyr::gui::pixels;

namespace {

using Pixels = std::vector<quint32>;  // 0x00BBGGRR, row after row

// Blue sits in the high byte, the layout that keys and paint colours use too: bgr(10, 20, 30) is
// 0x0A141E. Nothing is masked, so a component outside 0 to 255 would spill into its neighbours.
constexpr quint32 bgr(int b, int g, int r) {
    return quint32(b) << 16 | quint32(g) << 8 | quint32(r);
}

// Bytes in memory run blue, green, red. All routines here except scaled_copy, rotate, raster_copy
// and grow leave their pictures in this format.
constexpr QImage::Format k24 = QImage::Format_BGR888;
// One 32-bit value a pixel, whose top byte is expected to be 0xff; expect_opaque checks it.
constexpr QImage::Format k32 = QImage::Format_RGB32;

// Colours of the tables: sources A, B, C, E; target fill D; black 0.
constexpr quint32 A = bgr(10, 20, 30), B = bgr(40, 50, 60), C = bgr(70, 80, 90),
                  E = bgr(11, 22, 33), D = bgr(1, 2, 3);
// Distinct colours for pictures of many pixels.
constexpr quint32 P(int i) { return bgr(10 * i + 5, i, 200 - i); }
// P(0) to P(n - 1). Blue is 10 * i + 5 and passes 255 at i = 26, so longer runs would no longer
// hold valid colours; the longest here has 20.
Pixels run_of(int n) {
    Pixels px;
    for (int i = 0; i < n; ++i) px.push_back(P(i));
    return px;
}

// Width, height and exactly w * h colours, row after row; picture() checks the count.
struct Pic {
    int w = 0, h = 0;
    Pixels px;
};

// Builds test input without the routines under test: 24-bit pictures byte by byte, others through
// setPixel, which converts to the format asked for. colours() is its inverse.
QImage picture(const Pic& p, QImage::Format format = k24) {
    EXPECT_EQ(p.px.size(), std::size_t(p.w) * std::size_t(p.h));
    QImage img(p.w, p.h, format);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const quint32 c = p.px[std::size_t(y * p.w + x)];
            const int b = int(c >> 16 & 0xff), g = int(c >> 8 & 0xff), r = int(c & 0xff);
            if (format == k24) {
                // Rows are padded to a multiple of four bytes, so a row of 3 pixels takes 12 bytes
                // and not 9. Each row therefore needs its own scanLine call instead of one running
                // pointer.
                uchar* q = img.scanLine(y) + 3 * x;
                q[0] = uchar(b), q[1] = uchar(g), q[2] = uchar(r);
            } else {
                // qRgb takes red first and sets the top byte to 0xff.
                img.setPixel(x, y, qRgb(r, g, b));
            }
        }
    return img;
}

// Reads a picture back into 0x00BBGGRR values whatever its format, so a single expected list
// serves 24-bit and 32-bit results. The top byte of 32-bit pixels is dropped here; expect_opaque
// looks at it.
Pixels colours(const QImage& img) {
    Pixels out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.format() == k24) {
                // The const accessor reads without detaching, so looking at a picture does not
                // copy data it shares with another.
                const uchar* q = img.constScanLine(y) + 3 * x;
                out.push_back(bgr(q[0], q[1], q[2]));
            } else {
                const QRgb c = img.pixel(x, y);
                out.push_back(bgr(qBlue(c), qGreen(c), qRed(c)));
            }
        }
    return out;
}

// Six digits a pixel, blue first, so a failed comparison shows the whole row of pixels at once:
// bgr(10, 20, 30) prints as 0a141e.
std::string hex(const Pixels& px) {
    std::string s;
    char buf[12];
    for (quint32 c : px) {
        std::snprintf(buf, sizeof buf, "%06x ", c);
        s += buf;
    }
    return s;
}

// A wrong size ends the helper before the colours are compared, since the two lists would not line
// up. ASSERT leaves only this function; the calling test goes on.
void expect_picture(const QImage& img, const Pic& want) {
    ASSERT_EQ(img.width(), want.w);
    ASSERT_EQ(img.height(), want.h);
    EXPECT_EQ(hex(colours(img)), hex(want.px));
}

// Every fourth byte of a 32-bit picture stays opaque.
void expect_opaque(const QImage& img) {
    // The check below reads one 32-bit value for each pixel, which would run past the row in a
    // 24-bit picture.
    ASSERT_EQ(img.format(), k32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(reinterpret_cast<const quint32*>(img.constScanLine(y))[x] >> 24, 0xffu)
                << x << "," << y;
}

// ---------------------------------------------------------------- effect_copy

struct CopyCase {
    // One row of the tables for effect_copy and scaled_copy. Fields a case leaves out keep their
    // defaults, so most cases name only the setting they are about.
    const char* name;
    Pic src, dst;
    Rect s, d;
    // The defaults mean a plain copy: mode 0, 100 percent on each channel, steps of 1, no shifts
    // and no deformation. The cycle starts at 2, which the cases for modes 1 and 2 rely on.
    EffectSettings fx{};
    bool keyed = false;
    // 0x00BBGGRR with the top byte ignored, or -1 for the source pixel at the corner of `s`. It
    // counts only when `keyed` is set.
    int key = 0;
    Pic want;
    QImage::Format format = k24;  // of both pictures before the copy
};

// Blending computes target + (source - target) * percent / 100 for each channel, with the quotient
// cut toward zero and the result kept to its low byte. Moving 3 halfway to 0 gives 3 - 1 = 2. At
// 250 percent, going from 100 toward 0 gives 100 - 250 = -150, stored as 106; at 300 percent,
// going from 0 toward 200 gives 600, stored as 88. The static table is built once, so the returned
// reference stays valid.
const std::vector<CopyCase>& effect_cases() {
    // Mode 2 shows a held colour that is renewed at pixels 2, 5 and so on; before the first
    // renewal it is black. Mode 3 adds 1 to the stored column step: step 2 becomes 3, so pixels 0
    // and 3 fill columns 0, 1 and 3, 4 while column 2 keeps D. Stored steps below 1 count as 1
    // first, which gives 2. Channel shifts are counted in bytes and held inside the row: a blue
    // shift of 3 at the last of three pixels asks for byte 9, gets byte 8, and so picks up red.
    static const std::vector<CopyCase> cases = {
        {.name = "mode 0 at 100 copies",
         .src = {3, 1, {A, B, C}}, .dst = {3, 1, {D, D, D}}, .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1},
         .want = {3, 1, {A, B, C}}},
        {.name = "32-bit pictures are read and come out at 24 bits",
         .src = {3, 1, {A, B, C}}, .dst = {3, 1, {D, D, D}}, .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1},
         .want = {3, 1, {A, B, C}}, .format = k32},
        {.name = "mode 0 at 50 moves halfway, quotient toward zero",
         .src = {2, 1, {bgr(200, 100, 0), bgr(0, 1, 255)}},
         .dst = {2, 1, {bgr(100, 101, 50), bgr(3, 0, 254)}}, .s = {0, 0, 2, 1}, .d = {0, 0, 2, 1},
         .fx = {.blue = 50, .green = 50, .red = 50},
         .want = {2, 1, {bgr(150, 101, 25), bgr(2, 0, 254)}}},
        {.name = "percentages 0 and below leave their channel",
         .src = {1, 1, {bgr(9, 9, 9)}}, .dst = {1, 1, {bgr(1, 2, 3)}}, .s = {0, 0, 1, 1},
         .d = {0, 0, 1, 1}, .fx = {.blue = 0, .green = -20, .red = 100},
         .want = {1, 1, {bgr(1, 2, 9)}}},
        {.name = "percentages above 100 overshoot and wrap",
         .src = {1, 1, {bgr(0, 7, 200)}}, .dst = {1, 1, {bgr(100, 0, 0)}}, .s = {0, 0, 1, 1},
         .d = {0, 0, 1, 1}, .fx = {.blue = 250, .green = 100, .red = 300},
         .want = {1, 1, {bgr(106, 7, 88)}}},
        {.name = "mode 1 cycle 2: green, red, blue, green",
         .src = {4, 1, {A, A, A, A}}, .dst = {4, 1, {0, 0, 0, 0}}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.mode = 1},
         .want = {4, 1, {bgr(0, 20, 0), bgr(0, 0, 30), bgr(10, 0, 0), bgr(0, 20, 0)}}},
        {.name = "mode 1 counter runs on into the next row",
         .src = {2, 2, {A, A, A, A}}, .dst = {2, 2, {0, 0, 0, 0}}, .s = {0, 0, 2, 2},
         .d = {0, 0, 2, 2}, .fx = {.mode = 1},
         .want = {2, 2, {bgr(0, 20, 0), bgr(0, 0, 30), bgr(10, 0, 0), bgr(0, 20, 0)}}},
        {.name = "mode 1 cycle 0 blends blue only",
         .src = {3, 1, {A, A, A}}, .dst = {3, 1, {0, 0, 0}}, .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1},
         .fx = {.mode = 1, .cycle = 0},
         .want = {3, 1, {bgr(10, 0, 0), bgr(10, 0, 0), bgr(10, 0, 0)}}},
        {.name = "mode 1 counts written pixels only",
         .src = {3, 1, {A, bgr(9, 9, 9), A}}, .dst = {3, 1, {0, 0, 0}}, .s = {0, 0, 3, 1},
         .d = {0, 0, 3, 1}, .fx = {.mode = 1}, .keyed = true, .key = int(bgr(9, 9, 9)),
         .want = {3, 1, {bgr(0, 20, 0), 0, bgr(0, 0, 30)}}},
        {.name = "mode 2 cycle 2: two black, then runs of three",
         .src = {7, 1, run_of(7)}, .dst = {7, 1, Pixels(7, D)}, .s = {0, 0, 7, 1},
         .d = {0, 0, 7, 1}, .fx = {.mode = 2},
         .want = {7, 1, {0, 0, P(2), P(2), P(2), P(5), P(5)}}},
        {.name = "mode 2 holds the blend; a channel at 0 percent holds black",
         .src = {3, 1, {A, A, bgr(200, 0, 50)}}, .dst = {3, 1, {D, D, bgr(100, 100, 100)}},
         .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1},
         .fx = {.mode = 2, .blue = 50, .green = 50, .red = 0},
         .want = {3, 1, {0, 0, bgr(150, 50, 0)}}},
        {.name = "mode 3 writes two-by-two blocks of every second pixel",
         .src = {4, 2, run_of(8)}, .dst = {4, 2, Pixels(8, D)}, .s = {0, 0, 4, 2},
         .d = {0, 0, 4, 2}, .fx = {.mode = 3},
         .want = {4, 2, {P(0), P(0), P(2), P(2), P(0), P(0), P(2), P(2)}}},
        {.name = "mode 3 blocks are cut at the right and bottom edges",
         .src = {3, 3, run_of(9)}, .dst = {3, 3, Pixels(9, D)}, .s = {0, 0, 3, 3},
         .d = {0, 0, 3, 3}, .fx = {.mode = 3},
         .want = {3, 3, {P(0), P(0), P(2), P(0), P(0), P(2), P(6), P(6), P(8)}}},
        {.name = "mode 3 adds one to the stored column step",
         .src = {5, 1, run_of(5)}, .dst = {5, 1, Pixels(5, D)}, .s = {0, 0, 5, 1},
         .d = {0, 0, 5, 1}, .fx = {.mode = 3, .column_step = 2},
         .want = {5, 1, {P(0), P(0), D, P(3), P(3)}}},
        {.name = "mode 3 with stored steps 0 still takes every second pixel",
         .src = {4, 1, run_of(4)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.mode = 3, .column_step = 0, .row_step = 0},
         .want = {4, 1, {P(0), P(0), P(2), P(2)}}},
        {.name = "mode 3 spreads the blended pixel over its block",
         .src = {2, 1, {bgr(100, 100, 100), A}}, .dst = {2, 1, {0, bgr(200, 200, 200)}},
         .s = {0, 0, 2, 1}, .d = {0, 0, 2, 1},
         .fx = {.mode = 3, .blue = 50, .green = 50, .red = 50},
         .want = {2, 1, {bgr(50, 50, 50), bgr(50, 50, 50)}}},
        {.name = "other modes write nothing",
         .src = {1, 1, {A}}, .dst = {1, 1, {D}}, .s = {0, 0, 1, 1}, .d = {0, 0, 1, 1},
         .fx = {.mode = 7}, .want = {1, 1, {D}}},
        {.name = "explicit key: the low bytes of blue, green and red",
         .src = {4, 1, {bgr(0x12, 0x34, 0x56), bgr(0x56, 0x34, 0x12), bgr(0x12, 0x34, 0x56), A}},
         .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1}, .d = {0, 0, 4, 1}, .keyed = true,
         .key = 0x7F123456, .want = {4, 1, {D, bgr(0x56, 0x34, 0x12), D, A}}},
        {.name = "key 0 is black",
         .src = {2, 1, {0, A}}, .dst = {2, 1, {D, D}}, .s = {0, 0, 2, 1}, .d = {0, 0, 2, 1},
         .keyed = true, .key = 0, .want = {2, 1, {D, A}}},
        {.name = "key -1 is the source pixel at the corner",
         .src = {4, 1, {A, B, A, C}}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .keyed = true, .key = -1, .want = {4, 1, {D, B, D, C}}},
        {.name = "key -1 follows the source x",
         .src = {4, 1, {A, B, A, C}}, .dst = {3, 1, Pixels(3, D)}, .s = {1, 0, 3, 1},
         .d = {0, 0, 3, 1}, .keyed = true, .key = -1, .want = {3, 1, {D, A, C}}},
        {.name = "key -1 left of the source is read from its first column",
         .src = {3, 1, {A, B, A}}, .dst = {3, 1, Pixels(3, D)}, .s = {-1, 0, 3, 1},
         .d = {0, 0, 3, 1}, .keyed = true, .key = -1, .want = {3, 1, {D, D, B}}},
        {.name = "blue shift 3 reads the next pixel, kept inside the row",
         .src = {3, 1, {bgr(1, 2, 3), bgr(4, 5, 6), bgr(7, 8, 9)}}, .dst = {3, 1, {0, 0, 0}},
         .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1}, .fx = {.blue_shift = 3},
         .want = {3, 1, {bgr(4, 2, 3), bgr(7, 5, 6), bgr(9, 8, 9)}}},
        {.name = "red shift -3 reads the previous pixel, kept inside the row",
         .src = {3, 1, {bgr(1, 2, 3), bgr(4, 5, 6), bgr(7, 8, 9)}}, .dst = {3, 1, {0, 0, 0}},
         .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1}, .fx = {.red_shift = -3},
         .want = {3, 1, {bgr(1, 2, 1), bgr(4, 5, 3), bgr(7, 8, 6)}}},
        {.name = "a huge shift reads the last byte of the row",
         .src = {3, 1, {bgr(1, 2, 3), bgr(4, 5, 6), bgr(7, 8, 9)}}, .dst = {3, 1, {0, 0, 0}},
         .s = {0, 0, 3, 1}, .d = {0, 0, 3, 1}, .fx = {.blue_shift = 1000000000},
         .want = {3, 1, {bgr(9, 2, 3), bgr(9, 5, 6), bgr(9, 8, 9)}}},
        {.name = "top-left deformation shifts the first columns most, kept inside the row",
         .src = {8, 1, run_of(8)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.deform_tl = 8}, .want = {4, 1, {P(7), P(7), P(6), P(5)}}},
        {.name = "top-right deformation shifts to the left",
         .src = {4, 1, run_of(4)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.deform_tr = 4}, .want = {4, 1, {P(0), P(0), P(0), P(0)}}},
        {.name = "negative deformation does nothing",
         .src = {4, 1, run_of(4)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.deform_tl = -8}, .want = {4, 1, run_of(4)}},
        {.name = "negative target x skips columns",
         .src = {3, 1, {A, B, C}}, .dst = {2, 1, {D, D}}, .s = {0, 0, 3, 1}, .d = {-1, 0, 3, 1},
         .want = {2, 1, {B, C}}},
        {.name = "negative target y skips rows",
         .src = {1, 3, {A, B, C}}, .dst = {1, 2, {D, D}}, .s = {0, 0, 1, 3}, .d = {0, -1, 1, 3},
         .want = {1, 2, {B, C}}},
        {.name = "negative source x skips columns",
         .src = {3, 1, {A, B, C}}, .dst = {3, 1, {D, D, D}}, .s = {-1, 0, 3, 1},
         .d = {0, 0, 3, 1}, .want = {3, 1, {D, A, B}}},
        {.name = "source x at the right edge reads the grown black column",
         .src = {2, 1, {A, B}}, .dst = {1, 1, {D}}, .s = {2, 0, 1, 1}, .d = {0, 0, 1, 1},
         .want = {1, 1, {0}}},
        {.name = "the target grows, the new area black",
         .src = {2, 1, {A, B}}, .dst = {1, 1, {D}}, .s = {0, 0, 2, 1}, .d = {2, 1, 2, 1},
         .want = {4, 2, {D, 0, 0, 0, 0, 0, A, B}}},
        {.name = "stretching repeats columns",
         .src = {2, 1, {A, B}}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 2, 1}, .d = {0, 0, 4, 1},
         .want = {4, 1, {A, A, B, B}}},
        {.name = "shrinking drops columns",
         .src = {4, 1, run_of(4)}, .dst = {2, 1, {D, D}}, .s = {0, 0, 4, 1}, .d = {0, 0, 2, 1},
         .want = {2, 1, {P(0), P(2)}}},
        {.name = "stretching repeats rows",
         .src = {1, 2, {A, B}}, .dst = {1, 4, Pixels(4, D)}, .s = {0, 0, 1, 2}, .d = {0, 0, 1, 4},
         .want = {1, 4, {A, A, B, B}}},
        {.name = "stretched rows above the source are read from its first row",
         .src = {1, 2, {A, B}}, .dst = {1, 4, Pixels(4, D)}, .s = {0, -1, 1, 2},
         .d = {0, 0, 1, 4}, .want = {1, 4, {D, A, A, A}}},
        {.name = "column step 2 leaves every second column",
         .src = {4, 1, run_of(4)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.column_step = 2}, .want = {4, 1, {P(0), D, P(2), D}}},
        {.name = "row step 2 leaves every second row",
         .src = {1, 3, {A, B, C}}, .dst = {1, 3, {D, D, D}}, .s = {0, 0, 1, 3}, .d = {0, 0, 1, 3},
         .fx = {.row_step = 2}, .want = {1, 3, {A, D, C}}},
        {.name = "steps below 1 count as 1",
         .src = {4, 1, run_of(4)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.column_step = 0, .row_step = -5}, .want = {4, 1, run_of(4)}},
    };
    // With deform_tl = 8 over four columns the shifts are 8, 6, 4 and 2, so the columns read are
    // 8, 7, 6 and 5, the first held back to 7. Where four target rows are stretched from source
    // row -1, one target row is skipped; the next still maps to row -1 and is read from row 0,
    // hence D, A, A, A.
    return cases;
}

TEST(EffectCopy, Table) {
    for (const CopyCase& c : effect_cases()) {
        SCOPED_TRACE(c.name);
        // Both pictures start in the case's format, so the 32-bit case also covers conversion of
        // source and target.
        QImage src = picture(c.src, c.format), dst = picture(c.dst, c.format);
        effect_copy(src, dst, c.s, c.d, c.keyed, c.key, c.fx);
        // The conversion happens in place and applies to the source as well, although it is only
        // read.
        EXPECT_EQ(dst.format(), k24);
        EXPECT_EQ(src.format(), k24);
        expect_picture(dst, c.want);
    }
}

// The source rectangle ends at column 3 and row 2, so the 2 x 1 source itself becomes 3 x 2, with
// black in the new area. Shrinking two columns to one reads the first of them, B.
TEST(EffectCopy, GrowsTheSourceToTheSourceRectangle) {
    QImage src = picture({2, 1, {A, B}}), dst = picture({1, 1, {D}});
    effect_copy(src, dst, {1, 0, 2, 2}, {0, 0, 1, 1}, false, 0, {});
    expect_picture(src, {3, 2, {A, B, 0, 0, 0, 0}});
    expect_picture(dst, {1, 1, {B}});
}

// Pixels are copied from left to right without a buffer. A is written over column 1 before that
// column is read, so it travels on into column 2. raster_copy behaves the other way and reads the
// old pixels.
TEST(EffectCopy, SamePictureReadsWhatItHasWritten) {
    QImage pic = picture({3, 1, {A, B, C}});
    effect_copy(pic, pic, {0, 0, 2, 1}, {1, 0, 2, 1}, false, 0, {});
    expect_picture(pic, {3, 1, {A, A, A}});
    effect_copy(pic, pic, {0, 0, 1, 1}, {3, 0, 1, 1}, false, 0, {});  // grows once for both roles
    expect_picture(pic, {4, 1, {A, A, A, A}});
}

// One picture in both roles has to satisfy both rectangles at once: width 5 comes from reading,
// height 2 from writing. The single target pixel at (0, 1) gets the first source column, A.
TEST(EffectCopy, SamePictureGrowsForBothRoles) {
    QImage pic = picture({3, 1, {A, B, C}});
    // 5 wide for reading, 2 high for writing.
    effect_copy(pic, pic, {0, 0, 5, 1}, {0, 1, 1, 1}, false, 0, {});
    expect_picture(pic, {5, 2, {A, B, C, 0, 0, A, 0, 0, 0, 0}});
}

// Unlike the tests above, these are two QImage objects that share one block of data. Writing to
// one has to detach it, or the source would change as well.
TEST(EffectCopy, TargetSharingTheSourceDataLeavesTheSourceAlone) {
    QImage src = picture({2, 1, {A, B}});
    QImage dst = src;  // same pixel data until one of them is written
    effect_copy(src, dst, {0, 0, 1, 1}, {1, 0, 1, 1}, false, 0, {});
    expect_picture(dst, {2, 1, {A, A}});
    expect_picture(src, {2, 1, {A, B}});
}

// Requests that cannot be carried out leave both pictures exactly as they were, format too.
struct Refusal {
    // `s` and `d` are applied to 2 x 2 pictures by both tests that use the list.
    const char* name;
    Rect s, d;
};

// A start past the edge is refused (3 on a width of 2), while a start exactly on it is allowed and
// reads grown black. 32000 + 1000 passes the longest side of 32767, 2 + 32767 does so on the
// source, and 30000 x 30000 has sides that fit but too large an area. INT_MAX + 1 does not fit an
// int, so the end of a rectangle must be worked out in a wider type.
const std::vector<Refusal> kRefusals = {
    {"source x beyond the source", {3, 0, 1, 1}, {0, 0, 1, 1}},
    {"source y beyond the source", {0, 3, 1, 1}, {0, 0, 1, 1}},
    {"zero source width", {0, 0, 0, 1}, {0, 0, 1, 1}},
    {"negative source height", {0, 0, 1, -1}, {0, 0, 1, 1}},
    {"zero target height", {0, 0, 1, 1}, {0, 0, 1, 0}},
    {"negative target width", {0, 0, 1, 1}, {0, 0, -2, 1}},
    {"target wider than a counter", {0, 0, 1, 1}, {0, 0, 40000, 1}},
    {"target grown past the longest side", {0, 0, 1, 1}, {32000, 0, 1000, 1}},
    {"target grown past the largest area", {0, 0, 1, 1}, {0, 0, 30000, 30000}},
    {"source grown past the longest side", {2, 0, 32767, 1}, {0, 0, 1, 1}},
    {"huge target position", {0, 0, 1, 1}, {INT_MAX, INT_MAX, 1, 1}},
};

TEST(EffectCopy, RefusedRequestsChangeNothing) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        // effect_copy turns pictures into 24 bits, so a 32-bit source would reveal a conversion
        // made before the request was checked.
        QImage src = picture({2, 2, {A, B, C, E}}, k32), dst = picture({2, 2, Pixels(4, D)});
        // copy() duplicates the pixels, so these stay a true record even if a routine wrote into
        // data shared with the originals.
        const QImage src0 = src.copy(), dst0 = dst.copy();
        effect_copy(src, dst, r.s, r.d, true, -1, {});
        EXPECT_EQ(src, src0);
        EXPECT_EQ(src.format(), k32);
        EXPECT_EQ(dst, dst0);
    }
}

// The same refusals for scaled_copy. It converts to 32 bits, so here both pictures start at 24
// bits, and a format still at 24 shows that the checks come before any conversion.
TEST(ScaledCopy, RefusedRequestsChangeNothing) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        QImage src = picture({2, 2, {A, B, C, E}}), dst = picture({2, 2, Pixels(4, D)});
        const QImage src0 = src.copy(), dst0 = dst.copy();
        scaled_copy(src, dst, r.s, r.d, {});
        EXPECT_EQ(src, src0);
        EXPECT_EQ(src.format(), k24);
        EXPECT_EQ(dst, dst0);
        EXPECT_EQ(dst.format(), k24);
    }
}

// A null picture counts as 0 x 0 and grows to the end of its rectangle: 2 x 1 for the source, 1 +
// 2 = 3 wide for the target.
TEST(EffectCopy, NullPicturesAreGrownAsBlack24Bit) {
    QImage src, dst;
    effect_copy(src, dst, {0, 0, 2, 1}, {1, 0, 2, 1}, false, 0, {});
    expect_picture(src, {2, 1, {0, 0}});
    expect_picture(dst, {3, 1, {0, 0, 0}});
    EXPECT_EQ(dst.format(), k24);
}

// ---------------------------------------------------------------- deform_shift

TEST(DeformShift, Table) {
    struct Case {
        const char* name;
        EffectSettings fx;
        // u is the column and r the row inside a target of dw x dh. The result moves the source
        // column to be read, to the right when positive.
        int u, r, dw, dh, want;
    };
    // Each corner's setting is weighted by the nearness of the pixel: top-left gives 20 * (16 - 8)
    // * (16 - 8) / 256 = 5 in the middle. Left corners add and right corners subtract, so
    // bottom-right at (15, 15) gives 20 * 225 / 256 = 17, negated. Each term and then the sum keep
    // 16 bits with sign: 100000 becomes -31072, and 20000 + 20000 becomes -25536. A zero side must
    // return 0, since it would be a divisor.
    const Case cases[] = {
        {"top-left 20 at the top-left corner", {.deform_tl = 20}, 0, 0, 16, 16, 20},
        {"top-left 20 halfway along the top", {.deform_tl = 20}, 8, 0, 16, 16, 10},
        {"top-left 20 halfway down the left", {.deform_tl = 20}, 0, 8, 16, 16, 10},
        {"top-left 20 in the middle", {.deform_tl = 20}, 8, 8, 16, 16, 5},
        {"top-left 20 at the last pixel", {.deform_tl = 20}, 15, 15, 16, 16, 0},
        {"top-left 20 on the last row", {.deform_tl = 20}, 0, 15, 16, 16, 1},
        {"top-left 20 on the right edge", {.deform_tl = 20}, 16, 0, 16, 16, 0},
        {"top-left 20 on the bottom edge", {.deform_tl = 20}, 0, 16, 16, 16, 0},
        {"top-right 20 shifts left at the top-right", {.deform_tr = 20}, 16, 0, 16, 16, -20},
        {"top-right 20 halfway along the top", {.deform_tr = 20}, 8, 0, 16, 16, -10},
        {"top-right 20 at the top-left", {.deform_tr = 20}, 0, 0, 16, 16, 0},
        {"bottom-right 20 at the last pixel", {.deform_br = 20}, 15, 15, 16, 16, -17},
        {"bottom-left 20 on the last row", {.deform_bl = 20}, 0, 15, 16, 16, 18},
        {"bottom-left 20 at the bottom-left", {.deform_bl = 20}, 0, 16, 16, 16, 20},
        {"top corners cancel halfway", {.deform_tl = 20, .deform_tr = 20}, 8, 0, 16, 16, 0},
        {"negative settings do nothing", {.deform_tl = -20, .deform_bl = -5}, 0, 8, 16, 16, 0},
        {"a term is cut to 16 bits", {.deform_tl = 100000}, 0, 0, 1, 1, -31072},
        {"the sum is cut to 16 bits", {.deform_tl = 40000, .deform_bl = 40000}, 0, 1, 1, 2, -25536},
        {"large products do not overflow", {.deform_tl = INT_MAX}, 0, 0, 32767, 32767, -1},
        {"zero width", {.deform_tl = 20}, 0, 0, 0, 16, 0},
        {"zero height", {.deform_tl = 20}, 0, 0, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deform_shift(c.fx, c.u, c.r, c.dw, c.dh), c.want);
    }
}

// ---------------------------------------------------------------- scaled_copy

TEST(ScaledCopy, Table) {
    // Mode 0 copies; other modes write two-by-two blocks. With the target starting at column -1,
    // blocks begin at columns -1 and 1. The first still covers column 0 with A and the second puts
    // C into column 1, while mode 0 drops column -1 and writes B and C. Shrinking 4 x 4 to 2 x 2
    // takes source columns and rows 0 and 2, which are P(0), P(2), P(8) and P(10).
    const std::vector<CopyCase> cases = {
        {.name = "stretch two times",
         .src = {2, 2, {A, B, C, E}}, .dst = {1, 1, {D}}, .s = {0, 0, 2, 2}, .d = {0, 0, 4, 4},
         .want = {4, 4, {A, A, B, B, A, A, B, B, C, C, E, E, C, C, E, E}}, .format = k32},
        {.name = "shrink to half",
         .src = {4, 4, run_of(16)}, .dst = {2, 2, Pixels(4, D)}, .s = {0, 0, 4, 4},
         .d = {0, 0, 2, 2}, .want = {2, 2, {P(0), P(2), P(8), P(10)}}, .format = k32},
        {.name = "24-bit pictures are read and come out at 32 bits",
         .src = {2, 1, {A, B}}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 2, 1}, .d = {0, 0, 4, 1},
         .want = {4, 1, {A, A, B, B}}},
        {.name = "mode 1 writes two-by-two blocks of every second pixel",
         .src = {4, 2, run_of(8)}, .dst = {4, 2, Pixels(8, D)}, .s = {0, 0, 4, 2},
         .d = {0, 0, 4, 2}, .fx = {.mode = 1},
         .want = {4, 2, {P(0), P(0), P(2), P(2), P(0), P(0), P(2), P(2)}}, .format = k32},
        {.name = "any mode but 0 writes blocks",
         .src = {4, 2, run_of(8)}, .dst = {4, 2, Pixels(8, D)}, .s = {0, 0, 4, 2},
         .d = {0, 0, 4, 2}, .fx = {.mode = -3},
         .want = {4, 2, {P(0), P(0), P(2), P(2), P(0), P(0), P(2), P(2)}}, .format = k32},
        {.name = "blocks starting left of the target keep their right half",
         .src = {3, 1, {A, B, C}}, .dst = {2, 2, {0, 0, 0, 0}}, .s = {0, 0, 3, 1},
         .d = {-1, 0, 3, 2}, .fx = {.mode = 1}, .want = {2, 2, {A, C, A, C}}},
        {.name = "mode 0 skips columns left of the target",
         .src = {3, 1, {A, B, C}}, .dst = {2, 2, {0, 0, 0, 0}}, .s = {0, 0, 3, 1},
         .d = {-1, 0, 3, 2}, .want = {2, 2, {B, C, B, C}}},
        {.name = "percentages and keys do not apply",
         .src = {1, 1, {A}}, .dst = {1, 1, {D}}, .s = {0, 0, 1, 1}, .d = {0, 0, 1, 1},
         .fx = {.blue = 50, .green = 0, .red = -1}, .keyed = true, .key = int(A),
         .want = {1, 1, {A}}},
        {.name = "the target grows, the new area black",
         .src = {1, 1, {A}}, .dst = {1, 1, {D}}, .s = {0, 0, 1, 1}, .d = {1, 1, 1, 1},
         .want = {2, 2, {D, 0, 0, A}}},
        {.name = "top-left deformation shifts the first columns most",
         .src = {8, 1, run_of(8)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.deform_tl = 8}, .want = {4, 1, {P(7), P(7), P(6), P(5)}}},
        {.name = "column step 2 leaves every second column",
         .src = {4, 1, run_of(4)}, .dst = {4, 1, Pixels(4, D)}, .s = {0, 0, 4, 1},
         .d = {0, 0, 4, 1}, .fx = {.column_step = 2}, .want = {4, 1, {P(0), D, P(2), D}}},
        {.name = "negative source x skips columns in mode 0",
         .src = {3, 1, {A, B, C}}, .dst = {3, 1, {D, D, D}}, .s = {-1, 0, 3, 1},
         .d = {0, 0, 3, 1}, .want = {3, 1, {D, A, B}}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage src = picture(c.src, c.format), dst = picture(c.dst, c.format);
        // scaled_copy takes no key, so `keyed` and `key` in a case have no effect; the percentages
        // are passed inside `fx` and must be ignored.
        scaled_copy(src, dst, c.s, c.d, c.fx);
        EXPECT_EQ(src.format(), k32);
        // The fourth byte must be 0xff also for pixels that came from a 24-bit source or from
        // growth.
        expect_opaque(dst);
        expect_picture(dst, c.want);
    }
}

// ---------------------------------------------------------------- mask_paint

TEST(MaskPaint, Table) {
    // G is the target's colour before painting and W the colour painted in each case of the table.
    constexpr quint32 G = bgr(10, 20, 30), W = bgr(200, 100, 0), white = bgr(255, 255, 255);
    struct Case {
        const char* name;
        Pic mask, dst;
        // mx, my is the corner read in the mask and dx, dy the corner painted in the target. Both
        // rectangles share w and h, so nothing is scaled.
        int mx, my, w, h, dx, dy;
        int opacity;
        // Only lower-case b and g choose their byte; other letters, an upper-case B among them,
        // read red.
        char channel;
        Pic want;
    };
    // The mask byte first becomes a whole percentage, which is then multiplied by the opacity and
    // cut again. Grey 128 gives 128 * 100 / 255 = 50, and at opacity 50 that leaves 25: blue goes
    // from 10 to 10 + 190 * 25 / 100 = 57. Grey 85 gives 33, and 33 * 3 / 100 is 0, so nothing
    // changes. Opacity -100 moves blue to 10 - 190 = -180, stored as 76.
    const Case cases[] = {
        {"a black mask with one white pixel changes one pixel",
         {3, 3, {0, 0, 0, 0, white, 0, 0, 0, 0}}, {3, 3, Pixels(9, G)}, 0, 0, 3, 3, 0, 0, 100, 'r',
         {3, 3, {G, G, G, G, W, G, G, G, G}}},
        {"opacity 50 through white", {1, 1, {white}}, {1, 1, {G}}, 0, 0, 1, 1, 0, 0, 50, 'r',
         {1, 1, {bgr(105, 60, 15)}}},
        {"opacity 50 through grey 128", {1, 1, {bgr(128, 128, 128)}}, {1, 1, {G}}, 0, 0, 1, 1, 0, 0,
         50, 'r', {1, 1, {bgr(57, 40, 23)}}},
        {"mask byte 254 gives 99 percent", {1, 1, {bgr(254, 254, 254)}}, {1, 1, {G}}, 0, 0, 1, 1, 0,
         0, 100, 'r', {1, 1, {bgr(198, 99, 1)}}},
        {"opacity 3 through white", {1, 1, {white}}, {1, 1, {G}}, 0, 0, 1, 1, 0, 0, 3, 'r',
         {1, 1, {bgr(15, 22, 30)}}},
        {"the mask percentage is truncated before the opacity applies", {1, 1, {bgr(85, 85, 85)}},
         {1, 1, {G}}, 0, 0, 1, 1, 0, 0, 3, 'r', {1, 1, {G}}},
        {"opacity 0 changes nothing", {1, 1, {white}}, {1, 1, {G}}, 0, 0, 1, 1, 0, 0, 0, 'r',
         {1, 1, {G}}},
        {"negative opacity pushes away from the colour", {1, 1, {white}}, {1, 1, {G}}, 0, 0, 1, 1,
         0, 0, -100, 'r', {1, 1, {bgr(76, 196, 60)}}},
        {"channel b reads the blue byte",
         {3, 1, {bgr(255, 0, 0), bgr(0, 255, 0), bgr(0, 0, 255)}}, {3, 1, {G, G, G}}, 0, 0, 3, 1,
         0, 0, 100, 'b', {3, 1, {W, G, G}}},
        {"channel g reads the green byte",
         {3, 1, {bgr(255, 0, 0), bgr(0, 255, 0), bgr(0, 0, 255)}}, {3, 1, {G, G, G}}, 0, 0, 3, 1,
         0, 0, 100, 'g', {3, 1, {G, W, G}}},
        {"channel r reads the red byte",
         {3, 1, {bgr(255, 0, 0), bgr(0, 255, 0), bgr(0, 0, 255)}}, {3, 1, {G, G, G}}, 0, 0, 3, 1,
         0, 0, 100, 'r', {3, 1, {G, G, W}}},
        {"any other letter reads red",
         {3, 1, {bgr(255, 0, 0), bgr(0, 255, 0), bgr(0, 0, 255)}}, {3, 1, {G, G, G}}, 0, 0, 3, 1,
         0, 0, 100, 'B', {3, 1, {G, G, W}}},
        {"mask and target positions", {2, 2, {0, white, 0, 0}}, {3, 3, Pixels(9, G)}, 1, 0, 1, 1,
         2, 2, 100, 'r', {3, 3, {G, G, G, G, G, G, G, G, W}}},
        {"columns left of the target are skipped", {2, 1, {white, white}}, {1, 1, {G}}, 0, 0, 2, 1,
         -1, 0, 100, 'r', {1, 1, {W}}},
        {"rows above the mask are skipped", {1, 2, {white, 0}}, {1, 2, {G, G}}, 0, -1, 1, 2, 0, 0,
         100, 'r', {1, 2, {G, W}}},
        {"columns left of the mask paint nothing", {1, 1, {white}}, {2, 1, {G, G}}, -1, 0, 2, 1, 0,
         0, 100, 'r', {2, 1, {G, W}}},
        {"the target grows, the new area black", {1, 1, {white}}, {1, 1, {G}}, 0, 0, 1, 1, 1, 1,
         100, 'r', {2, 2, {G, 0, 0, W}}},
        {"the mask grows black and paints nothing there", {1, 1, {white}}, {2, 1, {G, G}}, 0, 0, 2,
         1, 0, 0, 100, 'r', {2, 1, {W, G}}},
        {"zero width does nothing", {1, 1, {white}}, {1, 1, {G}}, 0, 0, 0, 1, 0, 0, 100, 'r',
         {1, 1, {G}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask starts at 32 bits and the target at 24, so each case also covers the conversion
        // of the mask.
        QImage mask = picture(c.mask, k32), dst = picture(c.dst);
        mask_paint(mask, dst, c.mx, c.my, c.w, c.h, c.dx, c.dy, int(W), c.opacity, c.channel);
        expect_picture(dst, c.want);
    }
}

// The rectangle starts beyond the mask's only column, so it sees just the grown black area, which
// paints nothing. What changes is the format and size of both pictures: the mask ends at 2 x 2,
// the target at 1 x 2 with D kept.
TEST(MaskPaint, ConvertsAndGrowsTheMask) {
    QImage mask = picture({1, 1, {bgr(255, 255, 255)}}, k32), dst = picture({1, 1, {D}}, k32);
    mask_paint(mask, dst, 1, 0, 1, 2, 0, 0, 0, 100, 'r');
    EXPECT_EQ(mask.format(), k24);
    EXPECT_EQ(dst.format(), k24);
    expect_picture(mask, {2, 2, {bgr(255, 255, 255), 0, 0, 0}});
    expect_picture(dst, {1, 2, {D, 0}});
}

// ---------------------------------------------------------------- blend_rect

TEST(BlendRect, Table) {
    // G fills the pictures before the call and W is painted over them, except in the case at
    // opacity 50, which brings its own colours.
    constexpr quint32 G = bgr(10, 20, 30), W = bgr(200, 100, 0);
    struct Case {
        const char* name;
        Pic pic;
        Rect r;
        int colour, opacity;
        Pic want;
        QImage::Format format = k24;
    };
    // The same rounding as in effect_copy: 255 moving halfway to 100 gives 255 - 77 = 178. Opacity
    // 200 takes 10 past 200 to 390, stored as 134. The rectangle is cut and the picture does not
    // grow. A negative x is moved to 0 with the width kept, so -2 with width 3 paints columns 0 to
    // 2; effect_copy would skip the outside columns instead.
    const Case cases[] = {
        {"opacity 50 moves halfway, quotient toward zero",
         {2, 1, {bgr(0, 100, 200), bgr(255, 255, 255)}}, {0, 0, 2, 1}, int(bgr(100, 100, 100)), 50,
         {2, 1, {bgr(50, 100, 150), bgr(178, 178, 178)}}},
        {"32-bit pictures come out at 24 bits", {1, 1, {G}}, {0, 0, 1, 1}, int(W), 100,
         {1, 1, {W}}, k32},
        {"cut at the right and bottom", {3, 3, Pixels(9, G)}, {2, 2, 5, 5}, int(W), 100,
         {3, 3, {G, G, G, G, G, G, G, G, W}}},
        {"a negative x becomes 0 and keeps the width", {4, 1, Pixels(4, G)}, {-2, 0, 3, 1}, int(W),
         100, {4, 1, {W, W, W, G}}},
        {"a negative y becomes 0 and keeps the height", {1, 4, Pixels(4, G)}, {0, -1, 1, 2}, int(W),
         100, {1, 4, {W, W, G, G}}},
        {"x beyond the picture", {2, 2, Pixels(4, G)}, {3, 0, 1, 1}, int(W), 100,
         {2, 2, Pixels(4, G)}},
        {"x at the right edge", {2, 2, Pixels(4, G)}, {2, 0, 1, 1}, int(W), 100,
         {2, 2, Pixels(4, G)}},
        {"y beyond the picture", {2, 2, Pixels(4, G)}, {0, 3, 1, 1}, int(W), 100,
         {2, 2, Pixels(4, G)}},
        {"opacity 0 changes nothing", {1, 1, {G}}, {0, 0, 1, 1}, int(W), 0, {1, 1, {G}}},
        {"opacity 200 overshoots and wraps", {1, 1, {G}}, {0, 0, 1, 1}, int(W), 200,
         {1, 1, {bgr(134, 180, 226)}}},
        {"zero width does nothing", {1, 1, {G}}, {0, 0, 0, 1}, int(W), 100, {1, 1, {G}}},
        {"negative height does nothing", {1, 1, {G}}, {0, 0, 1, -1}, int(W), 100, {1, 1, {G}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pic = picture(c.pic, c.format);
        blend_rect(pic, c.r, c.colour, c.opacity);
        expect_picture(pic, c.want);
    }
}

// ---------------------------------------------------------------- compare_images

TEST(CompareImages, Table) {
    // X occurs in the pictures only where a difference or a skipped pixel is meant.
    constexpr quint32 X = bgr(9, 9, 9);
    struct Case {
        const char* name;
        Pic target, src;
        // sx, sy is the corner in the source and tx, ty the corner in the target, with w and h
        // shared. `ignored` is a colour looked for in the source only.
        int sx, sy, w, h, tx, ty, ignored;
        // The colour of the target's pixel at the first difference, or -1 when there is none, then
        // its position counted from the corner of the rectangle.
        int want, want_x, want_y;
    };
    // Rows are searched from the top and each from the left, so X at (2, 0) is found before the
    // differences on row 1. With the source read from column 1, X is met at offset 1 and reported
    // as x = 1. Where the target had to grow, the missing pixel is black and the answer is 0, a
    // real colour and distinct from -1.
    const Case cases[] = {
        {"identical pictures", {3, 2, {A, B, C, E, A, B}}, {3, 2, {A, B, C, E, A, B}}, 0, 0, 3, 2,
         0, 0, 0, -1, 0, 0},
        {"one differing pixel", {3, 2, {A, B, C, E, A, X}}, {3, 2, {A, B, C, E, A, B}}, 0, 0, 3, 2,
         0, 0, 0, int(X), 2, 1},
        {"the first difference in row order", {3, 2, {A, B, X, E, B, C}},
         {3, 2, {A, B, C, E, A, B}},
         0, 0, 3, 2, 0, 0, 0, int(X), 2, 0},
        {"one byte differs", {1, 1, {bgr(10, 20, 31)}}, {1, 1, {A}}, 0, 0, 1, 1, 0, 0, 0,
         int(bgr(10, 20, 31)), 0, 0},
        {"a source pixel of the ignored colour is not compared", {2, 1, {A, B}}, {2, 1, {A, 0}}, 0,
         0, 2, 1, 0, 0, 0, -1, 0, 0},
        {"ignored colour other than black", {2, 1, {C, B}}, {2, 1, {A, B}}, 0, 0, 2, 1, 0, 0,
         int(A), -1, 0, 0},
        {"the answer is the target colour, position inside the rectangle", {3, 1, {B, X, E}},
         {4, 1, {A, B, C, E}}, 1, 0, 3, 1, 0, 0, 0, int(X), 1, 0},
        {"the target grows black", {1, 1, {A}}, {2, 1, {A, B}}, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0},
        {"columns left of the target are skipped", {2, 1, {A, B}}, {3, 1, {X, A, B}}, 0, 0, 3, 1,
         -1, 0, 0, -1, 0, 0},
        {"columns left of the source are skipped", {3, 1, {X, A, B}}, {2, 1, {A, B}}, -1, 0, 3, 1,
         0, 0, 0, -1, 0, 0},
        {"rows above the target are skipped", {1, 1, {A}}, {1, 2, {X, A}}, 0, 0, 1, 2, 0, -1, 0, -1,
         0, 0},
        {"zero width finds nothing", {1, 1, {A}}, {1, 1, {B}}, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target starts at 32 bits and the source at 24, so a comparison that skipped the
        // conversion would read the target wrongly.
        QImage target = picture(c.target, k32), src = picture(c.src);
        // Values other than 0 show that both positions are written even when nothing differs or
        // the rectangle is empty.
        int x = 7, y = 7;
        EXPECT_EQ(compare_images(target, src, c.sx, c.sy, c.w, c.h, c.tx, c.ty, c.ignored, x, y),
                  c.want);
        EXPECT_EQ(x, c.want_x);
        EXPECT_EQ(y, c.want_y);
    }
}

TEST(CompareImages, ConvertsAndGrowsBoth) {
    QImage target = picture({1, 1, {A}}, k32), src = picture({1, 1, {A}}, k32);
    int x = 0, y = 0;
    // The source is read at column 1, rows 0 and 1, which are black after growing to 2 x 2. Black
    // is the ignored colour, so the target's pixels there do not count. The target needs rows 1
    // and 2 and grows to 1 x 3.
    EXPECT_EQ(compare_images(target, src, 1, 0, 1, 2, 0, 1, 0, x, y), -1);  // all black: ignored
    expect_picture(src, {2, 2, {A, 0, 0, 0}});
    expect_picture(target, {1, 3, {A, 0, 0}});
    EXPECT_EQ(src.format(), k24);
    EXPECT_EQ(target.format(), k24);
}

// ---------------------------------------------------------------- rotate

// A 2 x 3 picture:  a b / c d / e f
constexpr quint32 ra = bgr(1, 0, 0), rb = bgr(2, 0, 0), rc = bgr(3, 0, 0), rd = bgr(4, 0, 0),
                  re = bgr(5, 0, 0), rf = bgr(6, 0, 0), X = bgr(9, 9, 9);
// Sides of different length and six different colours, so a turn the wrong way, a mirrored picture
// or swapped sides cannot go unnoticed.
const Pic kTwoByThree = {2, 3, {ra, rb, rc, rd, re, rf}};

TEST(Rotate, Table) {
    struct Case {
        const char* name;
        bool clockwise;
        Pic dst;
        Pic want;
    };
    // Counter-clockwise, the right column b d f becomes the top row. Clockwise, the left column
    // read from the bottom, e c a, becomes the top row. The target grows to at least 3 x 2 and
    // never shrinks. Pixels outside the turned picture keep their colour; the 5 x 1 target gains a
    // second row, whose last two pixels are black.
    const Case cases[] = {
        {"counter-clockwise", false, {1, 1, {X}}, {3, 2, {rb, rd, rf, ra, rc, re}}},
        {"clockwise", true, {1, 1, {X}}, {3, 2, {re, rc, ra, rf, rd, rb}}},
        {"a larger target keeps the rest", false, {4, 3, Pixels(12, X)},
         {4, 3, {rb, rd, rf, X, ra, rc, re, X, X, X, X, X}}},
        {"a target grown on one side only", true, {5, 1, Pixels(5, X)},
         {5, 2, {re, rc, ra, X, X, rf, rd, rb, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage src = picture(kTwoByThree), dst = picture(c.dst);
        EXPECT_TRUE(rotate(src, dst, c.clockwise));
        EXPECT_EQ(src.format(), k32);
        expect_opaque(dst);
        expect_picture(dst, c.want);
        // Conversion to 32 bits is the only change to the source; its size and colours stay.
        expect_picture(src, kTwoByThree);
    }
}

TEST(Rotate, TenByTwentyGivesAtLeastTwentyByTen) {
    QImage src(10, 20, k24);
    // A QImage made from a size and a format starts with undefined pixels, so it needs a fill
    // before single bytes are set.
    src.fill(Qt::black);
    // Three corners carry marks and the fourth, (9, 19), stays black, enough to tell both turns
    // and any mirroring apart.
    src.scanLine(0)[9 * 3] = 1;   // (9, 0) blue 1
    src.scanLine(19)[0] = 2;      // (0, 19) blue 2
    src.scanLine(0)[0] = 3;       // (0, 0) blue 3
    struct Case {
        bool clockwise;
        int w, h;  // target before
        int want_w, want_h;
        Pixels corners;  // (0,0), (19,0), (0,9), (19,9)
    };
    // Counter-clockwise, target (x, y) comes from source (9 - y, x), so (0, 0) shows the mark from
    // (9, 0). Clockwise it comes from (y, 19 - x), so (0, 0) shows the mark from (0, 19). In the
    // last case only the height grows, because 30 columns already hold the 20 needed.
    const Case cases[] = {
        {false, 1, 1, 20, 10, {bgr(1, 0, 0), 0, bgr(3, 0, 0), bgr(2, 0, 0)}},
        {true, 1, 1, 20, 10, {bgr(2, 0, 0), bgr(3, 0, 0), 0, bgr(1, 0, 0)}},
        {false, 30, 5, 30, 10, {bgr(1, 0, 0), 0, bgr(3, 0, 0), bgr(2, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockwise ? "clockwise" : "counter-clockwise");
        QImage dst(c.w, c.h, k24);
        dst.fill(Qt::black);
        ASSERT_TRUE(rotate(src, dst, c.clockwise));
        ASSERT_EQ(dst.width(), c.want_w);
        ASSERT_EQ(dst.height(), c.want_h);
        const Pixels all = colours(dst);
        const auto at = [&](int x, int y) { return all[std::size_t(y * dst.width() + x)]; };
        EXPECT_EQ(hex({at(0, 0), at(19, 0), at(0, 9), at(19, 9)}), hex(c.corners));
    }
}

// The 2 x 3 picture has to hold its own 3 x 2 result, so it grows to 3 x 3. The turn must work
// from the pixels as they were before any was overwritten. The third row is not part of the result
// and keeps e and f, followed by a grown black pixel.
TEST(Rotate, IntoItselfTurnsThePictureAsItWas) {
    QImage pic = picture(kTwoByThree);
    ASSERT_TRUE(rotate(pic, pic, true));
    expect_picture(pic, {3, 3, {re, rc, ra, rf, rd, rb, re, rf, 0}});
    pic = picture(kTwoByThree);
    ASSERT_TRUE(rotate(pic, pic, false));
    expect_picture(pic, {3, 3, {rb, rd, rf, ra, rc, re, re, rf, 0}});
}

TEST(Rotate, TargetTooLargeIsRefused) {
    // The source may be this wide because it does not grow. The turned picture would be 40000
    // high, past the longest side, and the target must stay as it was, format included.
    QImage src(40000, 1, k24);
    src.fill(Qt::white);
    QImage dst = picture({1, 1, {X}});
    EXPECT_FALSE(rotate(src, dst, true));
    expect_picture(dst, {1, 1, {X}});
    EXPECT_EQ(dst.format(), k24);
}

// Turning nothing succeeds: no growth is needed and no pixel is written.
TEST(Rotate, NullSourceLeavesTheTargetSize) {
    QImage src, dst = picture({2, 1, {A, B}});
    EXPECT_TRUE(rotate(src, dst, false));
    expect_picture(dst, {2, 1, {A, B}});
}

// ---------------------------------------------------------------- raster_copy

TEST(RasterCopy, EachOperationOnOnePixel) {
    // Source, target and brush bytes, blue / green / red: CC 0F 12, AA 33 34, F0 55 F8.
    const quint32 S = bgr(0xCC, 0x0F, 0x12), T = bgr(0xAA, 0x33, 0x34);
    const quint32 brush = bgr(0xF0, 0x55, 0xF8);
    struct Case {
        RasterOp op;
        const char* name;
        quint32 want;
    };
    // For blue, SrcErase is source AND NOT target: CC & 55 = 44. MergePaint is NOT source OR
    // target: 33 | AA = BB. PatInvert is brush XOR target: F0 ^ AA = 5A. SrcCopy and NotSrcCopy
    // ignore the target, PatCopy also the source.
    const Case cases[] = {
        {RasterOp::DstInvert, "dstinvert", bgr(0x55, 0xCC, 0xCB)},
        {RasterOp::MergeCopy, "mergecopy", bgr(0xC0, 0x05, 0x10)},
        {RasterOp::MergePaint, "mergepaint", bgr(0xBB, 0xF3, 0xFD)},
        {RasterOp::NotSrcCopy, "notsrccopy", bgr(0x33, 0xF0, 0xED)},
        {RasterOp::NotSrcErase, "notsrcerase", bgr(0x11, 0xC0, 0xC9)},
        {RasterOp::PatCopy, "patcopy", bgr(0xF0, 0x55, 0xF8)},
        {RasterOp::PatInvert, "patinvert", bgr(0x5A, 0x66, 0xCC)},
        {RasterOp::SrcAnd, "srcand", bgr(0x88, 0x03, 0x10)},
        {RasterOp::SrcCopy, "srccopy", bgr(0xCC, 0x0F, 0x12)},
        {RasterOp::SrcErase, "srcerase", bgr(0x44, 0x0C, 0x02)},
        {RasterOp::SrcInvert, "srcinvert", bgr(0x66, 0x3C, 0x26)},
    };
    for (const Case& c : cases) {
        for (const QImage::Format target_format : {k24, k32}) {
            SCOPED_TRACE(std::string(c.name) + (target_format == k24 ? " 24" : " 32"));
            ASSERT_EQ(raster_op_named(c.name), c.op);
            // The source gets the opposite format, so each operation runs across formats in both
            // directions. It is const, so raster_copy cannot convert or grow it in place.
            const QImage src = picture({1, 1, {S}}, target_format == k24 ? k32 : k24);
            QImage dst = picture({1, 1, {T}}, target_format);
            raster_copy(src, {0, 0, 1, 1}, dst, 0, 0, c.op, brush);
            // 24-bit and 32-bit targets keep their format, unlike in the other copying routines.
            EXPECT_EQ(dst.format(), target_format);
            // An operation such as DstInvert, applied to the fourth byte too, would turn 0xff into
            // 0.
            if (target_format == k32) expect_opaque(dst);
            expect_picture(dst, {1, 1, {c.want}});
        }
    }
}

// Names match exactly: case and trailing blanks count. The result is an empty optional, so a
// caller can tell an unknown name from an operation.
TEST(RasterCopy, OtherNamesAreNoOperation) {
    for (const char* name :
         {"", "SRCCOPY", "SrcCopy", "srccopy ", "blackness", "whiteness", "src"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(raster_op_named(name).has_value());
    }
}

TEST(RasterCopy, Clipping) {
    struct Case {
        const char* name;
        Pic src;
        Rect s;
        // Where the corner of `s` lands. There is no second size, because raster_copy does not
        // stretch.
        int dx, dy;
        Pic want;  // from a 2 x 2 target of D
    };
    // Nothing grows here: the rectangle is cut against both pictures, and cutting one side moves
    // the other along. A source x of -1 loses its first column, so A lands in target column 1 and
    // B, due in column 2, is cut off. The extreme positions would overflow int if offsets and ends
    // were added in that type.
    const Case cases[] = {
        {"cut at the target's right and bottom", {3, 1, {A, B, C}}, {0, 0, 3, 1}, 1, 1,
         {2, 2, {D, D, D, A}}},
        {"negative target x", {3, 1, {A, B, C}}, {0, 0, 3, 1}, -1, 0, {2, 2, {B, C, D, D}}},
        {"negative source x", {3, 1, {A, B, C}}, {-1, 0, 3, 1}, 0, 0, {2, 2, {D, A, D, D}}},
        {"negative target y", {1, 2, {A, B}}, {0, 0, 1, 2}, 0, -1, {2, 2, {B, D, D, D}}},
        {"negative source y", {1, 2, {A, B}}, {0, -1, 1, 3}, 0, 0, {2, 2, {D, D, A, D}}},
        {"cut at the source's right", {3, 1, {A, B, C}}, {2, 0, 2, 1}, 0, 0, {2, 2, {C, D, D, D}}},
        {"source beyond the source", {3, 1, {A, B, C}}, {5, 0, 1, 1}, 0, 0, {2, 2, Pixels(4, D)}},
        {"target beyond the target", {3, 1, {A, B, C}}, {0, 0, 1, 1}, 2, 0, {2, 2, Pixels(4, D)}},
        {"zero width", {3, 1, {A, B, C}}, {0, 0, 0, 1}, 0, 0, {2, 2, Pixels(4, D)}},
        {"extreme positions", {3, 1, {A, B, C}}, {INT_MIN, 0, INT_MAX, 1}, INT_MAX, 0,
         {2, 2, Pixels(4, D)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage dst = picture({2, 2, Pixels(4, D)});
        // The brush argument is 0, since SrcCopy does not use it.
        raster_copy(picture(c.src), c.s, dst, c.dx, c.dy, RasterOp::SrcCopy, 0);
        expect_picture(dst, c.want);
    }
}

// The result must be as if the source had been copied aside first: A, A, B, where effect_copy
// would give A, A, A. The second half moves to the left and combines with XOR: column 0 becomes B
// ^ A and column 1 C ^ B, with B still at its old value. Column 2 lies outside the target and
// stays C.
TEST(RasterCopy, OverlappingCopyWithinOnePictureReadsTheOldPixels) {
    QImage pic = picture({3, 1, {A, B, C}});
    raster_copy(pic, {0, 0, 2, 1}, pic, 1, 0, RasterOp::SrcCopy, 0);
    expect_picture(pic, {3, 1, {A, A, B}});
    pic = picture({3, 1, {A, B, C}});
    raster_copy(pic, {1, 0, 2, 1}, pic, 0, 0, RasterOp::SrcInvert, 0);
    expect_picture(pic, {3, 1, {A ^ B, B ^ C, C}});
}

// A third format is converted to 24 bits in the caller's picture rather than refused.
TEST(RasterCopy, OtherTargetFormatsBecome24Bit) {
    QImage dst(1, 1, QImage::Format_ARGB32);
    dst.fill(qRgb(3, 2, 1));
    raster_copy(picture({1, 1, {A}}), {0, 0, 1, 1}, dst, 0, 0, RasterOp::SrcCopy, 0);
    EXPECT_EQ(dst.format(), k24);
    expect_picture(dst, {1, 1, {A}});
}

// ---------------------------------------------------------------- fits, grow, conversions

TEST(Fits, Table) {
    struct Case {
        // 64-bit sides let callers pass sums that do not fit an int, and 100000 * 100000 is itself
        // beyond 32 bits.
        qint64 w, h;
        bool want;
    };
    // The longest side is 32767. The area has its own limit: 8192 x 8192 = 67108864 pixels still
    // fit, one more row does not. Empty sizes fit, negative ones do not, even when the other side
    // is small.
    const Case cases[] = {
        {0, 0, true},          {1, 1, true},          {32767, 2048, true},  {8192, 8192, true},
        {8192, 8193, false},   {32768, 1, false},     {1, 32768, false},    {-1, 5, false},
        {5, -1, false},        {100000, 100000, false}, {1, 1000000, false}, {32767, 32767, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(fits(c.w, c.h), c.want);
    }
}

TEST(Grow, Table) {
    struct Case {
        const char* name;
        Pic pic;
        QImage::Format format;
        int w, h;
        // Whether grow reports success. A request that needs no change counts as success; a
        // refusal leaves the picture as it was.
        bool ok;
        Pic want;
    };
    // Each side grows on its own and neither shrinks: asking 2 x 1 of a 1 x 2 picture gives 2 x 2.
    // The limits apply to that final size and not to the request, so 32767 x 1 on a picture 4096
    // high means 32767 x 4096 and is refused.
    const Case cases[] = {
        {"wider and higher, new area black", {2, 1, {A, B}}, k24, 3, 2, true,
         {3, 2, {A, B, 0, 0, 0, 0}}},
        {"wider only", {1, 2, {A, B}}, k32, 2, 1, true, {2, 2, {A, 0, B, 0}}},
        {"smaller is no change", {2, 2, {A, B, C, E}}, k24, 1, 1, true, {2, 2, {A, B, C, E}}},
        {"negative is no change", {1, 1, {A}}, k24, -5, -5, true, {1, 1, {A}}},
        {"100000 x 100000 is refused", {1, 1, {A}}, k24, 100000, 100000, false, {1, 1, {A}}},
        {"a million high is refused", {1, 1, {A}}, k24, 1, 1000000, false, {1, 1, {A}}},
        {"the largest sides together are refused", {1, 1, {A}}, k32, 32767, 32767, false,
         {1, 1, {A}}},
        {"one side kept at its size still counts for the area", {1, 4096, Pixels(4096, A)}, k24,
         32767, 1, false, {1, 4096, Pixels(4096, A)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pic = picture(c.pic, c.format);
        EXPECT_EQ(grow(pic, c.w, c.h), c.ok);
        // Unlike the drawing routines, grow keeps the format it is given.
        EXPECT_EQ(pic.format(), c.format);
        expect_picture(pic, c.want);
        if (c.format == k32) expect_opaque(pic);
    }
}

// A null picture has no format to keep and becomes 24-bit. With one side 0 there are still no
// pixels: the call succeeds and the picture stays null.
TEST(Grow, NullPictureBecomesBlack24Bit) {
    QImage pic;
    ASSERT_TRUE(grow(pic, 2, 1));
    EXPECT_EQ(pic.format(), k24);
    expect_picture(pic, {2, 1, {0, 0}});
    QImage flat;
    EXPECT_TRUE(grow(flat, 3, 0));  // still no pixels
    EXPECT_TRUE(flat.isNull());
}

TEST(Grow, IndexedPicturesKeepTheirTableAndGainBlack) {
    QImage pic(1, 1, QImage::Format_Indexed8);
    // The table holds white only, so growing has to find a place for black in it without changing
    // what index 0 means.
    pic.setColorTable({qRgb(255, 255, 255)});
    pic.setPixel(0, 0, 0);
    ASSERT_TRUE(grow(pic, 2, 1));
    EXPECT_EQ(pic.format(), QImage::Format_Indexed8);
    EXPECT_EQ(pic.pixel(0, 0), qRgb(255, 255, 255));
    // An index left at 0 for the new pixel would show white here.
    EXPECT_EQ(pic.pixel(1, 0), qRgb(0, 0, 0));
}

// Three pixels use three bits of their byte, and the other five are padding. At width 10 those
// bits become pixels 3 to 7, so they have to be set to black and not carried over. The two formats
// number the bits from opposite ends, so each needs its own run.
TEST(Grow, OneBitRowsDoNotLeakTheirPadding) {
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        SCOPED_TRACE(format == QImage::Format_Mono ? "Mono" : "MonoLSB");
        QImage pic(3, 1, format);
        pic.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        pic.fill(1);  // white, padding bits included
        ASSERT_TRUE(grow(pic, 10, 2));
        EXPECT_EQ(pic.format(), format);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(pic.pixel(x, y), x < 3 && y == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                    << x << "," << y;
    }
}

TEST(Convert, Table) {
    // Each channel is 0 or 255, values that survive the few bits a channel has in RGB16.
    // Intermediate shades would come back changed and hide what is being tested.
    const Pixels plain = {bgr(0, 0, 255), bgr(255, 255, 255), 0, bgr(255, 0, 0)};
    for (const QImage::Format from :
         {k24, k32, QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGB16,
          QImage::Format_Indexed8}) {
        SCOPED_TRACE(int(from));
        QImage start = picture({2, 2, plain}, k32).convertToFormat(from);
        ASSERT_EQ(start.format(), from);
        // Both start out sharing the data of `start`, so each conversion works from the same
        // pixels without affecting the other.
        QImage a = start, b = start;
        ASSERT_TRUE(to_24(a));
        ASSERT_TRUE(to_32(b));
        EXPECT_EQ(a.format(), k24);
        EXPECT_EQ(b.format(), k32);
        expect_picture(a, {2, 2, plain});
        expect_picture(b, {2, 2, plain});
        expect_opaque(b);
    }
    // A null picture converts successfully and stays null.
    QImage none;
    EXPECT_TRUE(to_24(none));
    EXPECT_TRUE(to_32(none));
    EXPECT_TRUE(none.isNull());
}

// ---------------------------------------------------------------- extreme arguments

// Each argument of each routine in turn takes values from far outside to far inside, with the
// others small and sensible. Pictures may grow but never shrink or pass `fits`; the
// sanitizer build checks that no byte outside a picture is touched.
TEST(ExtremeArguments, StayInsideThePictures) {
    // Values on both sides of zero and of the longest side, 32767, plus the ends of int, where
    // adding or negating in int would overflow.
    const int values[] = {INT_MIN, -40000, -5, -1, 0, 1, 3, 32767, 40000, INT_MAX};
    // The drawing modes, channel shifts and deformations with settings at or near the ends of int,
    // so that extreme settings meet extreme rectangles. Entry 6, with all four corners at INT_MAX,
    // is used again below for deform_shift.
    const EffectSettings settings[] = {
        {},
        {.mode = 3, .column_step = INT_MAX, .row_step = INT_MIN},
        {.mode = 1, .blue = INT_MAX, .green = INT_MIN, .red = 7, .cycle = INT_MAX},
        {.mode = 2, .cycle = INT_MIN},
        {.mode = 2, .column_step = 0, .row_step = 0, .cycle = 1},
        {.blue_shift = INT_MIN, .green_shift = INT_MAX, .red_shift = -7},
        {.deform_tl = INT_MAX, .deform_tr = INT_MAX, .deform_bl = INT_MAX, .deform_br = INT_MAX},
        {.deform_tl = 5, .deform_br = 40000},
    };
    // A refused call leaves the size alone and passes; a picture that did grow must have ended
    // within the limits.
    const auto check = [](const QImage& before, const QImage& after) {
        EXPECT_GE(after.width(), before.width());
        EXPECT_GE(after.height(), before.height());
        if (after.size() != before.size()) {
            EXPECT_TRUE(fits(after.width(), after.height()));
        }
    };
    // The longest argument list in use is two rectangles of four values. Routines with fewer
    // arguments ignore the tail, so some rounds simply repeat the sensible values for them.
    constexpr int kArgs = 8;
    for (int arg = 0; arg < kArgs; ++arg) {
        for (const int v : values) {
            SCOPED_TRACE("argument " + std::to_string(arg) + " = " + std::to_string(v));
            // Both rectangles start inside their pictures, so with a single value replaced the
            // others cannot be the reason for a refusal.
            int a[kArgs] = {1, 1, 2, 2, 1, 0, 2, 2};  // x, y, w, h of one rectangle, then another
            a[arg] = v;
            // Sizes and formats differ between source and target, so a mix-up of one picture's
            // bounds or pixel size with the other's can show.
            const QImage src0 = picture({5, 4, run_of(20)}, k32);
            const QImage dst0 = picture({4, 3, run_of(12)});
            for (const EffectSettings& fx : settings) {
                // Each call gets the original pictures again. Otherwise the growth from one call
                // would hide what the next one does. The copies share their data until a routine
                // writes to them.
                QImage src = src0, dst = dst0;
                // Key -1 adds the lookup of the corner pixel, which itself has to cope with
                // positions outside the source.
                effect_copy(src, dst, {a[0], a[1], a[2], a[3]}, {a[4], a[5], a[6], a[7]},
                            true, -1, fx);
                check(src0, src);
                check(dst0, dst);
                src = src0, dst = dst0;
                scaled_copy(src, dst, {a[0], a[1], a[2], a[3]}, {a[4], a[5], a[6], a[7]}, fx);
                check(src0, src);
                check(dst0, dst);
            }
            QImage src = src0, dst = dst0;
            // The source serves as the mask here. The seventh value is the opacity, so extreme
            // percentages are covered too; the eighth is unused.
            mask_paint(src, dst, a[0], a[1], a[2], a[3], a[4], a[5], int(A), a[6], 'g');
            check(src0, src);
            check(dst0, dst);
            dst = dst0;
            // The values after the rectangle become colour and opacity, so they run through the
            // extremes as well.
            blend_rect(dst, {a[0], a[1], a[2], a[3]}, a[4], a[5]);
            check(dst0, dst);
            src = src0, dst = dst0;
            int x = 0, y = 0;
            // The target comes first in this call, the reverse of the copying routines.
            compare_images(dst, src, a[0], a[1], a[2], a[3], a[4], a[5], a[6], x, y);
            check(src0, src);
            check(dst0, dst);
            for (const RasterOp op : {RasterOp::SrcCopy, RasterOp::SrcInvert}) {
                dst = dst0;
                // The const original goes in directly, as raster_copy only reads its source. The
                // seventh value is the brush, which neither of these two operations uses.
                raster_copy(src0, {a[0], a[1], a[2], a[3]}, dst, a[4], a[5], op, quint32(a[6]));
                check(dst0, dst);
            }
            (void)deform_shift(settings[6], a[0], a[1], a[2], a[3]);  // arithmetic: sanitizer
        }
    }
}

}  // namespace
