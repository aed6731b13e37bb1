// Outlines from pictures and point lists, checked against regions built rectangle by rectangle.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <string>
#include <vector>

#include "windows/outline.h"

using namespace vyr::gui::outline;

namespace {

// Three bytes a pixel in memory: blue, green, red. add_runs must leave its picture in this format,
// and the run table checks that for a 32-bit picture as well.
constexpr QImage::Format k24 = QImage::Format_BGR888;

// One character per pixel: '.' black, '#' white, 'r' red, 'k' blue 0x12 green 0x34 red 0x56,
// 'K' the same bytes the other way round.
QRgb colour_of(char c) {
    switch (c) {
    case '#': return qRgb(255, 255, 255);
    case 'r': return qRgb(255, 0, 0);
    // qRgb takes red first, so the arguments run 0x56, 0x34, 0x12 to put 0x12, 0x34, 0x56 into
    // memory.
    case 'k': return qRgb(0x56, 0x34, 0x12);
    case 'K': return qRgb(0x12, 0x34, 0x56);
    default: return qRgb(0, 0, 0);
    }
}

// The first row sets the width, so later rows must be at least as long. No rows at all give a null
// picture.
QImage picture(const std::vector<std::string>& rows, QImage::Format format = k24) {
    const int w = rows.empty() ? 0 : int(rows[0].size());
    QImage img(w, int(rows.size()), format);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, colour_of(rows[std::size_t(y)][std::size_t(x)]));
    return img;
}

// The cells marked '#' as a region, one square at a time.
QRegion cells(const std::vector<std::string>& rows, int dx = 0, int dy = 0) {
    QRegion r;
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[std::size_t(y)].size()); ++x)
            if (rows[std::size_t(y)][std::size_t(x)] == '#') r += QRect(x + dx, y + dy, 1, 1);
    return r;
}

// Same pixels covered; the rectangles may be cut differently.
::testing::AssertionResult same_area(const QRegion& got, const QRegion& want) {
    // The symmetric difference is empty exactly when both regions cover the same pixels, however
    // each is cut. Comparing rectangle lists would fail on equal areas split in different places.
    if ((got ^ want).isEmpty()) return ::testing::AssertionSuccess();
    const auto list = [](const QRegion& region) {
        std::string s;
        for (const QRect& r : region)
            s += " (" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                 std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
        return s;
    };
    return ::testing::AssertionFailure() << "got" << list(got) << ", want" << list(want);
}

// `right` is exclusive: {1, 0, 3} covers pixels 1 and 2 of row 0.
struct Span {
    int left, top, right;  // final coordinates; one pixel high
};

// Top left, top right, bottom right, bottom left. The tests compare point by point, so add_runs
// has to start at the same corner and go the same way round; the direction also decides how runs
// combine with point lists in to_region.
QPolygon run_polygon(const Span& r) {
    return QPolygon(QList<QPoint>{{r.left, r.top}, {r.right, r.top}, {r.right, r.top + 1},
                                  {r.left, r.top + 1}});
}

// Turning polygons into text makes a failed comparison print the coordinates, and it checks the
// order of polygons and points as well as their values.
std::string describe(const std::vector<QPolygon>& polys) {
    std::string s;
    for (const QPolygon& p : polys) {
        s += "[";
        for (const QPoint& q : p)
            s += "(" + std::to_string(q.x()) + "," + std::to_string(q.y()) + ")";
        s += "] ";
    }
    return s;
}

