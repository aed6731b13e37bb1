// Window outlines, see-through colours and pictures, on real windows.
#include <QBitmap>
#include <QTemporaryDir>

#include "engine_fixture.h"

namespace vyr::test {
namespace {

// A window 1 at (100, 100), 80 x 60, and whatever the test adds in "load".
std::string with_window(const std::string& body) {
    // The body runs after the window has its place, so it can use &w. It may also close "load"
    // with its own event.end and open another event, which the last event.end here then closes.
    return "event.load\n  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n  window.&w.pos(100, 100, 80, 60)\n" + body +
           "\nevent.end\n";
}

// A picture whose top-left pixel is the only one of the key colour (magenta), the rest red.
QString picture_with_one_key_pixel(const QTemporaryDir& dir) {
    QImage im(40, 30, QImage::Format_RGB32);
    im.fill(QColor(255, 0, 0));
    im.setPixel(0, 0, qRgb(255, 0, 255));
    const QString path = dir.filePath("shape.bmp");
    // BMP keeps each pixel exactly, so the key colour is still the same when the file is read
    // back.
    im.save(path, "bmp");
    return path;
}

TEST_F(EngineTest, ShapeFromAFileCutsOutTheKeyPixels) {
    QTemporaryDir dir;
    const QString file = picture_with_one_key_pixel(dir);
    start(with_window("  window.&w.shape.load(\"" + file.toStdString() + "\", 1, 1)\n  &p = draw.&w.getpixel(5, 5)"));
    settle(30);
    // The window takes the size of the picture instead of its own 80 x 60.
    EXPECT_EQ(win(1)->size(), QSize(40, 30));
    const QRegion m = win(1)->mask();
    EXPECT_FALSE(m.contains(QPoint(0, 0)));
    // The neighbours to the right and below stay, as does the last pixel (39, 29), so just the one
    // pixel is cut.
    EXPECT_TRUE(m.contains(QPoint(1, 0)));
    EXPECT_TRUE(m.contains(QPoint(0, 1)));
    EXPECT_TRUE(m.contains(QPoint(39, 29)));
    // Red is the lowest byte of a colour number, so pure red reads as 255.
    EXPECT_EQ(var("p"), "255");  // the picture became the background
}

TEST_F(EngineTest, ShapeLoadOfAMissingFileDoesNothing) {
    start(with_window("  window.&w.shape.load(\"nothing.bmp\", 1, 1)"));
    EXPECT_EQ(host_->engine.last_error, "");
    EXPECT_EQ(win(1)->size(), QSize(80, 60));
}

TEST_F(EngineTest, EllipticAndRoundedOutlines) {
    start(with_window("  window.&w.shape.elliptic(0, 0, 100, 60)"));
    settle(20);
    EXPECT_EQ(win(1)->size(), QSize(100, 60));
    EXPECT_TRUE(win(1)->mask().contains(QPoint(50, 30)));
    // (2, 2) lies in the window but outside the ellipse: (48/50)² + (28/30)² is about 1.79, and
    // inside it would be at most 1.
    EXPECT_FALSE(win(1)->mask().contains(QPoint(2, 2)));
}

struct OutlineCase {
    const char* name;
    const char* body;
    QPoint inside, outside;  // outside (-1, -1): the window has no outline
    QSize size;
};

// SquareCorners starts at (10, 10) and is 50 x 40, so the window becomes 60 x 50 and (9, 9) is
// just outside. In the last row the painted block starts at x = 5 in the image and the shape is
// moved by (30, 20), so x = 35 is the first column inside and 34 is not.
const OutlineCase kOutlines[] = {
    {"RoundedCorners", "  window.&w.shape.rect(0, 0, 80, 60, 30, 30)", {40, 30}, {0, 0}, {80, 60}},
    {"SquareCorners", "  window.&w.shape.rect(10, 10, 50, 40)", {10, 10}, {9, 9}, {60, 50}},
    {"TriangleFromSixElements",
     "  &t[0] = 0\n  &t[1] = 0\n  &t[2] = 120\n  &t[3] = 0\n  &t[4] = 0\n  &t[5] = 90\n  window.&w.shape.polygon(t)",
     {5, 5},
     {100, 80},
     {120, 90}},
    {"FiveElementsMakeNoArea",
     "  &t[0] = 0\n  &t[1] = 0\n  &t[2] = 50\n  &t[3] = 0\n  &t[4] = 0\n  window.&w.shape.polygon(t)",
     {40, 30},
     {-1, -1},
     {80, 60}},
    {"EmptyMemoryImageKeepsTheOutline",
     "  window.&w.shape.elliptic(0, 0, 80, 60)\n  draw.-1.size(0, 0)\n  window.&w.shape.from.-1(0, 0)",
     {40, 30},
     {1, 1},
     {80, 60}},
    {"MemoryImageRunsMovedByTheOffset",
     "  draw.-1.size(20, 10)\n  draw.-1.rect(5, 0, 10, 10, 255)\n  window.&w.shape.from.-1(0, 0, 20, 10, 30, 20, 0)",
     {35, 20},
     {34, 20},
     {80, 60}},
};

class OutlineTable : public EngineTest, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(OutlineTable, Shapes) {
    const OutlineCase& c = GetParam();
    start(with_window(c.body));
    settle(20);
    EXPECT_EQ(win(1)->size(), c.size);
    const QRegion m = win(1)->mask();
    // Qt gives an empty region for a window without a mask. The inside point would then fail, so
    // this case ends here.
    if (c.outside.x() < 0) {
        EXPECT_TRUE(m.isEmpty());
        return;
    }
    EXPECT_TRUE(m.contains(c.inside));
    // For the triangle (0, 0), (120, 0), (0, 90) the point (100, 80) is beyond the slanted side:
    // 100/120 + 80/90 is about 1.72, over 1. For the empty image, (1, 1) stays outside because the
    // earlier ellipse still holds.
    EXPECT_FALSE(m.contains(c.outside));
}

INSTANTIATE_TEST_SUITE_P(Appearance, OutlineTable, ::testing::ValuesIn(kOutlines),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(EngineTest, ShapeFromANamelessImageIsRefused) {
    start(with_window("  window.&w.shape.from.nothing(0, 0)"));
    EXPECT_EQ(last_message(), "Invalid image.");
}

TEST_F(EngineTest, ColourKeyMakesThosePixelsSeeThrough) {
    // Only the left half, x 0 to 39, is painted in the key colour 255, so the right half must stay
    // solid.
    start(with_window("  draw.&w.size(80, 60)\n  draw.&w.rect(0, 0, 40, 60, 255)\n  &r = window.&w.transparency(255)"));
    settle(40);
    EXPECT_EQ(var("r"), "1");
    EXPECT_FALSE(win(1)->mask().contains(QPoint(10, 10)));
    EXPECT_TRUE(win(1)->mask().contains(QPoint(50, 10)));
}

// The see-through part follows what is drawn after the key was set.
TEST_F(EngineTest, ColourKeyFollowsLaterDrawing) {
    // The body closes "load" and opens "go", so the second drawing waits until the test fires it.
    start(with_window("  draw.&w.size(80, 60)\n  draw.&w.rect(0, 0, 40, 60, 255)\n  window.&w.transparency(255)\n"
                      "event.end\nevent.go\n  draw.&w.rect(40, 0, 40, 30, 255)\n  draw.&w.rect(0, 0, 20, 20, 65280)\n"
                      "  window.&w.repaint()"));
    settle(40);
    // The right half must be solid first, or the hole looked for below would prove nothing.
    ASSERT_TRUE(win(1)->mask().contains(QPoint(50, 10)));
    host_->engine.fire_event("go", true, 0, false);
    settle(40);
    // "go" paints the key colour over x 40 to 79, y 0 to 29, which opens (50, 10). Green over the
    // first 20 x 20 pixels closes (10, 10) again. (30, 30) keeps the old key colour, and (50, 40)
    // lies below the new block.
    EXPECT_FALSE(win(1)->mask().contains(QPoint(50, 10)));
    EXPECT_TRUE(win(1)->mask().contains(QPoint(10, 10)));
    EXPECT_FALSE(win(1)->mask().contains(QPoint(30, 30)));
    EXPECT_TRUE(win(1)->mask().contains(QPoint(50, 40)));
}

TEST_F(EngineTest, AlphaClickThroughAndBack) {
    start(with_window("  &a = window.&w.transparency(, 128, 1)"));
    settle(20);
    EXPECT_EQ(var("a"), "1");
    EXPECT_NEAR(win(1)->windowOpacity(), 128 / 255.0, 0.01);
    EXPECT_TRUE(win(1)->windowFlags().testFlag(Qt::WindowTransparentForInput));
    // Qt hides a window when its flags change, so it has to be shown again after click-through is
    // set.
    EXPECT_TRUE(win(1)->isVisible());
    // Clears the first engine away before the second start; the test framework calls TearDown once
    // more when the test ends.
    TearDown();
    // The second call has no arguments and must undo both the opacity and the click-through of the
    // first.
    start(with_window("  &a = window.&w.transparency(, 128, 1)\n  &b = window.&w.transparency()"));
    settle(20);
    EXPECT_EQ(var("b"), "1");
    EXPECT_DOUBLE_EQ(win(1)->windowOpacity(), 1.0);
    EXPECT_FALSE(win(1)->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

TEST_F(EngineTest, BorderStylesAndFollowingThePosition) {
    start(with_window("  window.&w.borderstyle(3)"));
    EXPECT_FALSE(win(1)->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(host_->windows[1].follows_pos);
}

TEST_F(EngineTest, UnknownBorderStyleIsBorderlessAndFollowsOnlyWhenAsked) {
    // Both windows get the same unknown style, but only the second passes 1, so only that one may
    // follow.
    start(with_window("  window.&w.borderstyle(7)\n  &x = window.create(1)\n  window.&x.borderstyle(7, 1)"));
    EXPECT_TRUE(win(1)->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(host_->windows[1].follows_pos);
    EXPECT_TRUE(host_->windows[2].follows_pos);
}

TEST_F(EngineTest, WindowPicturesLoadAndRefuse) {
    QTemporaryDir dir;
    QImage im(30, 20, QImage::Format_RGB32);
    im.fill(QColor(0, 0, 255));
    im.save(dir.filePath("p.bmp"), "bmp");
    // The PNG really exists, so its refusal below is about the kind of file and not a missing one.
    im.save(dir.filePath("p.png"), "png");
    const std::string d = dir.path().toStdString();
    start(with_window("  window.&w.image.load(\"" + d + "/p.png\")"));
    EXPECT_EQ(last_message(), "Image must be .bmp or .jpg file.");
    TearDown();
    start(with_window("  window.&w.image.load(\"" + d + "/none.bmp\")"));
    // The message ends in a blank with no file name after it, and the comparison includes that
    // blank.
    EXPECT_EQ(last_message(), "Cannot find file ");
    TearDown();
    start(with_window("  window.&w.image.load(\"" + d + "/p.bmp\", 1, 1)\n  &p = draw.&w.getpixel(29, 19)"));
    settle(20);
    EXPECT_EQ(win(1)->size(), QSize(30, 20));
    // Pure blue is the highest byte: 255 * 65536 = 16711680, read at the last pixel of the 30 x 20
    // picture.
    EXPECT_EQ(var("p"), "16711680");
}

}  // namespace
}  // namespace vyr::test
