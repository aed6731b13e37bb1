// The "draw" family on memory images and window backgrounds, read back pixel by pixel.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "engine_fixture.h"

namespace vyr::test {
namespace {

struct DrawCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* body;  // runs in "load"
    // Pairs of variable name and expected text, checked after "load" has run.
    std::vector<std::pair<const char*, const char*>> expect;
};

// Colours are 0x00BBGGRR: 255 red, 65280 green, 16711680 blue, 16777215 white.
const DrawCase kCases[] = {
    {"MemoryIdsComeBackAfterDelete",
     "&a = draw.mem.create()\n&b = draw.mem.create()\ndraw.mem.delete(-1)\n&c = draw.mem.create()\n"
     "&e1 = draw.mem.exists(-2)\n&e2 = draw.mem.exists(-7)\n&e3 = draw.mem.exists(-300)",
     {{"a", "-1"}, {"b", "-2"}, {"c", "-1"}, {"e1", "1"}, {"e2", "0"}, {"e3", "-1"}}},
    {"DrawingOnANeverMadeIdMakesItAndGrowsIt",
     "draw.-5.line(0, 0, 10, 10, 1, 255)\n&w = draw.-5.width()\n&h = draw.-5.height()\n&ex = draw.mem.exists(-5)\n"
     "&on = draw.-5.getpixel(5, 5)\n&off = draw.-5.getpixel(0, 9)",
     {{"w", "10"}, {"h", "10"}, {"ex", "1"}, {"on", "255"}, {"off", "0"}}},
    {"MainAndAnyWordStartingWithMNameWindowZero",
     "window.main.pos(10, 10, 64, 48)\ndraw.main.size(33, 22)\n&a = draw.main.width()\n&b = draw.mouse.width()",
     {{"a", "33"}, {"b", "33"}}},
    {"GetpixelStopsAtTheFirstEmptyX",
     "draw.-1.size(4, 4)\ndraw.-1.setpixel(1, 1, 255)\ndraw.-1.setpixel(2, 2, 65280)\n"
     "&r = draw.-1.getpixel(1, 1, 2, 2, , 5)\n&out = draw.-1.getpixel(4, 0)",
     {{"r", "255^^65280"}, {"out", "-1"}}},
    {"FilledRectangle",
     "draw.-1.rect(0, 0, 10, 10, 255)\n&r = draw.-1.getpixel(0, 0, 9, 9, 5, 5)\n&w = draw.-1.width()",
     {{"r", "255^^255^^255"}, {"w", "10"}}},
    {"OutlineOfWidthTwoLiesInsideTheSquare",
     "draw.-1.size(12, 12)\ndraw.-1.rect(0, 0, 10, 10, 255, 2)\n"
     "&r = draw.-1.getpixel(0, 0, 1, 1, 2, 2, 9, 9, 8, 8)\n&s = draw.-1.getpixel(5, 1, 5, 2, 10, 5)",
     {{"r", "255^^255^^0^^255^^255"}, {"s", "255^^0^^0"}}},
    {"TranslucentRectangleDarkensHalfway",
     "draw.-1.rect(0, 0, 10, 10, 16777215)\ndraw.-1.rect(0, 0, 10, 10, 0, 0, 50)\n"
     "&r = draw.-1.getpixel(0, 0, 9, 9)",
     {{"r", "8421504^^8421504"}}},
    {"TranslucentEllipseBlendsOnlyInside",
     "draw.-1.rect(0, 0, 10, 10, 16777215)\ndraw.-1.ellipse(0, 0, 10, 10, 0, 0, 50)\n"
     "&r = draw.-1.getpixel(5, 5, 0, 0)",
     {{"r", "8421504^^16777215"}}},
    {"TranslucentRedOutlineKeysOnBlack",
     "draw.-1.rect(0, 0, 10, 10, 16777215)\ndraw.-1.rect(0, 0, 10, 10, 255, 2, 50, 0, 0)\n"
     "&r = draw.-1.getpixel(0, 5, 5, 5)",
     // white toward red by half: blue and green 255 - 127 = 128, red stays 255
     {{"r", "8421631^^16777215"}}},
    {"FilledTriangleFromAnArray",
     "&p[0] = 0\n&p[1] = 0\n&p[2] = 9\n&p[3] = 0\n&p[4] = 0\n&p[5] = 9\n&p[6] = 7\n"
     "draw.-1.size(10, 10)\ndraw.-1.polygon(0, 0, p, 255)\n&r = draw.-1.getpixel(1, 1, 8, 8, 0, 9)",
     {{"r", "255^^0^^255"}}},
    {"PolygonScaledAndMoved",
     "&p[0] = 0\n&p[1] = 0\n&p[2] = 4\n&p[3] = 0\n&p[4] = 4\n&p[5] = 4\n&p[6] = 0\n&p[7] = 4\n"
     "draw.-1.size(20, 20)\ndraw.-1.polygon(10, 10, p, 65280, 0, 200)\n"
     "&r = draw.-1.getpixel(9, 9, 10, 10, 17, 17, 19, 19)",
     {{"r", "0^^65280^^65280^^0"}}},
    {"SizesAreBoundedAndNegativeMeansEmpty",
     "draw.-1.size(7, 3)\ndraw.-1.size(100000, 100000)\n&a = draw.-1.width()\ndraw.-1.width(-4)\n&b = draw.-1.width()",
     {{"a", "7"}, {"b", "0"}}},
    {"LoadOfAnUnknownKindDrawsNothing",
     "draw.-1.size(3, 3)\n&r = draw.-1.load(\"x.gif\", 1, 1)\n&w = draw.-1.width()",
     {{"r", "0^^0"}, {"w", "3"}}},
    {"CopyWithSrcInvertXorsSameSizeCopies",
     "draw.-1.rect(0, 0, 2, 2, 255)\ndraw.-2.rect(0, 0, 2, 2, 65535)\ndraw.-2.copymode(srcinvert)\n"
     "draw.-2.copyfrom.-1(0, 0, 2, 2)\n&r = draw.-2.getpixel(1, 1)",
     {{"r", "65280"}}},
    {"UnknownCopyModeChangesNothing",
     "draw.-1.rect(0, 0, 2, 2, 255)\ndraw.-2.rect(0, 0, 2, 2, 65535)\ndraw.-2.copymode(bogus)\n"
     "draw.-2.copyfrom.-1(0, 0, 2, 2)\n&r = draw.-2.getpixel(1, 1)",
     {{"r", "255"}}},
    {"HalfCopyIsKeptForTheNextCopyWithM",
     "draw.-1.rect(0, 0, 2, 2, 16777215)\ndraw.-2.rect(0, 0, 2, 2, 0)\n"
     "draw.-2.copyfrom.-1(0, 0, 2, 2, 0, 0, 2, 2, 50)\n&a = draw.-2.getpixel(0, 0)\n"
     "draw.-3.rect(0, 0, 2, 2, 0)\ndraw.-3.copyfrom.-1(0, 0, 2, 2, 0, 0, 2, 2, m)\n&b = draw.-3.getpixel(1, 1)",
     {{"a", "8355711"}, {"b", "8355711"}}},
    {"FullCopyTakesSizeAndPixels",
     "draw.-1.rect(0, 0, 6, 4, 255)\ndraw.-2.copyfrom.-1()\n&r = draw.-2.width()\n&h = draw.-2.height()\n"
     "&p = draw.-2.getpixel(5, 3)",
     {{"r", "6"}, {"h", "4"}, {"p", "255"}}},
    {"RotationTurnsTheSize",
     "draw.-1.size(10, 20)\ndraw.-1.setpixel(0, 0, 255)\ndraw.-2.rotate.-1(1)\n"
     "&w = draw.-2.width()\n&h = draw.-2.height()\n&p = draw.-2.getpixel(19, 0)\n"
     "draw.-3.rotate.-1(0)\n&q = draw.-3.getpixel(0, 9)",
     {{"w", "20"}, {"h", "10"}, {"p", "255"}, {"q", "255"}}},
    {"IdenticalPicturesCompareEqual",
     "draw.-1.rect(0, 0, 5, 5, 255)\ndraw.-2.copyfrom.-1()\n&r = draw.-1.isegual.-2()\n&x = draw.isequal.x()",
     {{"r", ""}, {"x", "0"}}},
    {"ComparisonFindsTheFirstDifference",
     "draw.-1.rect(0, 0, 5, 5, 255)\ndraw.-2.copyfrom.-1()\ndraw.-1.setpixel(3, 2, 65280)\n"
     "&r = draw.-1.isegual.-2()\n&x = draw.isequal.x()\n&y = draw.isequal.y()",
     {{"r", "65280"}, {"x", "3"}, {"y", "2"}}},
    {"MaskWithOneWhitePixelPaintsOnePixel",
     "draw.-1.size(3, 3)\ndraw.-1.setpixel(1, 1, 16777215)\ndraw.-2.size(3, 3)\n"
     "draw.-2.brushfrom.-1(0, 0, 3, 3, 0, 0, 255)\n&r = draw.-2.getpixel(0, 0, 1, 1, 2, 2, 1, 0)",
     {{"r", "0^^255^^0^^0"}}},
    {"CopyFromANamelessSourceIsRefused",
     "draw.-1.size(3, 3)\ndraw.-1.copyfrom.nothing(0, 0)\n&w = draw.-1.width()",
     {{"w", "3"}}},
    {"ExtremeNumbersDrawOnlyWhereThePictureIs",
     "draw.-1.size(4, 4)\ndraw.-1.rect(-2147483647, -2147483647, 10, 10, 255, 2147483647)\n"
     "draw.-1.ellipse(2147483000, 0, 600, 4, 255, 0, 50)\ndraw.-1.line(-2147483647, 1, -2147483000, 1, 100000, 255)\n"
     "&p[0] = 2147483647\n&p[1] = 0\n&p[2] = -2147483647\n&p[3] = 3\ndraw.-1.polygon(0, 0, p, 65280, 3, 1000)\n"
     "&w = draw.-1.width()\n&h = draw.-1.height()",
     {{"w", "4"}, {"h", "4"}}},
    {"OneBitPictureKeepsOnlyBlackAndWhite",
     "draw.-1.rect(0, 0, 2, 1, 16777215)\ndraw.-1.setpixel(1, 0, 3355443)\ndraw.-1.pixelformat(1)\n"
     "&r = draw.-1.getpixel(0, 0, 1, 0)",
     {{"r", "16777215^^0"}}},
    {"FifteenBitPictureDropsTheLowBits",
     "draw.-1.size(1, 1)\ndraw.-1.setpixel(0, 0, 460551)\ndraw.-1.pixelformat(15)\n&r = draw.-1.getpixel(0, 0)",
     // 0x070707: each channel 7 keeps only its top five bits, 0
     {{"r", "0"}}},
};

// Each row runs in a fixture object, and so an engine, of its own. The rows rely on this: memory
// images start out absent, which is why FilledRectangle can expect its picture to have grown to a
// width of exactly 10.
class DrawTable : public EngineTest, public ::testing::WithParamInterface<DrawCase> {};

// Wraps the row's body in a "load" event and reads the variables afterwards. start() returns only
// after it has waited for "load", so nothing more has to be awaited here. For FilledRectangle the
// three points asked of getpixel come back as the single value "255^^255^^255".
TEST_P(DrawTable, Runs) {
    const DrawCase& c = GetParam();
    // The newline before "event.end" is supplied here because the last statement of a body does
    // not end with one.
    start(std::string("event.load\n") + c.body + "\nevent.end\n");
    // EXPECT rather than ASSERT, so that one run shows each variable of the row that is wrong,
    // labelled with its name.
    for (const auto& [name, want] : c.expect) EXPECT_EQ(var(name), want) << name;
}

// Without the name generator GoogleTest would number the rows, and a failure would have to be
// counted back to its row. With it, a single row can be picked by a filter on its own name.
INSTANTIATE_TEST_SUITE_P(Draw, DrawTable, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// An opacity of 50 given to a rectangle applies to that one drawing: the stored red percentage is
// still 100 afterwards. The ellipse in the next test behaves differently, so the two commands must
// not be merged without keeping this difference.
TEST_F(EngineTest, TranslucentRectangleKeepsTheEffectPercentages) {
    start("event.load\n  draw.-1.rect(0, 0, 10, 10, 0, 0, 50)\nevent.end\n");
    EXPECT_EQ(host_->draw.effects.red, 100);
}

// Here the opacity of 50 stays behind in all three stored percentages. This is pinned as behaviour
// that scripts can observe, in contrast to the rectangle above.
TEST_F(EngineTest, TranslucentEllipseLeavesItsOpacityInTheEffectPercentages) {
    start("event.load\n  draw.-1.ellipse(0, 0, 10, 10, 0, 0, 50)\nevent.end\n");
    EXPECT_EQ(host_->draw.effects.red, 50);
    EXPECT_EQ(host_->draw.effects.green, 50);
    EXPECT_EQ(host_->draw.effects.blue, 50);
}

// The message must carry the name just as the script wrote it.
TEST_F(EngineTest, MissingPictureFileIsReportedByName) {
    start("event.load\n  &r = draw.-1.load(\"nothing-here.bmp\")\nevent.end\n");
    EXPECT_EQ(last_message(), "Image cannot be found : nothing-here.bmp");
    EXPECT_EQ(var("r"), "");
}

// Negative ids name memory images, and paint accepts only a window, so the command has to end in
// the window index error.
TEST_F(EngineTest, PaintOnAMemoryImageIsRefused) {
    start("event.load\n  draw.-1.paint(0, 0)\nevent.end\n");
    EXPECT_EQ(last_message(), "The window index is invalid.");
}

// Checks the message only. That the old size survives such a request is covered by the row
// SizesAreBoundedAndNegativeMeansEmpty, where the width remains 7.
TEST_F(EngineTest, TooLargeASizeIsReported) {
    start("event.load\n  draw.-1.size(100000, 100000)\nevent.end\n");
    EXPECT_EQ(last_message(), "The picture would be too large.");
}

// Saved files come back with the pixels they were saved with, at each depth a bitmap
// can have, and as greyscale or colour JPEG.
TEST_F(EngineTest, SavedPicturesLoadBack) {
    // The directory and the files saved in it are removed when this object goes out of scope, also
    // when an ASSERT leaves the test early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path is pasted into string literals of the script, so it must not contain a double
    // quote.
    const std::string d = dir.path().toStdString();
    // The picture is red in columns 0 to 7 and white in columns 8 to 15. Loading it at (2, 3)
    // moves its corners: (0, 0) lands on (2, 3), and (15, 7) lands on (2 + 15, 3 + 7) = (17, 10).
    // Those are the two points read into p, expected red and white.
    start("event.load\n"
          "  draw.-1.rect(0, 0, 16, 8, 255)\n"
          "  draw.-1.rect(8, 0, 8, 8, 16777215)\n"
          "  &s32 = draw.-1.save(\"" + d + "/a32.bmp\")\n"
          "  &s24 = draw.-1.save(\"" + d + "/a24.bmp\", 24)\n"
          "  &s8 = draw.-1.save(\"" + d + "/a8.bmp\", 8)\n"
          "  &s4 = draw.-1.save(\"" + d + "/a4.bmp\", 4)\n"
          "  &s1 = draw.-1.save(\"" + d + "/a1.bmp\", 1)\n"
          "  &s16 = draw.-1.save(\"" + d + "/a16.bmp\", 16)\n"
          "  &sj = draw.-1.save(\"" + d + "/g.jpg\", 90, 1)\n"
          "  &l = draw.-2.load(\"" + d + "/a24.bmp\", 2, 3)\n"
          "  &p = draw.-2.getpixel(2, 3, 17, 10)\n"
          "event.end\n");
    for (const char* v : {"s32", "s24", "s8", "s4", "s1", "s16", "sj"}) EXPECT_EQ(var(v), "success") << v;
    // The value of a successful bitmap load is the width and height of the picture, not the point
    // where it was drawn.
    EXPECT_EQ(var("l"), "16^^8");
    EXPECT_EQ(var("p"), "255^^16777215");
    const std::pair<const char*, int> depths[] = {{"a32", 32}, {"a24", 24}, {"a8", 8}, {"a4", 4}, {"a1", 1}, {"a16", 16}};
    for (const auto& [name, bits] : depths) {
        QFile f(dir.filePath(QString(name) + ".bmp"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // Thirty bytes reach just past the bit depth field of a bitmap: the file header takes 14
        // bytes, and the field is the two bytes at offset 14 of the header that follows, so bytes
        // 28 and 29.
        const QByteArray head = f.read(30);
        // The field is little-endian and the largest depth is 32, so its low byte alone holds the
        // value. The cast keeps a byte from being read as a negative char.
        EXPECT_EQ(static_cast<unsigned char>(head[28]), bits) << name;
        // Read with QImage directly, so the file is checked without going through the script's own
        // load command.
        const QImage im(dir.filePath(QString(name) + ".bmp"));
        ASSERT_FALSE(im.isNull()) << name;
        EXPECT_EQ(im.size(), QSize(16, 8)) << name;
        // Red and white survive every depth but one bit, where red is dark enough for black;
        // 16 bits keep the top five or six bits of each channel.
        const QColor white(im.pixel(15, 7)), red(im.pixel(0, 0));
        // A full five-bit channel is 31, and 31 * 8 = 248 = 0xf8. The bound therefore holds
        // whether or not the low three bits are filled in when the channel is widened to eight.
        EXPECT_GE(std::min({white.red(), white.green(), white.blue()}), 0xf8) << name;
        if (bits == 1) {
            EXPECT_EQ(red, QColor(Qt::black)) << name;
        } else {
            EXPECT_GE(red.red(), 0xf8) << name;
            // Neither channel can be negative, so a sum of 0 means that both are 0.
            EXPECT_EQ(red.green() + red.blue(), 0) << name;
        }
    }
    const QImage jpg(dir.filePath("g.jpg"));
    ASSERT_FALSE(jpg.isNull());
    // Half of the picture is pure red, so this can hold only if the colour was dropped on saving.
    EXPECT_TRUE(jpg.isGrayscale());
}

// A million-point poly-line one pixel wide: drawn in bounded time and memory, no crash.
TEST_F(EngineTest, MillionPointPolygonIsDrawn) {
    // Uses "go" instead of "load" because the array has to be filled from C++ after the engine
    // exists and before the polygon is drawn.
    start("event.go\n  draw.-1.size(100, 100)\n  draw.-1.polygon(0, 0, zig, 255, 1)\n"
          "  &p = draw.-1.getpixel(0, 0)\nevent.end\n");
    // Filling the array through the engine's variable table avoids compiling a script with two
    // million assignments.
    int v = host_->engine.vars.find_or_create("zig");
    // Point k has its x in element 2k and its y in element 2k + 1. The line jumps between the left
    // and right edges while y runs from 0 to 99 and starts over: k = 0 gives (0, 0), k = 1 gives
    // (99, 1), k = 100 gives (0, 0) again. Each point lies inside the 100 by 100 picture.
    for (std::int64_t k = 0; k < 1'000'000; ++k) {
        host_->engine.vars.set_element(v, 2 * k, std::to_string(k % 2 == 0 ? 0 : 99));
        host_->engine.vars.set_element(v, 2 * k + 1, std::to_string(k % 100));
    }
    host_->engine.fire_event("go", true, 0, false);
    // Pixel (0, 0) is the very first point, so it must be red once the line has been drawn.
    EXPECT_EQ(var("p"), "255");
}

// Picture files cut short or not pictures at all are reported, and nothing is drawn.
TEST_F(EngineTest, DamagedPictureFilesAreReported) {
    QTemporaryDir dir;
    QImage im(64, 64, QImage::Format_RGB32);
    im.fill(Qt::red);
    // The cut files start as valid pictures, so their first bytes are a genuine header and the
    // failure comes from what is absent after it.
    for (const char* ext : {"bmp", "jpg"}) {
        const QString full = dir.filePath(QString("full.") + ext);
        ASSERT_TRUE(im.save(full));
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Forty bytes end inside a bitmap's headers, which take at least 14 + 40 = 54 bytes, and
        // come before any picture data of a JPEG.
        const QByteArray head = f.read(40);
        QFile cut(dir.filePath(QString("cut.") + ext));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(head);
    }
    QFile junk(dir.filePath("junk.ico"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an icon at all");
    // Flushes the text to disk before the engine opens the file. The cut files need no such call,
    // as each is closed when its loop turn ends.
    junk.close();
    const std::string d = dir.path().toStdString();
    for (const char* name : {"cut.bmp", "cut.jpg", "junk.ico"}) {
        // start() first stops the engine of the previous turn, so each file meets an empty error
        // record and a new image -1.
        start("event.load\n  draw.-1.size(5, 5)\n  &r = draw.-1.load(\"" + d + "/" + name +
              "\")\n  &w = draw.-1.width()\nevent.end\n");
        EXPECT_EQ(last_message(), "Image cannot be read : " + d + "/" + name) << name;
        EXPECT_EQ(var("r"), "") << name;
        // A failed load must leave the existing picture at its size of 5.
        EXPECT_EQ(var("w"), "5") << name;
    }
}

// A stored icon is scaled to the size asked for (32 by default) and drawn at the point given.
TEST_F(EngineTest, IconIsScaledToTheAskedSize) {
    QTemporaryDir dir;
    // The stored icon is 16 by 16, a size that neither load below asks for, so both results need
    // scaling.
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(255, 0, 0));
    const QString path = dir.filePath("red.ico");
    ASSERT_TRUE(icon.save(path, "ico"));
    const std::string p = path.toStdString();
    // The first icon has the default size 32 and covers 4 to 35 in both directions: (35, 35) is
    // its last pixel and (37, 37) is outside. The second is 8 wide and covers 40 to 47, so (47,
    // 47) is inside and (49, 49) outside.
    start("event.load\n  draw.-1.size(60, 60)\n"
          "  &a = draw.-1.load(\"" + p + "\", 4, 4)\n"
          "  &a_in = draw.-1.getpixel(35, 35)\n  &a_out = draw.-1.getpixel(37, 37)\n"
          "  &b = draw.-1.load(\"" + p + "\", 40, 40, 8, 8)\n"
          "  &b_in = draw.-1.getpixel(47, 47)\n  &b_out = draw.-1.getpixel(49, 49)\n"
          "  &w = draw.-1.width()\nevent.end\n");
    EXPECT_EQ(last_message(), "");
    // For an icon the value is a single number, the size it was drawn at, where a bitmap gives
    // width and height.
    EXPECT_EQ(var("a"), "32");
    EXPECT_EQ(var("a_in"), "255");
    EXPECT_NE(var("a_out"), "255");
    EXPECT_EQ(var("b"), "8");
    EXPECT_EQ(var("b_in"), "255");
    EXPECT_NE(var("b_out"), "255");
    // Both icons fit within the picture, which keeps its width.
    EXPECT_EQ(var("w"), "60");
}

// Fonts differ between machines, so the test compares results with each other instead of expecting
// exact pixels or widths. Image -2 stays blank and serves as the reference: a comparison that
// finds no difference gives an empty string.
TEST_F(EngineTest, TextIsDrawnAndMeasured) {
    start("event.load\n"
          "  draw.-1.size(80, 30)\n"
          "  draw.-2.size(80, 30)\n"
          "  draw.-1.text(2, 2, , , abc, 255)\n"
          "  &diff = draw.-1.isegual.-2(0, 0, 80, 30, 0, 0, 1)\n"
          "  &w = draw.-1.text.getwidth(abc)\n"
          "  &w20 = draw.-1.text.ex.getwidth(0, 0, abc, , 20)\n"
          "  &w40 = draw.-1.text.ex.getwidth(0, 0, abc, , 40)\n"
          "  &rot = draw.-3.text.ex(0, 0, abc, , 20, 255, 1, , 90)\n"
          "event.end\n");
    EXPECT_NE(var("diff"), "");  // something was written
    EXPECT_GT(std::stoi(var("w")), 0);
    const int w20 = std::stoi(var("w20")), w40 = std::stoi(var("w40"));
    // Twice the size should give about twice the width. Asking only for more than one and a half
    // times leaves room for rounding and hinting: with w20 = 30, w40 must exceed 45.
    EXPECT_GT(w40, w20 * 3 / 2);
    EXPECT_GT(std::stoi(var("rot")), 0);
}

// The box is the whole picture, 200 by 40, so centred text has its middle near column 100. The
// test finds the leftmost and rightmost columns holding ink and takes the point halfway between
// them.
TEST_F(EngineTest, BoxAlignmentCentresTheText) {
    start("event.load\n"
          "  draw.-1.size(200, 40)\n"
          "  &tw = draw.-1.text.getwidth(mmm)\n"
          "  draw.-1.text(0, 0, 200, 40, mmm, 16777215, center, center)\n"
          "event.end\n");
    // The script's image -1 is element 0 of the memory list. The reference is good only while
    // host_ lives, which is until the fixture is torn down.
    const QImage& im = host_->draw.memory[0]->image;
    // Starting values that cross over: if no pixel has ink, left stays at the width and right at
    // -1, and the ASSERT below stops the test.
    int left = im.width(), right = -1;
    // QColor made from a pixel value ignores alpha, so a pixel counts as ink whenever its colour
    // differs from black, including the faint edges of smoothed letters.
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (QColor(im.pixel(x, y)) != QColor(Qt::black)) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, left);
    // The ink sits in the middle of the box, within a few pixels of side bearing.
    EXPECT_NEAR((left + right) / 2.0, 100.0, 4.0);
}

}  // namespace
}  // namespace vyr::test
