// The mouse family on a display of its own (1024 x 768), run once without and once with a
// window manager: the real pointer moved and read, buttons synthesised through the X
// server, cursors chosen and loaded from files, and the finger-driven drag.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtEndian>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display_probe.h"
#include "engine_fixture.h"
#include "system/mouse_state.h"

namespace vyr::test {
namespace {

// The longest a wait may take; qWaitFor returns as soon as its condition holds.
constexpr int kWaitMs = 5000;
// Rows are named by their first field.
template <class Row> std::string row_name(const ::testing::TestParamInfo<Row>& row) {
    // The framework wants these names unique within a table and made of letters, digits and
    // underscores.
    return row.param.name;
}
// GoogleTest finds this by the row's namespace when it prints a parameter. Without it, a failing
// row would be shown as raw bytes. The constraint keeps it off types that have no `name`.
template <class Row>
requires requires(const Row& r) {
    r.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Somewhere no test puts a window.
constexpr QPoint kParked(1000, 700);

// Window 1 at (100, 100), 120 x 80 and window 2 at (300, 300), 60 x 60: movable, right
// clicks are events. The mouse events of both are logged in &log.
constexpr const char* kWindows = R"(
event.load
  &w = window.create(1, "", 1, 1, 1, 0, 0)
  window.&w.pos(100, 100, 120, 80)
  &v = window.create(1, "", 1, 1, 1, 0, 0)
  window.&v.pos(300, 300, 60, 60)
event.end
event.mouse:down
  &log = &log "down "
event.end
event.mouse:up
  &log = &log "up "
event.end
event.mouse:click
  &log = &log "click "
event.end
event.mouse:rightclick
  &log = &log "right "
event.end
)";

// Base of the tests below. The script is started with its windows, then go() runs the statements
// under test, and the results are read from script variables, from the host's windows or, through
// x_, from the X server itself.
class MouseTest : public EngineTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.ok());
        // Each test starts with the pointer away from every window it makes.
        QCursor::setPos(kParked);
        // The move is asked for on Qt's connection and read back on the probe's, so it may not be
        // visible there at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return x_.pointer() == kParked; }, kWaitMs));
    }
    // The script's windows, plus "go" running the statements.
    void start_with(const std::string& statements, const std::string& more = "") {
        // The statements wait in an event of their own instead of running at load, so the windows
        // are on the screen before the pointer or a button is used. `more` follows that event's
        // end and must therefore hold whole events or functions.
        start(std::string(kWindows) + "event.go\n" + statements + "\nevent.end\n" + more);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return win(1) && win(1)->isVisible() && win(2) && win(2)->isVisible(); },
            kWaitMs));
    }
    // The handler has run when this returns, which is why tests read its variables straight after.
    void go() { host_->engine.fire_event("go", true, 0, false); }
    DisplayProbe x_;
};

// ---- where the pointer is ----

struct PosRow {
    // x and y are script text, so a row can hold an expression as well as a number.
    const char* name;
    const char* x;
    const char* y;
    QPoint want;
};

class PointerPosition : public MouseTest, public ::testing::WithParamInterface<PosRow> {};

TEST_P(PointerPosition, MovesWhereTheScreenAllows) {
    const PosRow& row = GetParam();
    start_with(std::string("  mouse.pos(") + row.x + ", " + row.y +
               ")\n  &mx = mouse.x()\n  &my = mouse.y()");
    go();
    // Read without waiting: the move must have reached the server by the time the statement is
    // done.
    EXPECT_EQ(x_.pointer(), row.want);
    EXPECT_EQ(var("mx"), std::to_string(row.want.x()));
    EXPECT_EQ(var("my"), std::to_string(row.want.y()));
    EXPECT_EQ(last_message(), "");
}

// The last pixel of a 1024 x 768 screen is (1023, 767), and anything beyond is held at the edge.
// 65636 is 65536 + 100: cut to sixteen bits it would land at x 100, so the expected 1023 shows
// that the limit is applied before any narrowing. 100+20*2 gives 140 because the product goes
// first.
const PosRow kPositions[] = {
    {"InsideTheScreen", "300", "200", QPoint(300, 200)},
    {"TopRightCorner", "1023", "0", QPoint(1023, 0)},
    {"FarLeftAndAbove", "-1000000", "-1000000", QPoint(0, 0)},
    {"FarRightAndBelow", "1000000", "1000000", QPoint(1023, 767)},
    {"PastTheSixteenBitRange", "65636", "100", QPoint(1023, 100)},
    {"ExpressionsAsArguments", "100+20*2", "50-10", QPoint(140, 40)},
};
INSTANTIATE_TEST_SUITE_P(Mouse, PointerPosition, ::testing::ValuesIn(kPositions), row_name<PosRow>);

struct RelativeRow {
    const char* name;
    QPoint pointer;
    const char* x;
    const char* y;
};

class PointerInWindow : public MouseTest, public ::testing::WithParamInterface<RelativeRow> {};