TEST(OutlineRuns, Table) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // x, y, w, h is the scanned rectangle in picture coordinates; dx, dy is where its top-left
        // corner lands in the outline. The key is a colour as 0x00BBGGRR, or -1 to take it from
        // the picture.
        int x, y, w, h, dx, dy, key;
        std::vector<Span> want;
        QImage::Format format = k24;
    };
    // A run is a stretch of pixels that differ from the key. In the moving case the shift is (10 -
    // 1, 20 - 1) = (9, 19), so the run over columns 1 to 3 of row 1 becomes 10 to 12 on row 20.
    // With y = -1 and dy = 0 the shift down is 1, so picture row 0 ends up on row 1, while row -1
    // yields nothing.
    const Case cases[] = {
        {"top-left pixel is the key and the only one of its colour",
         {"r##", "###"}, 0, 0, 3, 2, 0, 0, -1, {{1, 0, 3}, {0, 1, 3}}},
        {"the same from a 32-bit picture",
         {"r##", "###"}, 0, 0, 3, 2, 0, 0, -1, {{1, 0, 3}, {0, 1, 3}}, QImage::Format_RGB32},
        {"a row without key pixels is one run over the whole row",
         {"####"}, 0, 0, 4, 1, 0, 0, 0x0000ff, {{0, 0, 4}}},
        {"key pixels split a row into runs", {"r##r#"}, 0, 0, 5, 1, 0, 0, -1,
         {{1, 0, 3}, {4, 0, 5}}},
        {"only the rectangle is scanned", {"####"}, 1, 0, 2, 1, 1, 0, 0, {{1, 0, 3}}},
        {"runs move by (dx - x, dy - y)", {"....", ".##.", "...."}, 1, 1, 2, 1, 10, 20, 0,
         {{10, 20, 12}}},
        {"key -1 is the pixel at (x, y)", {"#r#", "rr#"}, 1, 0, 2, 2, 1, 0, -1,
         {{2, 0, 3}, {2, 1, 3}}},
        {"rows above the picture are skipped", {"#.", "##"}, 0, -1, 2, 2, 0, 0, 0, {{0, 1, 1}}},
        {"key -1 above the picture is read from its first row", {"r#", "##"}, 0, -1, 2, 2, 0, 0,
         -1, {{1, 1, 2}}},
        {"columns left of the picture are skipped", {".."}, -1, 0, 3, 1, 0, 0, 0xffffff,
         {{1, 0, 3}}},
        {"key bytes are blue, green, red of 0x00BBGGRR", {"kKk"}, 0, 0, 3, 1, 0, 0, 0x00123456,
         {{1, 0, 2}}},
        {"key bytes take only the low byte of each channel", {"kKk"}, 0, 0, 3, 1, 0, 0,
         int(0xFF123456), {{1, 0, 2}}},
        {"negative width finds nothing", {"##"}, 0, 0, -2, 1, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pic = picture(c.rows, c.format);
        Outline out;
        // A scan that finds no run still succeeds, as the case of negative width shows; false is
        // kept for a picture that has no pixels or cannot grow.
        EXPECT_TRUE(add_runs(pic, c.x, c.y, c.w, c.h, c.dx, c.dy, c.key, out));
        std::vector<QPolygon> want;
        for (const Span& r : c.want) want.push_back(run_polygon(r));
        EXPECT_EQ(describe(out.polygons), describe(want));
        // Each run adds four corners to the running total that the point limit is measured
        // against.
        EXPECT_EQ(out.points, int(want.size()) * 4);
        EXPECT_FALSE(out.truncated);
        // The picture is converted in place, so the 32-bit case ends in this format too.
        EXPECT_EQ(pic.format(), k24);
    }
}

// Runs through to the region: row 0 gives columns 1 to 4 and the two rows below give 0 to 4, which
// together are the rectangle without its corner pixel.
TEST(OutlineRuns, TopLeftKeyGivesThePictureMinusThatPixel) {
    QImage pic = picture({"r###", "####", "####"});
    Outline out;
    ASSERT_TRUE(add_runs(pic, 0, 0, 4, 3, 0, 0, -1, out));
    EXPECT_TRUE(same_area(to_region(out), QRegion(0, 0, 4, 3) - QRegion(0, 0, 1, 1)));
}

// Scanning 4 x 2 on a 2 x 1 picture enlarges the caller's picture first. The new pixels are black
// and the key is black, so they add no runs and only the two white pixels remain.
TEST(OutlineRuns, PictureGrowsBlack) {
    QImage pic = picture({"##"});
    Outline out;
    ASSERT_TRUE(add_runs(pic, 0, 0, 4, 2, 0, 0, 0, out));
    EXPECT_EQ(pic.size(), QSize(4, 2));
    EXPECT_EQ(pic.pixel(3, 1), qRgb(0, 0, 0));
    EXPECT_TRUE(same_area(to_region(out), QRegion(0, 0, 2, 1)));
}

