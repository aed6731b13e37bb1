// The screen family on a display of its own (1024 x 768, 24 bits), run once without and
// once with a window manager: monitors, the work area, pixels read and copied from the
// screen, and display modes switched and put back.
#include <QScreen>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "display_probe.h"
#include "engine_fixture.h"

namespace vyr::test {
namespace {

// The display's starting size. The mode tests also expect it after a refused switch, after a
// restore and after the engine has stopped.
constexpr QSize kScreen(1024, 768);
// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so the full time
// passes only when a wait fails.
constexpr int kWaitMs = 5000;

// Rows are named by their first field.
template <class Row> std::string row_name(const ::testing::TestParamInfo<Row>& row) {
    return row.param.name;
}
// GoogleTest finds PrintTo by argument-dependent lookup when it prints a parameter; without it a
// failing row would appear as raw bytes. The constraint keeps the template away from types that
// have no name field.
template <class Row>
requires requires(const Row& r) {
    r.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Only the variable's presence counts, so setting it to an empty value also means yes.
bool under_window_manager() {
    return std::getenv("VYR_TEST_WINDOW_MANAGER") != nullptr;
}

// Runs the statements as the handler of "go" after load, and keeps each check expression's
// value in &c0, &c1, ...
std::string probe_script(const std::string& scene, const std::string& statements,
                         const std::vector<std::pair<const char*, const char*>>& checks) {
    // The checks come after the statements in the same handler, so they see the state the
    // statements leave behind. The scene must end its own last line, while the statements get a
    // newline here. A single check of screen.width() adds the line "&c0 = screen.width()"; the
    // second half of each pair is not used here.
    std::string s = "event.load\n" + scene + "event.end\nevent.go\n" + statements + "\n";
    for (std::size_t i = 0; i < checks.size(); ++i)
        s += "  &c" + std::to_string(i) + " = " + checks[i].first + "\n";
    return s + "event.end\n";
}

// Ties the pieces of a test together: a script from probe_script runs in the engine, its results
// come back through variables, and x_ gives a view of the display that does not depend on the
// script's answers.
class ScreenTest : public EngineTest {
  protected:
    // The tests read variables as soon as this returns, so they rely on the handler having run to
    // its end by then.
    void go() { host_->engine.fire_event("go", true, 0, false); }
    // Must get the same list in the same order as probe_script did, because the index is the only
    // link between a check and its variable. The expression is printed on failure, since "c3"
    // alone would say little.
    void expect_checks(const std::vector<std::pair<const char*, const char*>>& checks) {
        for (std::size_t i = 0; i < checks.size(); ++i)
            EXPECT_EQ(var(("c" + std::to_string(i)).c_str()), checks[i].second) << checks[i].first;
    }
    DisplayProbe x_;
};

// ---- what the screen is ----

struct QueryRow {
    const char* name;
    const char* expr;
    const char* want;
    const char* error; // the message reported, or nullptr
};

class ScreenQuery : public ScreenTest, public ::testing::WithParamInterface<QueryRow> {};

TEST_P(ScreenQuery, Answers) {
    const QueryRow& row = GetParam();
    start(probe_script("", "", {{row.expr, row.want}}));
    go();
    expect_checks({{row.expr, row.want}});
    // A row without an error expects an empty message, so a right answer that comes with a
    // complaint still fails.
    EXPECT_EQ(last_message(), row.error ? row.error : "");
}

const QueryRow kQueries[] = {
    {"MonitorCount", "screen.monitor.count()", "1", nullptr},
    {"FirstMonitorLeftByDefault", "screen.monitor.left()", "0", nullptr},
    {"FirstMonitorTop", "screen.monitor.top(0)", "0", nullptr},
    {"FirstMonitorWidth", "screen.monitor.width(0)", "1024", nullptr},
    {"FirstMonitorHeight", "screen.monitor.height(0)", "768", nullptr},
    {"MonitorPastTheLast", "screen.monitor.width(1)", "", "The monitor number is invalid."},
    {"NegativeMonitor", "screen.monitor.left(-1)", "", "The monitor number is invalid."},
    {"ScreenWidth", "screen.width()", "1024", nullptr},
    {"ScreenHeight", "screen.height()", "768", nullptr},
    {"UnknownWord", "screen.brightness()", "<none>", "Syntax Error or Unknown keyword or function"},
};
INSTANTIATE_TEST_SUITE_P(Screen, ScreenQuery, ::testing::ValuesIn(kQueries), row_name<QueryRow>);

// ---- the work area ----

struct AreaRow {
    const char* name;
    // With nullopt no bar is made and the thickness is ignored.
    std::optional<DisplayProbe::Edge> dock;
    int thickness;
    QRect want;
};

class WorkArea : public ScreenTest, public ::testing::WithParamInterface<AreaRow> {};

TEST_P(WorkArea, LeavesDockedBarsOut) {
    const AreaRow& row = GetParam();
    // Only the rows with a bar are skipped; the row without one runs with and without a window
    // manager.
    if (row.dock && !under_window_manager()) GTEST_SKIP() << "docked bars need a window manager";
    // Zero is never a window's id in X11, so it can stand for "no bar" in the clean-up below.
    xcb_window_t bar = 0;
    if (row.dock) {
        ASSERT_TRUE(x_.window_manager_running());
        bar = x_.make_dock(*row.dock, row.thickness);
        // The window manager publishes the smaller area when it has taken the bar in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return x_.work_area() == row.want; }, kWaitMs))
            << "the window manager did not shrink the work area";
    }
    // The second halves stay empty because the expected numbers come from row.want and are
    // compared one by one below, not by expect_checks.
    const std::vector<std::pair<const char*, const char*>> checks = {
        {"screen.desktop.left()", ""},  {"screen.desktop.top()", ""},
        {"screen.desktop.width()", ""}, {"screen.desktop.height()", ""},
        {"screen.width()", ""},         {"screen.height()", ""}};
    // The engine starts only after the work area has shrunk, so the script cannot meet the old
    // area halfway through the change.
    start(probe_script("", "", checks));
    go();
    EXPECT_EQ(var("c0"), std::to_string(row.want.left()));
    EXPECT_EQ(var("c1"), std::to_string(row.want.top()));
    EXPECT_EQ(var("c2"), std::to_string(row.want.width()));
    EXPECT_EQ(var("c3"), std::to_string(row.want.height()));
    // A bar takes from the work area, not from the screen.
    EXPECT_EQ(var("c4"), "1024");
    EXPECT_EQ(var("c5"), "768");
    // The rows share one display. Waiting until the full area is back keeps this bar from
    // shrinking the area the next test reads.
    if (bar) {
        x_.destroy(bar);
        ASSERT_TRUE(QTest::qWaitFor([&] { return x_.work_area() == QRect(QPoint(0, 0), kScreen); },
                                    kWaitMs));
    }
}

// A bar at the top or left moves the origin as well as shrinking the area: 40 at the top gives y
// 40 and height 768 - 40 = 728. One at the bottom or right only shrinks it: 60 at the right gives
// width 1024 - 60 = 964 with x still 0.
const AreaRow kAreas[] = {
    {"NoBarIsTheWholeScreen", std::nullopt, 0, QRect(0, 0, 1024, 768)},
    {"BarAtTheTop", DisplayProbe::Edge::Top, 40, QRect(0, 40, 1024, 728)},
    {"BarAtTheBottom", DisplayProbe::Edge::Bottom, 30, QRect(0, 0, 1024, 738)},
    {"BarAtTheLeft", DisplayProbe::Edge::Left, 50, QRect(50, 0, 974, 768)},
    {"BarAtTheRight", DisplayProbe::Edge::Right, 60, QRect(0, 0, 964, 768)},
};
INSTANTIATE_TEST_SUITE_P(Screen, WorkArea, ::testing::ValuesIn(kAreas), row_name<AreaRow>);

// ---- pixels ----

// Two windows of known colours: 0x563412 (red 0x12, green 0x34, blue 0x56) at (200, 150),
// 40 x 30; pure red in the screen's bottom-right corner.
constexpr const char* kColouredScene = R"(
  &w = window.create(1)
  window.&w.pos(200, 150, 40, 30)
  draw.&w.rect(0, 0, 40, 30, 5649426, 0)
  &c = window.create(1)
  window.&c.pos(1014, 758, 10, 10)
  draw.&c.rect(0, 0, 10, 10, 255, 0)
)";

class PixelTest : public ScreenTest {
  protected:
    // Draws the scene in the load handler, waits until both colours are really on the screen, and
    // only then fires "go". Without the wait the statements could read or copy whatever was there
    // before the windows were drawn.
    void start_scene(const std::string& statements,
                     const std::vector<std::pair<const char*, const char*>>& checks) {
        start(probe_script(kColouredScene, statements, checks));
        // The windows show their colours when the server has drawn them.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                // Both points lie inside their windows: the first covers x 200 to 239 and y 150 to
                // 179, the second x 1014 to 1023 and y 758 to 767. QColor takes red first, while
                // the script's number has red in its lowest byte: 0x12 + 0x34 * 256 + 0x56 * 65536
                // = 5649426.
                return QColor(shot.pixel(210, 160)) == QColor(0x12, 0x34, 0x56) &&
                       QColor(shot.pixel(1020, 760)) == QColor(Qt::red);
            },
            kWaitMs));
        go();
    }
};