// Window 1 has its corner at (100, 100), so the pointer at (130, 150) reads as 30 and 50. The
// pointer need not be inside: left of or above the window the values turn negative, as -50 and -40
// for (50, 60).
TEST_P(PointerInWindow, IsMeasuredFromTheWindowsCorner) {
    const RelativeRow& row = GetParam();
    start_with(std::string("  mouse.pos(") + std::to_string(row.pointer.x()) + ", " +
               std::to_string(row.pointer.y()) + ")\n  &rx = mouse.1.x()\n  &ry = mouse.1.y()");
    go();
    EXPECT_EQ(var("rx"), row.x);
    EXPECT_EQ(var("ry"), row.y);
}

const RelativeRow kRelative[] = {
    {"InsideTheWindow", QPoint(130, 150), "30", "50"},
    {"AtTheCorner", QPoint(100, 100), "0", "0"},
    {"LeftOfAndAboveTheWindow", QPoint(50, 60), "-50", "-40"},
    {"BelowAndRightOfTheWindow", QPoint(500, 400), "400", "300"},
};
INSTANTIATE_TEST_SUITE_P(Mouse, PointerInWindow, ::testing::ValuesIn(kRelative),
                         row_name<RelativeRow>);

// ---- words that are not the family's ----

struct WordRow {
    const char* name;
    const char* statement;
    // Script functions added after the events, or the empty text for none.
    const char* functions;
    const char* ran;   // &ran afterwards
    const char* value; // &r, assigned the statement's value
    const char* error; // the message reported, or nullptr
};

class MouseWords : public MouseTest, public ::testing::WithParamInterface<WordRow> {};

// A word the mouse family does not know is first looked for among the script's own functions; the
// syntax error is reported when there is none.
TEST_P(MouseWords, GoToTheScriptOrAreReported) {
    const WordRow& row = GetParam();
    start_with(std::string("  &r = ") + row.statement, row.functions);
    go();
    EXPECT_EQ(var("ran"), row.ran);
    EXPECT_EQ(var("r"), row.value);
    EXPECT_EQ(last_message(), row.error ? row.error : "");
    // Asks the server, not the engine: no statement in the table may leave a real button pressed,
    // not even the middle button's "down" that the script's function answers.
    std::uint16_t buttons = 0;
    x_.pointer(&buttons);
    EXPECT_EQ(buttons & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3), 0);
}

// The dots of the statement become colons in the function's name: mouse.button.middle.down() runs
// mouse:button:middle:down.
constexpr const char* kMiddleFunction =
    "function.mouse:button:middle:down()\n  &ran = middle\nfunction.end\n";
// A statement that reports an error leaves its target unassigned; a command that answers
// nothing assigns the empty text.
const WordRow kWords[] = {
    {"MiddleButtonRunsTheScriptsFunction", "mouse.button.middle.down()", kMiddleFunction, "middle",
     "", nullptr},
    {"MiddleButtonWithoutAFunction", "mouse.button.middle.down()", "", "<none>", "<none>",
     "Syntax Error or Unknown keyword or function"},
    {"LeftButtonWithAnUnknownAction", "mouse.button.left.press()", "", "<none>", "<none>",
     "Syntax Error or Unknown keyword or function"},
    {"UnknownWord", "mouse.wiggle()", "", "<none>", "<none>",
     "Syntax Error or Unknown keyword or function"},
    {"ClosedWindowIndex", "mouse.7.x()", "", "<none>", "", "The window index is invalid."},
    {"WindowIndexOutOfRange", "mouse.300.y()", "", "<none>", "", "The window index is invalid."},
    {"WordThatIsNoWindow", "mouse.pointer.isoverwindow()", "", "<none>", "",
     "The window index is invalid."},
};
INSTANTIATE_TEST_SUITE_P(Mouse, MouseWords, ::testing::ValuesIn(kWords), row_name<WordRow>);

// ---- buttons through the X server ----

struct ClickRow {
    const char* name;
    const char* statements;
    const char* log;
};

// Presses real buttons at the server and watches them come back as window events. The double click
// interval belongs to the whole application, so it is changed for one test at a time and put back
// afterwards.
class SynthesisedButtons : public MouseTest, public ::testing::WithParamInterface<ClickRow> {
  protected:
    // The rows follow each other faster than a double click, at the same place: each press
    // here is a press of its own.
    void SetUp() override {
        MouseTest::SetUp();
        // Has to be read before the next line overwrites it, or TearDown would restore 0 for the
        // tests that follow.
        interval_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    }
    void TearDown() override {
        // The engine is ended first, so the interval is still 0 while any of its events are
        // handled.
        MouseTest::TearDown();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval_);
    }
    int interval_ = 0;
};

TEST_P(SynthesisedButtons, ReachTheWindowUnderThePointerAfterTheStatement) {
    const ClickRow& row = GetParam();
    // (150, 140) lies inside window 1. The copy of &log is the handler's last statement, so it
    // would show any event that arrived while the handler was still running.
    start_with(std::string("  mouse.pos(150, 140)\n") + row.statements + "\n  &during = &log");
    go();
    // The events come from the server's queue, after the handler that caused them.
    EXPECT_EQ(var("during"), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return var("log") == row.log; }, kWaitMs));
    settle(100); // nothing more arrives
    EXPECT_EQ(var("log"), row.log);
    // Each row releases what it presses, and a button left down would spill into the next test.
    std::uint16_t buttons = 0;
    x_.pointer(&buttons);
    EXPECT_EQ(buttons & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_3), 0);
}

