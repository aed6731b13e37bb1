// What the X server itself does with our windows: real pointer input (XTest, driven by
// xdotool) and stacking among other programs' windows. Runs on a display of its own, so
// that no other test's windows get in the way.
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include "engine_fixture.h"

namespace vyr::test {
namespace {

// The outline is also where the window takes clicks: a real pointer click on a cut-away
// corner reaches the window below.
TEST_F(EngineTest, ClicksOnCutAwayPixelsFallThrough) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    start("event.load\n"
          "  &below = window.create(1, below, 0, 1, 0, 0, 0)\n"
          "  window.&below.pos(300, 300, 100, 100)\n"
          "  &above = window.create(1, above, 0, 1, 0, 0, 0)\n"
          "  window.&above.pos(300, 300, 100, 100)\n"
          "  window.&above.shape.elliptic(0, 0, 100, 100)\n"
          "event.end\n"
          "event.mouse:down:below\n  &log = &log \"below \"\nevent.end\n"
          "event.mouse:down:above\n  &log = &log \"above \"\nevent.end\n");
    settle(200);
    win(2)->raise();
    settle(100);
    ASSERT_EQ(win(2)->geometry(), QRect(300, 300, 100, 100));
    auto click = [](int x, int y) {
        QProcess::execute("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"});
        QTest::qWait(150);
    };
    click(350, 350);  // the middle of the ellipse
    click(303, 303);  // a corner cut away
    EXPECT_EQ(var("log"), "above below ");
}

// Another program's window, found by its title: ours goes just behind it.
TEST_F(EngineTest, ZInsertAfterPlacesTheWindowBehindAnotherProgramsWindow) {
    QWidget other;
    other.setWindowTitle("Other program");
    QPalette green;
    green.setColor(QPalette::Window, Qt::green);
    other.setPalette(green);
    other.setAutoFillBackground(true);
    other.setGeometry(50, 50, 100, 100);
    other.show();
    settle(50);
    start(R"(
event.load
  &w = window.create(1)
  window.&w.pos(60, 60, 50, 50)
  draw.&w.rect(0, 0, 50, 50, 255)
  window.&w.bringtofront()
event.end
event.go
  &found = window.&w.zinsertafter("Other program")
  &missing = window.&w.zinsertafter("No such program")
event.end
)");
    settle(50);
    // What the X server shows at a point both windows cover.
    auto shown_at = [] { return QColor(QGuiApplication::primaryScreen()->grabWindow(0, 70, 70, 1, 1).toImage().pixel(0, 0)); };
    ASSERT_EQ(shown_at(), QColor(Qt::red));
    host_->engine.fire_event("go", true, 0, false);
    settle(50);
    EXPECT_EQ(var("found"), "1");
    EXPECT_EQ(var("missing"), "0");
    EXPECT_EQ(shown_at(), QColor(Qt::green));
}

}  // namespace
}  // namespace vyr::test