struct PixelRow {
    const char* name;
    int x, y;
    const char* want;
};

class GetPixel : public PixelTest, public ::testing::WithParamInterface<PixelRow> {};

TEST_P(GetPixel, ReadsTheScreen) {
    const PixelRow& row = GetParam();
    // Kept in a named variable because the check list holds only a pointer to its characters,
    // which must stay valid until the script has been built.
    const std::string expr =
        "screen.getpixel(" + std::to_string(row.x) + ", " + std::to_string(row.y) + ")";
    start_scene("", {{expr.c_str(), row.want}});
    EXPECT_EQ(var("c0"), row.want);
    EXPECT_EQ(last_message(), "");
}

// The last pixel is red because the corner window ends at 1014 + 10 - 1 = 1023 and 758 + 10 - 1 =
// 767. One step further right or down is already outside and gives -1, which no colour can equal,
// and no message is reported.
const PixelRow kPixels[] = {
    {"InsideAWindow", 210, 160, "5649426"},
    {"WindowsTopLeftPixel", 200, 150, "5649426"},
    {"LastPixelOfTheScreen", 1023, 767, "255"},
    {"JustRightOfTheScreen", 1024, 0, "-1"},
    {"JustBelowTheScreen", 0, 768, "-1"},
    {"LeftOfTheScreen", -1, 10, "-1"},
    {"FarOutsideEveryMonitor", -1000000, -1000000, "-1"},
    {"FarRightOfEveryMonitor", 2000000000, 5, "-1"},
};
INSTANTIATE_TEST_SUITE_P(Screen, GetPixel, ::testing::ValuesIn(kPixels), row_name<PixelRow>);