// A right click logs a single event, without down or up. In TwoLeftClicks the pointer moves to
// (310, 310), inside window 2, between the clicks; two clicks in full show that each one took
// place where the pointer was at its turn in the statements, although the events arrive after the
// handler.
const ClickRow kClicks[] = {
    {"LeftClick", "  mouse.button.left.click()", "down up click "},
    {"LeftDownThenUp", "  mouse.button.left.down()\n  mouse.button.left.up()", "down up click "},
    {"RightClick", "  mouse.button.right.click()", "right "},
    {"RightDownThenUp", "  mouse.button.right.down()\n  mouse.button.right.up()", "right "},
    {"TwoLeftClicks",
     "  mouse.button.left.click()\n  mouse.pos(310, 310)\n  mouse.button.left.click()",
     "down up click down up click "},
};
INSTANTIATE_TEST_SUITE_P(Mouse, SynthesisedButtons, ::testing::ValuesIn(kClicks),
                         row_name<ClickRow>);

// The script never releases the button, so a real press would outlive the engine and hold the
// display's pointer for whatever runs next.
TEST_F(MouseTest, ButtonLeftDownIsReleasedWhenTheEngineEnds) {
    start_with("  mouse.pos(150, 140)\n  mouse.button.left.down()");
    go();
    std::uint16_t buttons = 0;
    // The server's view comes first, then the script's: the press is known to be real before the
    // event it causes is awaited.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            x_.pointer(&buttons);
            return (buttons & XCB_BUTTON_MASK_1) != 0;
        },
        kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return var("log") == "down "; }, kWaitMs));
    stop();
    // Read once, without a wait: the release must have been carried out when stop() returns.
    x_.pointer(&buttons);
    EXPECT_EQ(buttons & XCB_BUTTON_MASK_1, 0);
}

// ---- what the pointer is over ----

struct OverRow {
    // The expected answers are text, compared with what the script variables hold.
    const char* name;
    QPoint at;
    const char* over_engine;
    const char* over_window_1;
};

class PointerOver : public MouseTest, public ::testing::WithParamInterface<OverRow> {};

TEST_P(PointerOver, TellsTheEnginesWindowsFromOthers) {
    const OverRow& row = GetParam();
    // Another program's window, on a connection of its own.
    const xcb_window_t other = x_.make_window(QRect(600, 100, 200, 150));
    // Moving and asking are separate events. The window learns of the pointer from a message of
    // the server, which cannot be handled while "go" is still running, so "probe" is fired after
    // the wait below.
    start_with(std::string("  mouse.pos(") + std::to_string(row.at.x()) + ", " +
                   std::to_string(row.at.y()) + ")",
               "event.probe\n  &vyr = mouse.isovervyr()\n  &qex = mouse.isoverqex()\n"
               "  &in1 = mouse.1.isoverwindow()\n  &in2 = mouse.main.isoverwindow()\nevent.end\n");
    go();
    // The host window notes the pointer coming in when the server says so.
    const bool inside = std::string(row.over_window_1) == "1";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return host_->windows[1].pointer_inside == inside; }, kWaitMs));
    host_->engine.fire_event("probe", true, 0, false);
    // Both spellings must give the same answer.
    EXPECT_EQ(var("vyr"), row.over_engine);
    EXPECT_EQ(var("qex"), row.over_engine);
    EXPECT_EQ(var("in1"), row.over_window_1);
    EXPECT_EQ(var("in2"), "0");
    x_.destroy(other);
}

// Window 2 covers (330, 330), so the engine is under the pointer but window 1 is not. (700, 150)
// falls in the other program's window, which starts at (600, 100) and is 200 x 150. At (900, 600)
// there is no window of this test at all.
const OverRow kOver[] = {
    {"AnEngineWindow", QPoint(150, 140), "1", "1"},
    {"AnotherEngineWindow", QPoint(330, 330), "1", "0"},
    {"AnotherProgramsWindow", QPoint(700, 150), "0", "0"},
    {"TheEmptyDesktop", QPoint(900, 600), "0", "0"},
};
INSTANTIATE_TEST_SUITE_P(Mouse, PointerOver, ::testing::ValuesIn(kOver), row_name<OverRow>);

// ---- cursor shapes ----

struct ShapeRow {
    // Just the windows a row lists are checked; the others are not looked at.
    const char* name;
    const char* statements;
    std::vector<std::pair<int, Qt::CursorShape>> windows; // window index, shape shown
};

class CursorShapes : public MouseTest, public ::testing::WithParamInterface<ShapeRow> {};

TEST_P(CursorShapes, ShowOverTheWindows) {
    const ShapeRow& row = GetParam();
    start_with(row.statements);
    go();
    for (const auto& [i, shape] : row.windows) {
        // Stops the test before the next line would use a null window.
        ASSERT_TRUE(win(i)) << "window " << i;
        EXPECT_EQ(win(i)->cursor().shape(), shape) << "window " << i;
    }
}