TEST(OutlineRuns, EmptyPictureLeavesTheOutline) {
    struct Case {
        const char* name;
        int w, h;
    };
    const Case cases[] = {
        {"0 wide", 0, 5}, {"0 high", 3, 0}, {"0 by 0", 0, 0}, {"negative", -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline out;
        // A polygon put in beforehand shows that the refused call neither clears nor extends what
        // is there.
        add_points({{0, 0}, {2, 0}, {2, 2}}, out);
        // A null picture can only gain pixels when both requested sides are positive, which none
        // of these sizes offers.
        QImage pic;
        EXPECT_FALSE(add_runs(pic, 0, 0, c.w, c.h, 0, 0, -1, out));
        EXPECT_EQ(out.polygons.size(), 1u);
        EXPECT_EQ(out.points, 3);
    }
}

// The one white pixel lies inside the rectangle and would make a run. An empty outline therefore
// shows that a refused growth drops the whole request instead of scanning the part that exists.
TEST(OutlineRuns, PictureThatCannotGrowIsLeftAlone) {
    QImage pic = picture({"#"});
    Outline out;
    EXPECT_FALSE(add_runs(pic, 0, 0, 40000, 1, 0, 0, 0, out));
    EXPECT_EQ(pic.size(), QSize(1, 1));
    EXPECT_TRUE(out.polygons.empty());
}

TEST(OutlineRegion, RunsBecomeTheSameRegionAsTheirPixels) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int rects;  // equal neighbouring rows share their rectangles
    };
    // The first shape counts 2 rectangles for its top row, 1 for the two equal full rows and 1 for
    // the bottom row: 4. The disc has 4 bands above, the joined pairs and the four full rows
    // making 3 more, and 4 below: 11. Rows join only when they touch, so the two rows split by a
    // gap stay 2.
    const Case cases[] = {
        {"equal rows join into one band", {"#..#", "####", "####", ".##."}, 4},
        {"a ring", {"#####", "#...#", "#...#", "#####"}, 4},
        {"a diagonal", {"#...", ".#..", "..#.", "...#"}, 4},
        {"gaps between equal rows", {"##", "..", "##"}, 2},
        {"nothing", {"...", "..."}, 0},
        {"a 16 x 16 disc",
         {"......####......", "....########....", "...##########...", "..############..",
          ".##############.", ".##############.", "################", "################",
          "################", "################", ".##############.", ".##############.",
          "..############..", "...##########...", "....########....", "......####......"},
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pic = picture(c.rows);
        Outline out;
        // The offset of 3 and -2 moves the result partly to negative y, and cells() gets the same
        // offset, so the two regions have to agree there as well.
        ASSERT_TRUE(add_runs(pic, 0, 0, pic.width(), pic.height(), 3, -2, 0, out));
        const QRegion want = cells(c.rows, 3, -2);
        const QRegion got = to_region(out);
        EXPECT_TRUE(same_area(got, want));
        // same_area ignores how a region is cut, so only this count notices a band left in pieces.
        EXPECT_EQ(got.rectCount(), c.rects);
    }
}