struct CopyRow {
    const char* name;
    const char* statements;
    std::vector<std::pair<const char*, const char*>> checks;
    const char* error;
};

class CopyTo : public PixelTest, public ::testing::WithParamInterface<CopyRow> {};

TEST_P(CopyTo, CopiesTheScreenIntoAnImage) {
    const CopyRow& row = GetParam();
    // The same list goes to the script and to expect_checks, so the numbering agrees.
    start_scene(row.statements, row.checks);
    expect_checks(row.checks);
    EXPECT_EQ(last_message(), row.error ? row.error : "");
}

// Image points follow from the offsets. Copying 30 x 20 from (190, 140) to (10, 5) fills x 10 to
// 39 and y 5 to 24; the window's corner (200, 150) lands on (20, 15), and (9, 5) and (40, 25) stay
// white. With an offset on an empty image, the image grows to 40 x 30, not 50 x 35, so the copy is
// cut at its edge. From x 1014 the screen ends after ten columns, so column 10 is black.
const CopyRow kCopies[] = {
    {"EnlargesAnEmptyImage",
     "  screen.copyto.-1(200, 150, 40, 30)",
     {{"draw.-1.width()", "40"},
      {"draw.-1.height()", "30"},
      {"draw.-1.getpixel(0, 0)", "5649426"},
      {"draw.-1.getpixel(39, 29)", "5649426"}},
     nullptr},
    {"KeepsALargerImageAndWhatLiesBesideTheCopy",
     "  draw.-1.size(100, 80)\n  draw.-1.rect(0, 0, 100, 80, 16777215, 0)\n"
     "  screen.copyto.-1(190, 140, 30, 20, 10, 5)",
     {{"draw.-1.width()", "100"},
      {"draw.-1.height()", "80"},
      {"draw.-1.getpixel(9, 5)", "16777215"},
      {"draw.-1.getpixel(20, 15)", "5649426"},
      {"draw.-1.getpixel(39, 24)", "5649426"},
      {"draw.-1.getpixel(40, 25)", "16777215"}},
     nullptr},
    {"EnlargesToTheAreaNotToWhereItLands",
     "  screen.copyto.-1(200, 150, 40, 30, 10, 5)",
     {{"draw.-1.width()", "40"},
      {"draw.-1.height()", "30"},
      {"draw.-1.getpixel(10, 5)", "5649426"},
      {"draw.-1.getpixel(39, 29)", "5649426"}},
     nullptr},
    {"ScreenSizeByDefault",
     "  screen.copyto.-1(0, 0)",
     {{"draw.-1.width()", "1024"},
      {"draw.-1.height()", "768"},
      {"draw.-1.getpixel(239, 179)", "5649426"},
      {"draw.-1.getpixel(1023, 767)", "255"}},
     nullptr},
    {"PastTheScreenEdgeIsBlack",
     "  screen.copyto.-1(1014, 758, 20, 20)",
     {{"draw.-1.getpixel(0, 0)", "255"},
      {"draw.-1.getpixel(9, 9)", "255"},
      {"draw.-1.getpixel(10, 9)", "0"},
      {"draw.-1.getpixel(15, 15)", "0"}},
     nullptr},
    {"WhollyOffTheScreenIsBlack",
     "  draw.-1.size(8, 8)\n  draw.-1.rect(0, 0, 8, 8, 16777215, 0)\n"
     "  screen.copyto.-1(-1000000, -1000000, 8, 8)",
     {{"draw.-1.getpixel(0, 0)", "0"}, {"draw.-1.getpixel(7, 7)", "0"}},
     nullptr},
    {"IntoAWindowsBackground",
     "  screen.copyto.&c(200, 150, 4, 4)",
     {{"draw.&c.getpixel(0, 0)", "5649426"}, {"draw.&c.getpixel(5, 5)", "255"}},
     nullptr},
    {"HugeAreaIsRefusedAndTheImageKept",
     "  draw.-1.size(8, 8)\n  screen.copyto.-1(0, 0, 100000, 100000)",
     {{"draw.-1.width()", "8"}, {"draw.-1.height()", "8"}},
     "The picture would be too large."},
    {"EmptyAreaCopiesNothing",
     "  draw.-1.size(8, 8)\n  screen.copyto.-1(200, 150, 0, -5)",
     {{"draw.-1.width()", "8"}, {"draw.-1.getpixel(0, 0)", "0"}},
     nullptr},
    {"InvalidImageWord", "  screen.copyto.picture(0, 0, 10, 10)", {}, "Invalid image."},
};
INSTANTIATE_TEST_SUITE_P(Screen, CopyTo, ::testing::ValuesIn(kCopies), row_name<CopyRow>);