// Two layers are tested. A shape set with mouse.cursor covers every window, including one made
// later; a shape set for one window lies under it and comes back with "normal". Unknown names
// choose the arrow, replacing the shape set before. In the last row window 2 is closed and the new
// window takes its number, so a shape remembered by number alone would wrongly reappear on it.
const ShapeRow kShapes[] = {
    {"Hotspot",
     "  mouse.cursor(hotspot)",
     {{0, Qt::PointingHandCursor}, {1, Qt::PointingHandCursor}, {2, Qt::PointingHandCursor}}},
    {"Hourglass", "  mouse.cursor(hourglass)", {{1, Qt::WaitCursor}, {2, Qt::WaitCursor}}},
    {"Help", "  mouse.cursor(help)", {{1, Qt::WhatsThisCursor}}},
    {"None", "  mouse.cursor(none)", {{1, Qt::BlankCursor}}},
    {"NoDrop", "  mouse.cursor(nodrop)", {{1, Qt::ForbiddenCursor}}},
    {"SizeWestEast", "  mouse.cursor(sizewe)", {{1, Qt::SizeHorCursor}}},
    {"SizeNorthSouth", "  mouse.cursor(sizens)", {{1, Qt::SizeVerCursor}}},
    {"SizeNorthWestSouthEast", "  mouse.cursor(sizenwse)", {{1, Qt::SizeFDiagCursor}}},
    {"SizeNorthEastSouthWest", "  mouse.cursor(sizenesw)", {{1, Qt::SizeBDiagCursor}}},
    {"Edit", "  mouse.cursor(edit)", {{1, Qt::IBeamCursor}}},
    {"UnknownNameIsTheArrow",
     "  mouse.cursor(hotspot)\n  mouse.cursor(wobbly)",
     {{1, Qt::ArrowCursor}}},
    {"UserdefinedBeforeAnyLoadIsTheArrow", "  mouse.cursor(userdefined)", {{1, Qt::ArrowCursor}}},
    {"OneWindowsOwn", "  mouse.1.cursor(edit)", {{1, Qt::IBeamCursor}, {2, Qt::ArrowCursor}}},
    {"ScreenShapeCoversAWindowsOwn",
     "  mouse.1.cursor(edit)\n  mouse.cursor(hourglass)",
     {{1, Qt::WaitCursor}, {2, Qt::WaitCursor}}},
    {"NormalGivesEachWindowItsOwnBack",
     "  mouse.1.cursor(edit)\n  mouse.cursor(hourglass)\n  mouse.cursor(normal)",
     {{1, Qt::IBeamCursor}, {2, Qt::ArrowCursor}}},
    {"WindowMadeLaterWearsTheScreenShape",
     "  mouse.cursor(sizens)\n  &n = window.create(1)",
     {{3, Qt::SizeVerCursor}}},
    {"WindowUnknownNameIsTheArrow",
     "  mouse.2.cursor(edit)\n  mouse.2.cursor(wobbly)",
     {{2, Qt::ArrowCursor}}},
    {"ClosedWindowsShapeDoesNotPassToTheNextInItsPlace",
     "  mouse.2.cursor(edit)\n  window.2.close()\n  &n = window.create(1)",
     {{2, Qt::ArrowCursor}}},
};
INSTANTIATE_TEST_SUITE_P(Mouse, CursorShapes, ::testing::ValuesIn(kShapes), row_name<ShapeRow>);

// ---- showing and hiding ----

struct VisibleRow {
    const char* name;
    std::vector<const char*> calls; // the arguments of mouse.visible, in order
    bool shown;
};

class CursorVisible : public MouseTest, public ::testing::WithParamInterface<VisibleRow> {};

TEST_P(CursorVisible, CountsShowsAgainstHides) {
    const VisibleRow& row = GetParam();
    // Gives window 1 a shape of its own, so that showing the cursor again can be told from merely
    // resetting it to the arrow.
    std::string statements = "  mouse.1.cursor(edit)\n";
    for (const char* a : row.calls)
        statements += std::string("  mouse.visible(") + a + ")\n";
    start_with(statements + "  &n = window.create(1)");
    go();
    // Window 3 was made after the calls: it hides or shows the cursor as the others do.
    const Qt::CursorShape hidden = Qt::BlankCursor;
    // While hidden, all windows wear the blank cursor, whatever their own shape; once shown,
    // window 1 has its edit shape back.
    EXPECT_EQ(win(1)->cursor().shape(), row.shown ? Qt::IBeamCursor : hidden);
    EXPECT_EQ(win(2)->cursor().shape(), row.shown ? Qt::ArrowCursor : hidden);
    EXPECT_EQ(win(3)->cursor().shape(), row.shown ? Qt::ArrowCursor : hidden);
}