// Several scans into one outline give runs that repeat, touch or overlap. Their union must equal
// one scan of the whole picture, with one rectangle for each of the two rows.
TEST(OutlineRegion, OverlappingAndTouchingRunsMerge) {
    const std::vector<std::string> rows = {".###.", "#####"};
    struct Part {
        int x, w;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
    };
    const Case cases[] = {
        {"the same runs twice", {{0, 5}, {0, 5}}},
        {"a left part ending where the right part starts", {{0, 2}, {2, 3}}},
        {"parts overlapping by one column", {{0, 3}, {2, 3}}},
        {"a part inside the whole", {{0, 5}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage pic = picture(rows);
        Outline out;
        // Passing p.x both as source and as target x makes the shift 0, so each part keeps its
        // place in the picture.
        for (const Part& p : c.parts) ASSERT_TRUE(add_runs(pic, p.x, 0, p.w, 2, p.x, 0, 0, out));
        const QRegion r = to_region(out);
        EXPECT_TRUE(same_area(r, cells(rows)));
        EXPECT_EQ(r.rectCount(), 2);
    }
}

// Clockwise as seen on screen, where y grows downward, is the same order of corners as in
// run_polygon. x1 and y1 are exclusive.
std::vector<QPoint> square(int x0, int y0, int x1, int y1, bool clockwise) {
    if (clockwise) return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

TEST(OutlineRegion, PointListsUnderTheWindingRule) {
    struct Case {
        const char* name;
        std::vector<std::vector<QPoint>> lists;
        QRegion want;
    };
    // A pixel is inside when the turns around it do not add up to zero. Two squares the same way
    // round give 2 in the overlap and stay filled; opposite ways give 1 - 1 = 0 and leave a hole.
    // The square gone round twice also counts 2, which an even-odd rule would empty.
    const Case cases[] = {
        {"an L shape", {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}}},
         QRegion(0, 0, 4, 2) + QRegion(0, 2, 2, 2)},
        {"two points enclose nothing", {{{0, 0}, {5, 5}}}, QRegion()},
        {"overlapping squares the same way round add up",
         {square(0, 0, 4, 4, true), square(2, 2, 6, 6, true)},
         QRegion(0, 0, 4, 4) + QRegion(2, 2, 4, 4)},
        {"overlapping squares opposite ways round cancel where they overlap",
         {square(0, 0, 4, 4, true), square(2, 2, 6, 6, false)},
         (QRegion(0, 0, 4, 4) + QRegion(2, 2, 4, 4)) - QRegion(2, 2, 2, 2)},
        {"a square gone round twice stays filled",
         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {4, 0}, {4, 4}, {0, 4}}}, QRegion(0, 0, 4, 4)},
        {"three shapes far apart", {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}},
                                     square(20, 0, 22, 2, true), square(0, 20, 2, 22, false)},
         QRegion(0, 0, 4, 2) + QRegion(0, 2, 2, 2) + QRegion(20, 0, 2, 2) + QRegion(0, 20, 2, 2)},
        {"an L shape and a square apart", {{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}},
                                            square(10, 10, 12, 13, false)},
         QRegion(0, 0, 4, 2) + QRegion(0, 2, 2, 2) + QRegion(10, 10, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline out;
        for (const auto& pts : c.lists) add_points(pts, out);
        EXPECT_TRUE(same_area(to_region(out), c.want));
    }
}

// The slanted side is the line x + y = 8. The centre of pixel (3, 3) adds up to 7 and lies inside,
// that of (5, 5) adds up to 11 and lies outside. Pixels cut by the slope are left open.
TEST(OutlineRegion, TriangleCoversItsCornerAndNotTheFarSide) {
    Outline out;
    add_points({{0, 0}, {8, 0}, {0, 8}}, out);
    const QRegion r = to_region(out);
    EXPECT_TRUE(r.contains(QPoint(0, 0)));
    EXPECT_TRUE(r.contains(QPoint(3, 3)));
    EXPECT_FALSE(r.contains(QPoint(5, 5)));
    EXPECT_TRUE(QRect(0, 0, 8, 8).contains(r.boundingRect()));
}