// ---- display modes ----

struct ModeRow {
    const char* name;
    // Pasted between the parentheses of the call as it stands; an empty string tests the defaults.
    const char* args;
    const char* result;
    QSize shown; // the screen after the command
};

class Resolution : public ScreenTest, public ::testing::WithParamInterface<ModeRow> {
  protected:
    // Two events rather than one, so that the test can ask the server for its size between the
    // switch and the restore. Both handlers write &w and &h, so these hold the size seen by the
    // event fired last.
    void start_modes() {
        start(std::string("event.set\n  &r = screen.resolution.set(") + GetParam().args + ")\n" +
              R"(  &w = screen.width()
  &h = screen.height()
event.end
event.restore
  screen.resolution.restore()
  &w = screen.width()
  &h = screen.height()
event.end
)");
    }
    void fire(const char* event) { host_->engine.fire_event(event, true, 0, false); }
};

TEST_P(Resolution, SwitchesWhatTheServerAllowsAndPutsItBack) {
    const ModeRow& row = GetParam();
    // Catches a mode left behind by an earlier test, which would make the results below
    // meaningless.
    ASSERT_EQ(x_.root_size(), kScreen);
    start_modes();
    fire("set");
    EXPECT_EQ(var("r"), row.result);
    EXPECT_EQ(x_.root_size(), row.shown);
    // The script reads the new size in its next statement.
    EXPECT_EQ(var("w"), std::to_string(row.shown.width()));
    EXPECT_EQ(var("h"), std::to_string(row.shown.height()));
    // Also fired after a refused switch, where it has nothing to undo and must leave the size
    // alone.
    fire("restore");
    EXPECT_EQ(x_.root_size(), kScreen);
    EXPECT_EQ(var("w"), "1024");
    EXPECT_EQ(var("h"), "768");
}