// The rows fit a count that starts at 0, goes up for "1", down for any other word, and hides the
// cursor below 0. Two hides and one show: -1, -2, -1, still hidden. A show and then a hide: 1, 0,
// still shown.
const VisibleRow kVisible[] = {
    {"OneHideHides", {"0"}, false},
    {"TwoHidesNeedTwoShows", {"0", "0", "1"}, false},
    {"TwoHidesAndTwoShows", {"0", "0", "1", "1"}, true},
    {"AShowBeforeAHideKeepsItShown", {"1", "0"}, true},
    {"AnyOtherWordHides", {"yes"}, false},
    {"ShowingAlone", {"1"}, true},
};
INSTANTIATE_TEST_SUITE_P(Mouse, CursorVisible, ::testing::ValuesIn(kVisible), row_name<VisibleRow>);

// ---- cursors from files ----

struct Entry {
    // The picture is square and of one colour. `hot` is written for cursor files and ignored for
    // icons.
    int side;
    QPoint hot;
    QRgb colour;
};

// An icon (type 1) or cursor (type 2) file of 32-bit pictures.
QByteArray icon_file(int type, const std::vector<Entry>& entries) {
    // Directory and pictures grow side by side and are joined at the end, since all directory
    // entries come before the first picture.
    QByteArray out, images;
    // The format is little-endian whatever the machine, so the bytes are converted before they are
    // appended.
    auto put16 = [](QByteArray& b, int v) {
        char c[2];
        qToLittleEndian<quint16>(static_cast<quint16>(v), c);
        b.append(c, 2);
    };
    auto put32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToLittleEndian<quint32>(v, c);
        b.append(c, 4);
    };
    put16(out, 0);
    put16(out, type);
    put16(out, static_cast<int>(entries.size()));
    // Offset of the first picture: a header of 6 bytes and 16 for each entry, so 22 for one entry
    // and 54 for three.
    const int first = 6 + 16 * static_cast<int>(entries.size());
    for (const Entry& e : entries) {
        // The mask has one bit per pixel, each row filled up to a multiple of 4 bytes: 4 for sides
        // 16 and 32, 8 for side 48.
        const int mask_row = (e.side + 31) / 32 * 4;
        QByteArray dib;
        // The header gives its own length, 40. The fields up to the bit count take 16 bytes, and
        // the six zeros below supply the other 24.
        put32(dib, 40);
        put32(dib, static_cast<quint32>(e.side));
        // Twice the side, because the height in this header counts the colour rows and the mask
        // rows together.
        put32(dib, static_cast<quint32>(2 * e.side));
        put16(dib, 1);
        put16(dib, 32);
        for (int k = 0; k < 6; ++k)
            put32(dib, 0);
        // Full opacity is added to each pixel. Rows are stored bottom up in this format, which
        // makes no difference to a single colour.
        for (int p = 0; p < e.side * e.side; ++p)
            put32(dib, e.colour | 0xFF000000u);
        // A mask of zeros marks no pixel as transparent.
        dib.append(QByteArray(mask_row * e.side, '\0'));
        // Width and height have one byte each here, so the side must stay below 256.
        out.append(static_cast<char>(e.side));
        out.append(static_cast<char>(e.side));
        out.append('\0');
        out.append('\0');
        // The same two fields mean different things: the hot spot in a cursor file, the number of
        // planes and the bits per pixel in an icon file.
        put16(out, type == 2 ? e.hot.x() : 1);
        put16(out, type == 2 ? e.hot.y() : 32);
        put32(out, static_cast<quint32>(dib.size()));
        // Must be computed before this picture is appended, as images.size() is then where it
        // begins. With sides 16 and 48 the first picture takes 40 + 1024 + 64 = 1128 bytes, so the
        // second starts at 54 + 1128 = 1182 in the file of three.
        put32(out, static_cast<quint32>(first + images.size()));
        images.append(dib);
    }
    return out + images;
}

// PNG keeps colours exactly, so the pixel read from the cursor can be compared for equality.
QByteArray png_file(int w, int h, QRgb colour) {
    QImage im(w, h, QImage::Format_RGB32);
    im.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    im.save(&buffer, "PNG");
    return bytes;
}

struct LoadRow {
    const char* name;
    const char* file_name;
    // Null bytes mean that no file is written. QByteArray("") is empty but not null, so that row
    // does get a file, of length 0.
    QByteArray bytes;
    const char* statements; // after mouse.load(FILE, ...) as written
    const char* error;      // the message reported before the file's path, or nullptr
    bool shown;             // window 1 shows the loaded cursor
    // This and the two fields below count just for rows that show the loaded cursor; the others
    // leave them empty.
    QSize size;
    QPoint hot;
    QRgb colour;
};

class CursorFiles : public MouseTest, public ::testing::WithParamInterface<LoadRow> {
  protected:
    QTemporaryDir dir_;
};