TEST(OutlineRegion, PointListAgainstRuns) {
    QImage pic = picture({"####"});
    struct Case {
        const char* name;
        bool clockwise;
        QRegion want;
    };
    // The run covers columns 0 to 4 and the square 2 to 6. Turned the other way, the square
    // cancels columns 2 and 3 and leaves 0 to 2 and 4 to 6, so runs count as clockwise shapes.
    const Case cases[] = {
        {"a square going the runs' way adds", true, QRegion(0, 0, 6, 1)},
        {"a square going the other way cancels the overlap", false,
         QRegion(0, 0, 2, 1) + QRegion(4, 0, 2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline out;
        ASSERT_TRUE(add_runs(pic, 0, 0, 4, 1, 0, 0, 0, out));
        add_points(square(2, 0, 6, 1, c.clockwise), out);
        EXPECT_TRUE(same_area(to_region(out), c.want));
    }
}

TEST(OutlinePoints, Table) {
    struct Case {
        const char* name;
        std::vector<QPoint> pts;
        std::size_t polygons;
        int points;
    };
    const Case cases[] = {
        {"a triangle", {{0, 0}, {4, 0}, {0, 4}}, 1, 3},
        {"two points still make a polygon", {{0, 0}, {5, 5}}, 1, 2},
        {"no points add nothing", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outline out;
        add_points(c.pts, out);
        EXPECT_EQ(out.polygons.size(), c.polygons);
        EXPECT_EQ(out.points, c.points);
        // With an empty list there is no polygon to index.
        if (c.polygons) {
            EXPECT_EQ(out.polygons[0], QPolygon(QList<QPoint>(c.pts.begin(), c.pts.end())));
        }
        EXPECT_FALSE(out.truncated);
    }
}

// Pixel (0, 0) is black and becomes the key, so each white pixel is a run of its own. 50 rows of
// 100 runs reach 5000 polygons and, at four points each, 20000 points.
TEST(OutlineCapacity, CheckerboardStopsAtFiveThousandRuns) {
    QImage pic(200, 200, k24);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            pic.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    Outline out;
    // Reaching the limit is not a failure: the call returns true, keeps the runs that fit and
    // reports the rest through `truncated`.
    ASSERT_TRUE(add_runs(pic, 0, 0, 200, 200, 0, 0, -1, out));
    EXPECT_TRUE(out.truncated);
    ASSERT_EQ(out.polygons.size(), 5000u);  // 100 runs a row: rows 0 to 49
    EXPECT_EQ(out.points, 20000);
    EXPECT_EQ(out.polygons.front(), run_polygon({1, 0, 2}));
    // On row 49 the white pixels have even x, so the last one is at 198.
    EXPECT_EQ(out.polygons.back(), run_polygon({198, 49, 199}));
    // Once full, the outline drops point lists too.
    add_points({{0, 0}, {1, 0}, {1, 1}}, out);
    EXPECT_EQ(out.polygons.size(), 5000u);
    const QRegion r = to_region(out);
    EXPECT_TRUE(r.contains(QPoint(1, 0)));
    EXPECT_FALSE(r.contains(QPoint(0, 0)));
    EXPECT_TRUE(r.contains(QPoint(198, 49)));
    // This pixel is white in the picture but belongs to row 50, the first one past the limit.
    EXPECT_FALSE(r.contains(QPoint(1, 50)));
}

TEST(OutlineCapacity, PolygonLimit) {
    Outline out;
    // One point each keeps the total at 5000, far from the point limit, so only the number of
    // polygons can stop the next call.
    for (int i = 0; i < kMaxPolygons; ++i) add_points({{i, 0}}, out);
    EXPECT_FALSE(out.truncated);
    add_points({{0, 0}}, out);  // polygon 5001
    EXPECT_TRUE(out.truncated);
    EXPECT_EQ(out.polygons.size(), 5000u);
    EXPECT_EQ(out.points, 5000);
}

TEST(OutlineCapacity, PointLimit) {
    Outline out;
    add_points(std::vector<QPoint>(19998, QPoint(1, 1)), out);
    // A list is taken whole or not at all: 19998 + 3 is one too many, and none of the three points
    // is kept.
    add_points({{0, 0}, {1, 0}, {1, 1}}, out);  // 20001 points: left out
    EXPECT_TRUE(out.truncated);
    EXPECT_EQ(out.polygons.size(), 1u);
    // Cleared by hand so that the next check shows what the following call does to the flag.
    out.truncated = false;
    add_points({{0, 0}, {1, 0}}, out);  // exactly 20000
    EXPECT_FALSE(out.truncated);
    EXPECT_EQ(out.points, 20000);
    QImage pic = picture({"#"});
    EXPECT_TRUE(add_runs(pic, 0, 0, 1, 1, 0, 0, 0, out));  // four more points do not fit
    EXPECT_TRUE(out.truncated);
    EXPECT_EQ(out.polygons.size(), 2u);
}

}  // namespace