// No restore is fired: stopping the engine must put the mode back by itself, and before stop()
// returns, as the size is read without a wait.
TEST_P(Resolution, SwitchedModeEndsWithTheEngine) {
    const ModeRow& row = GetParam();
    start_modes();
    fire("set");
    EXPECT_EQ(x_.root_size(), row.shown);
    stop();
    EXPECT_EQ(x_.root_size(), kScreen);
}

// Asking for the mode already shown counts as success. Each refused row expects "0" and an
// unchanged screen. A depth of 32 is accepted on this 24-bit display, but 16 is not.
const ModeRow kModes[] = {
    {"DefaultsAsk640By480", "", "1", QSize(640, 480)},
    {"SizeTheServerHolds", "800, 600", "1", QSize(800, 600)},
    {"ThirtyTwoBitsIsThisDisplaysDepth", "800, 600, 32", "1", QSize(800, 600)},
    {"TheModeShownNow", "1024, 768, 24", "1", QSize(1024, 768)},
    {"LargerThanTheServerAllows", "1280, 1024", "0", kScreen},
    {"DepthTheDisplayDoesNotHave", "640, 480, 16", "0", kScreen},
    {"ZeroWidth", "0, 480", "0", kScreen},
    {"NegativeSize", "-640, -480", "0", kScreen},
    {"BeyondWhatX11Addresses", "100000, 100000", "0", kScreen},
};
INSTANTIATE_TEST_SUITE_P(Screen, Resolution, ::testing::ValuesIn(kModes), row_name<ModeRow>);

// The mode to go back to must be the one before the first switch. From 1024 x 768 through 800 x
// 600 to 640 x 480, a restore that remembered only the last step would stop at 800 x 600.
TEST_F(ScreenTest, RestoreAfterTwoSwitchesGoesBackToTheFirstMode) {
    start(probe_script(
        "",
        "  &a = screen.resolution.set(800, 600)\n  &b = screen.resolution.set(640, 480)\n"
        "  screen.resolution.restore()",
        {}));
    go();
    EXPECT_EQ(var("a"), "1");
    EXPECT_EQ(var("b"), "1");
    EXPECT_EQ(x_.root_size(), kScreen);
}

TEST_F(ScreenTest, RestoreWithoutASwitchChangesNothing) {
    start(probe_script("", "  screen.resolution.restore()", {{"screen.width()", "1024"}}));
    go();
    expect_checks({{"screen.width()", "1024"}});
    EXPECT_EQ(x_.root_size(), kScreen);
    EXPECT_EQ(last_message(), "");
}

} // namespace
} // namespace vyr::test