TEST_P(CursorFiles, LoadAsTheUserDefinedShape) {
    const LoadRow& row = GetParam();
    const QString path = dir_.filePath(row.file_name);
    if (!row.bytes.isNull()) {
        // Lives in this block so that the file is closed, and its bytes written out, before the
        // script loads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(row.bytes);
    }
    std::string statements = row.statements;
    const std::string file = path.toStdString();
    // Puts the quoted path in place of FILE, as the path is not known until the folder has been
    // made.
    for (std::size_t at; (at = statements.find("FILE")) != std::string::npos;)
        statements.replace(at, 4, "\"" + file + "\"");
    start_with(statements);
    go();
    // A failed load reports the message with the path directly behind it and leaves the window
    // with the arrow.
    if (row.error) {
        EXPECT_EQ(last_message(), row.error + file);
        EXPECT_EQ(win(1)->cursor().shape(), Qt::ArrowCursor);
        return;
    }
    EXPECT_EQ(last_message(), "");
    if (!row.shown) {
        EXPECT_EQ(win(1)->cursor().shape(), Qt::ArrowCursor);
        return;
    }
    const QCursor c = win(1)->cursor();
    // The checks below need a picture, which a cursor of a standard shape does not have.
    ASSERT_EQ(c.shape(), Qt::BitmapCursor);
    EXPECT_EQ(c.pixmap().size(), row.size);
    EXPECT_EQ(c.hotSpot(), row.hot);
    // The centre pixel stands for the whole picture. Opacity is forced on both sides, so red,
    // green and blue alone are compared.
    EXPECT_EQ(c.pixmap().toImage().pixel(row.size.width() / 2, row.size.height() / 2) | 0xFF000000u,
              row.colour | 0xFF000000u);
}

// Size 32 is the last of its three entries, so taking the first or the largest would fail. Without
// a hot spot in the file the middle is used: (12, 10) for 24 x 20. 1000 x 500 shrinks to 256 x
// 128, keeping its proportions. The cursor named .dat must be known by its content. Cut to 60
// bytes, a file keeps its 22 bytes of directory and 38 of the 40 in the picture's header.
const LoadRow kLoads[] = {
    {"CursorFileWithItsHotSpot", "arrow.cur", icon_file(2, {{32, QPoint(5, 7), 0x102030}}),
     "  mouse.load(FILE)", nullptr, true, QSize(32, 32), QPoint(5, 7), 0x102030},
    {"SizeNearestThirtyTwoOfSeveral", "sizes.cur",
     icon_file(2, {{16, QPoint(1, 1), 0xFF0000},
                   {48, QPoint(9, 9), 0x0000FF},
                   {32, QPoint(5, 7), 0x00FF00}}),
     "  mouse.load(FILE)", nullptr, true, QSize(32, 32), QPoint(5, 7), 0x00FF00},
    {"IconFileHotSpotInTheMiddle", "icon.ico", icon_file(1, {{32, QPoint(), 0x405060}}),
     "  mouse.load(FILE)", nullptr, true, QSize(32, 32), QPoint(16, 16), 0x405060},
    {"CursorFileUnderAnotherName", "cursor.dat", icon_file(2, {{32, QPoint(3, 4), 0x102030}}),
     "  mouse.load(FILE)", nullptr, true, QSize(32, 32), QPoint(3, 4), 0x102030},
    {"PngPicture", "picture.png", png_file(24, 20, 0x336699), "  mouse.load(FILE)", nullptr, true,
     QSize(24, 20), QPoint(12, 10), 0x336699},
    {"LargePictureIsScaledDown", "large.png", png_file(1000, 500, 0x336699), "  mouse.load(FILE)",
     nullptr, true, QSize(256, 128), QPoint(128, 64), 0x336699},
    {"LoadedButNotShown",
     "arrow.cur",
     icon_file(2, {{32, QPoint(5, 7), 0x102030}}),
     "  mouse.load(FILE, 0)",
     nullptr,
     false,
     {},
     {},
     0},
    {"LoadedThenChosenByName", "arrow.cur", icon_file(2, {{32, QPoint(5, 7), 0x102030}}),
     "  mouse.load(FILE, 0)\n  mouse.cursor(userdefined)", nullptr, true, QSize(32, 32),
     QPoint(5, 7), 0x102030},
    {"ChosenForOneWindow", "arrow.cur", icon_file(2, {{32, QPoint(5, 7), 0x102030}}),
     "  mouse.load(FILE, 0)\n  mouse.1.cursor(userdefined)", nullptr, true, QSize(32, 32),
     QPoint(5, 7), 0x102030},
    {"TextFileIsNoCursor",
     "notes.cur",
     QByteArray("just some words\n"),
     "  mouse.load(FILE)",
     "Cursor cannot be read : ",
     false,
     {},
     {},
     0},
    {"CursorFileCutShort",
     "cut.cur",
     icon_file(2, {{32, QPoint(5, 7), 0x102030}}).left(60),
     "  mouse.load(FILE)",
     "Cursor cannot be read : ",
     false,
     {},
     {},
     0},
    {"EmptyFile",
     "empty.cur",
     QByteArray(""),
     "  mouse.load(FILE)",
     "Cursor cannot be read : ",
     false,
     {},
     {},
     0},
    {"MissingFile",
     "missing.cur",
     QByteArray(),
     "  mouse.load(FILE)",
     "Cursor cannot be found : ",
     false,
     {},
     {},
     0},
};
INSTANTIATE_TEST_SUITE_P(Mouse, CursorFiles, ::testing::ValuesIn(kLoads), row_name<LoadRow>);

TEST_F(MouseTest, FailedLoadKeepsTheCursorLoadedBefore) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.cur"), bad = dir.filePath("bad.cur");
    QFile g(good), b(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    g.write(icon_file(2, {{32, QPoint(5, 7), 0x102030}}));
    b.write("not a cursor");
    // Closing writes out both files, which the script opens by name.
    g.close();
    b.close();
    // The first load is kept without being shown, the second fails, and "userdefined" then reveals
    // which cursor is held.
    start_with("  mouse.load(\"" + good.toStdString() + "\", 0)\n  mouse.load(\"" +
               bad.toStdString() + "\")\n  mouse.cursor(userdefined)");
    go();
    EXPECT_EQ(last_message(), "Cursor cannot be read : " + bad.toStdString());
    // (5, 7) is the hot spot of the good file, so the bad one has not displaced it.
    EXPECT_EQ(win(1)->cursor().hotSpot(), QPoint(5, 7));
}

// ---- the modes other parts read ----

struct FingerRow {
    const char* name;
    const char* statements;
    bool follows_at_once;
};

class FingerDriven : public MouseTest, public ::testing::WithParamInterface<FingerRow> {};

// Normally a press has to be held for a while before the window follows the pointer; the flag
// drops that wait.
TEST_P(FingerDriven, DragFollowsAtOnceOnlyWithTheFlag) {
    const FingerRow& row = GetParam();
    start_with(row.statements);
    go();
    gui::HostWindow* w = win(1);
    left_press(w, {20, 20});
    drag_to(w, {60, 50}); // at once, well within the hold
    settle(40);           // the idle step places a window that moved
    // The pointer goes from (20, 20) to (60, 50) in the window, 40 right and 30 down. In
    // hundredths of a pixel the window moves from 10000 to 14000 across and to 13000 down, or
    // stays where it was.
    EXPECT_EQ(host_->windows[1].pos_x, row.follows_at_once ? 14000.0f : 10000.0f);
    EXPECT_EQ(host_->windows[1].pos_y, row.follows_at_once ? 13000.0f : 10000.0f);
    left_release(w, {60, 50});
}

// The argument must be 1 to turn the flag on; any other word, such as "yes", counts as off.
const FingerRow kFinger[] = {
    {"HoldWithoutTheFlag", "", false},
    {"FlagOn", "  mouse.fingerdriven(1)", true},
    {"FlagOnThenOff", "  mouse.fingerdriven(1)\n  mouse.fingerdriven(0)", false},
    {"AnyOtherWordIsOff", "  mouse.fingerdriven(yes)", false},
};
INSTANTIATE_TEST_SUITE_P(Mouse, FingerDriven, ::testing::ValuesIn(kFinger), row_name<FingerRow>);

struct ModeRow {
    const char* name;
    const char* statements;
    int mode;
};

class RightClickMode : public MouseTest, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(RightClickMode, IsKeptForTheBrowser) {
    const ModeRow& row = GetParam();
    start_with(row.statements);
    go();
    // The state can be absent when a script has used no mouse statement. That counts as mode 0,
    // the same as a mode never set.
    const auto* m = host_->engine.subsystems.find<system::MouseState>();
    EXPECT_EQ(m ? m->right_click_mode : 0, row.mode);
}

// 1+1*2 is 3, the product first. A call without an argument does not keep the 2 set before it but
// goes back to 0.
const ModeRow kRightModes[] = {
    {"NotSetIsZero", "", 0},
    {"Two", "  mouse.rightclickmode(2)", 2},
    {"AnExpression", "  mouse.rightclickmode(1+1*2)", 3},
    {"NoArgumentIsZero", "  mouse.rightclickmode(2)\n  mouse.rightclickmode()", 0},
};
INSTANTIATE_TEST_SUITE_P(Mouse, RightClickMode, ::testing::ValuesIn(kRightModes),
                         row_name<ModeRow>);

// ---- windows that glide ----

// Window 1 glides on its motion timer until "halt"; "where" reads its place and the
// pointer's place in it as scripts do; "grab" and "drop" press and release the real button.
constexpr const char* kGlide = R"(
event.anim:move
  &moves = &moves + 1
event.end
event.anim:end
  &ended = 1
event.end
event.window:move
  &wmoves = &wmoves + 1
  &wleft = window.1.left()
  &wtop = window.1.top()
event.end
event.halt
  anim.1.speed(0)
event.end
event.where
  &left = window.1.left()
  &top = window.1.top()
  &px = mouse.1.x()
  &py = mouse.1.y()
event.end
event.grab
  mouse.button.left.down()
event.end
event.drop
  mouse.button.left.up()
event.end
)";

struct GlideRow {
    const char* name;
    int direction;
};

// Follows one window through three views of its place that have to agree: the engine's own
// position, the toolkit's, and the server's as seen from the probe's connection.
class GlidingWindow : public MouseTest, public ::testing::WithParamInterface<GlideRow> {
  protected:
    void fire(const char* name) { host_->engine.fire_event(name, true, 0, false); }
    int number(const char* name) { return std::stoi(var(name)); }
    void point_at(QPoint p) {
        QCursor::setPos(p);
        ASSERT_TRUE(QTest::qWaitFor([&] { return x_.pointer() == p; }, kWaitMs));
        // The server has the new position by now; the pause gives the window time to handle the
        // motion event.
        settle(50);
    }
    // Where PosX and PosY put the window.
    QPoint logical() {
        const auto& s = host_->windows[1];
        return {static_cast<int>(s.pos_x) / 100, static_cast<int>(s.pos_y) / 100};
    }
    // Asks by the window's native number, passing by what Qt believes. Empty when the probe finds
    // no place for it.
    std::optional<QPoint> on_server() {
        auto r = x_.placed(static_cast<xcb_window_t>(win(1)->native_id()));
        return r ? std::optional<QPoint>(r->topLeft()) : std::nullopt;
    }
};

// The motion moves the real window past the toolkit; the toolkit must still know where it
// is: scripts read it back, the pointer is measured from it, and a drag starts from it.
TEST_P(GlidingWindow, IsWhereTheServerShowsItAndIsDraggedFromThere) {
    const GlideRow& row = GetParam();
    // The speed comes last, so the window has its sensibility, friction and direction when it
    // starts.
    start_with("  anim.1.sensibility(1)\n  anim.1.friction(0)\n  anim.1.direction(" +
                   std::to_string(row.direction) + ")\n  anim.1.speed(3)",
               kGlide);
    go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("moves") != "<none>" && number("moves") >= 8; }, kWaitMs));
    fire("halt");
    // Once the end event has come the place no longer changes, so `at` below can serve as the
    // fixed reference.
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("ended") == "1"; }, kWaitMs));
    const QPoint at = logical();
    // At least 8 steps of 3 pixels were made from (100, 100). The sum of both axes is never less
    // than the straight distance, so the bound of 24 serves slanted directions too.
    ASSERT_GE((at - QPoint(100, 100)).manhattanLength(), 8 * 3) << "the window did not glide";
    ASSERT_TRUE(QTest::qWaitFor([&] { return on_server() == at; }, kWaitMs));
    settle(50);  // the toolkit hears of the last move
    // pos() counts from the frame and geometry() from the contents; for this window without a
    // frame they must be equal.
    EXPECT_EQ(win(1)->pos(), at);
    EXPECT_EQ(win(1)->geometry().topLeft(), at);
    // Its moves reach the script as the window's own events, which see the new place.
    EXPECT_GE(number("wmoves"), number("moves") / 2);
    // Left by the last move event, so that event too must have seen the final place.
    EXPECT_EQ(QPoint(number("wleft"), number("wtop")), at);
    point_at(at + QPoint(30, 20));
    fire("where");
    EXPECT_EQ(QPoint(number("left"), number("top")), at);
    EXPECT_EQ(QPoint(number("px"), number("py")), QPoint(30, 20));

    // Held past the hold, then moved; the last step is level, so the release throws nothing.
    fire("grab");
    // Longer than the hold, so the motions that follow drag the window.
    settle(300);
    point_at(at + QPoint(50, 50));
    point_at(at + QPoint(70, 50));
    fire("drop");
    // The pointer took hold at (30, 20) in the window and ends at (70, 50) from the old corner, so
    // the window has gone 40 right and 30 down.
    const QPoint dropped = at + QPoint(40, 30);
    // There is no "click " in the log: a press that dragged the window ends with the up event
    // alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("log") == "down up "; }, kWaitMs)) << var("log");
    EXPECT_EQ(logical(), dropped);
    EXPECT_TRUE(QTest::qWaitFor([&] { return on_server() == dropped; }, kWaitMs));
    settle(50);
    EXPECT_EQ(win(1)->pos(), dropped);
    EXPECT_EQ(QPoint(number("wleft"), number("wtop")), dropped);
    fire("where");
    EXPECT_EQ(QPoint(number("left"), number("top")), dropped);
    // The window went along with the pointer, so the pointer is still over the spot it took hold
    // of.
    EXPECT_EQ(QPoint(number("px"), number("py")), QPoint(30, 20));

    // The window still hears of changes the engine did not make: another program moves it.
    const QPoint elsewhere(400, 250);
    // Sent on the probe's connection, so neither the engine nor Qt learns of it except through the
    // server's message.
    x_.move(static_cast<xcb_window_t>(win(1)->native_id()), elsewhere);
    EXPECT_TRUE(QTest::qWaitFor([&] { return win(1)->pos() == elsewhere; }, kWaitMs)) << win(1)->pos().x();
    EXPECT_EQ(on_server(), elsewhere);
}

// Anticlockwise degrees: 90 is up the screen, 225 down and left. The slanted rows change both
// coordinates at once and pass through fractions of a pixel, where the views could drift apart.
const GlideRow kGlides[] = {
    {"Right", 0},
    {"Up", 90},
    {"DownLeft", 225},
    {"DownRight", 315},
};
INSTANTIATE_TEST_SUITE_P(Mouse, GlidingWindow, ::testing::ValuesIn(kGlides), row_name<GlideRow>);

} // namespace
} // namespace vyr::test
