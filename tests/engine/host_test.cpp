// Script windows driven by synthetic input, in an engine made inside the test process.
#include <QTemporaryDir>

#include "engine_fixture.h"

using vyr::gui::HostWindow;
using vyr::gui::QtHost;

namespace {

using vyr::test::EngineTest;

constexpr const char* kLogging = R"(
event.mouse:down
  &log = &log "down "
event.end
event.mouse:up
  &log = &log "up "
event.end
event.mouse:click
  &log = &log "click "
event.end
event.move
  &moves = &moves + 1
event.end
)";

// Press and release at the same point, with no move between: the click comes after the up, and
// event.move must not have run at all.
TEST_F(EngineTest, ClickWithoutMoveFiresDownUpClick) {
    start(std::string("event.load\n  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n"
                      "  window.&w.pos(100, 100, 120, 80)\nevent.end\n") + kLogging);
    ASSERT_EQ(var("w"), "1");
    settle(30);
    left_press(win(1), {20, 20});
    left_release(win(1), {20, 20});
    settle(30);
    EXPECT_EQ(var("log"), "down up click ");
    EXPECT_EQ(var("moves"), "<none>");
}

// The press at (20, 20) and the last drag point (60, 50) differ by (40, 30), so the window goes
// from (100, 100) to (140, 130).
TEST_F(EngineTest, DragAfterTheHoldMovesAndFiresNoClick) {
    start(std::string("event.load\n  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n"
                      "  window.&w.pos(100, 100, 120, 80)\nevent.end\n") + kLogging);
    settle(30);
    HostWindow* w = win(1);
    left_press(w, {20, 20});
    drag_to(w, {30, 30});  // within the hold: the window stays
    settle(20);
    // Logical positions are kept in hundredths of a pixel: 100 pixels is 10000.
    EXPECT_EQ(host_->windows[1].pos_x, 10000.0f);
    QTest::qWait(200);  // past the hold
    drag_to(w, {60, 50});
    settle(40);  // the idle step places the window at its new logical position
    EXPECT_EQ(host_->windows[1].pos_x, 14000.0f);
    EXPECT_EQ(host_->windows[1].pos_y, 13000.0f);
    // The real window is checked as well as the logical position, in whole pixels.
    EXPECT_EQ(w->pos(), QPoint(140, 130));
    left_release(w, {60, 50});
    settle(30);
    // A press that turned into a drag ends with an up but no click.
    EXPECT_EQ(var("log"), "down up ");
    // Two drags were sent but one move is counted: the first fell within the hold and moved
    // nothing.
    EXPECT_EQ(var("moves"), "1");
}

// The third argument of window.create is xonly instead of 1. The drag goes (50, 70) from the
// press, yet just the x part is used: 100 + 50 gives 15000 and the top stays at 10000.
TEST_F(EngineTest, XOnlyDragKeepsTheTop) {
    start("event.load\n  &w = window.create(1, \"\", xonly, 1, 1, 0, 0)\n"
          "  window.&w.pos(100, 100, 120, 80)\nevent.end\n");
    settle(30);
    left_press(win(1), {20, 20});
    // Without this wait the drag would fall within the hold and the window would not move on
    // either axis.
    QTest::qWait(200);
    drag_to(win(1), {70, 90});
    settle(30);
    EXPECT_EQ(host_->windows[1].pos_x, 15000.0f);
    EXPECT_EQ(host_->windows[1].pos_y, 10000.0f);
}

// Three presses without a release count as one down. The release makes the next press count again,
// hence two downs and one up.
TEST_F(EngineTest, HeldKeyFiresDownOnce) {
    start(R"(
event.load
  window.main.pos(10, 10, 100, 100)
event.end
event.keyboard:down
  var.inc(downs)
event.end
event.keyboard:up
  var.inc(ups)
event.end
)");
    QWidget* m = win(0);
    QTest::keyPress(m, Qt::Key_A);
    QTest::keyPress(m, Qt::Key_A);  // held: a repeat
    QTest::keyPress(m, Qt::Key_A);
    QTest::keyRelease(m, Qt::Key_A);
    // Left held on purpose, so the number of ups stays one behind the downs.
    QTest::keyPress(m, Qt::Key_A);
    settle(30);
    EXPECT_EQ(var("downs"), "2");
    EXPECT_EQ(var("ups"), "1");
    EXPECT_EQ(host_->windows[0].last_key, 'A');
}

// This terminate handler does not cancel, so the close goes through and the engine is marked as
// closing.
TEST_F(EngineTest, EscapeClosesTheMainWindow) {
    start("event.terminate\n  &bye = yes\nevent.end\n");
    QTest::keyClick(win(0), Qt::Key_Escape);
    settle(20);
    EXPECT_TRUE(host_->engine.closing);
}

// With both autoclose arguments 0, neither Escape nor a right click closes anything. One right
// click runs both handlers, event.mouse:rightclick before event.mouse:right:click, which gives
// "rc".
TEST_F(EngineTest, AutocloseOffKeepsEscapeAndRightClickAsEvents) {
    start(R"(
event.load
  window.main.pos(10, 10, 100, 100)
  window.main.autoclose(0, 0)
event.end
event.mouse:rightclick
  &right = &right "r"
event.end
event.mouse:right:click
  &right = &right "c"
event.end
)");
    QTest::keyClick(win(0), Qt::Key_Escape);
    QTest::mouseClick(win(0), Qt::RightButton, {}, {5, 5});
    settle(30);
    EXPECT_FALSE(host_->engine.closing);
    EXPECT_EQ(var("right"), "rc");
}

// The sixth argument of window.create is 1 here and 0 in the other tests that pass it. The right
// click then closes window 1 alone: the count of 1 is the main window, and the engine goes on.
TEST_F(EngineTest, RightClickClosesAScriptWindowWhenAsked) {
    start("event.load\n  &w = window.create(1, \"\", 1, 1, 1, 1, 0)\n  window.&w.pos(50, 50, 60, 60)\n"
          "event.end\n");
    settle(20);
    QTest::mouseClick(win(1), Qt::RightButton, {}, {5, 5});
    settle(20);
    EXPECT_EQ(host_->windows.count(), 1);
    EXPECT_FALSE(host_->engine.closing);
}

// Each shutdown request runs event.terminate again. A cancel holds for the request it answers, so
// the second one has to ask, and be refused, anew.
TEST_F(EngineTest, CancelCloseKeepsTheEngineAndTheNextCloseAsksAgain) {
    start(R"(
event.terminate
  var.inc(asked)
  app.cancelclose(1)
event.end
)");
    host_->shutdown_engine();
    EXPECT_FALSE(host_->engine.closing);
    host_->shutdown_engine();
    EXPECT_FALSE(host_->engine.closing);
    EXPECT_EQ(var("asked"), "2");
}

// Window 1 belongs to the group toolbar and both handlers could take its press. The one with the
// group suffix runs in place of the plain one, not in addition to it.
TEST_F(EngineTest, GroupSuffixSelectsTheHandler) {
    start(R"(
event.load
  &w = window.create(1, toolbar, 1, 1, 1, 0, 0)
  window.&w.pos(50, 50, 60, 60)
event.end
event.mouse:down:toolbar
  &bar = yes
event.end
event.mouse:down
  &plain = yes
event.end
)");
    settle(20);
    left_press(win(1), {5, 5});
    left_release(win(1), {5, 5});
    settle(20);
    EXPECT_EQ(var("bar"), "yes");
    EXPECT_EQ(var("plain"), "<none>");
}

// A freed index is given out again before a new one: closing 1 makes the next window 1, not 3. The
// loop asks for more windows than fit, so the count stops at 255 with the main window included,
// and a further create answers the empty text. Closing the main window this way is refused too.
TEST_F(EngineTest, SlotsAreReusedAndTheTableFills) {
    start(R"(
event.load
  &first = window.create(0)
  &second = window.create(0)
  window.&first.close()
  &again = window.create(0)
  for(&i, 0, 260)
    &last = window.create(0)
  for.next
  &count = window.count()
  &full = window.create(0)
  &main = window.main.close()
event.end
)");
    EXPECT_EQ(var("first"), "1");
    EXPECT_EQ(var("second"), "2");
    EXPECT_EQ(var("again"), "1");
    EXPECT_EQ(var("count"), "255");
    EXPECT_EQ(var("full"), "");
    EXPECT_EQ(var("main"), "");
    EXPECT_NE(host_->engine.last_error.find("The window index is invalid."), std::string::npos);
}

// Each round takes back the index that the round before gave up, so the table does not fill and
// the main window alone is left.
TEST_F(EngineTest, ManyWindowsCreatedAndClosedInALoop) {
    start(R"(
event.load
  for(&i, 0, 254)
    &w = window.create(1)
    window.&w.close()
  for.next
  &count = window.count()
event.end
)");
    EXPECT_EQ(var("count"), "1");
}

// The close handler closes the window that is already being closed. This must not run the handler
// without end, and the window must be gone by the statement after the close: the count is back to
// 1.
TEST_F(EngineTest, HandlerClosingItsOwnWindowInsideClose) {
    start(R"(
event.load
  &w = window.create(1, gone, 1, 1, 1, 0, 0)
  window.&w.close()
  &after = window.count()
event.end
event.window:close
  window.&w.close()
event.end
)");
    EXPECT_EQ(var("after"), "1");
}

TEST_F(EngineTest, PositionsSaveAndLoad) {
    QTemporaryDir dir;
    // Must come before start(), which runs event.load and with it the save.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    start(R"(
event.load
  &w = window.create(1)
  window.&w.pos(120, 130, 140, 150)
  window.&w.pos.save(spot)
  window.&w.pos(10, 10, 20, 20)
  &never = window.&w.pos.load(elsewhere)
  &ok = window.&w.pos.load(spot)
event.end
)");
    // Loading a name that was never saved answers 0. The window is at (10, 10) when spot is
    // loaded, so the position and size checked below can come from nothing but the saved values.
    EXPECT_EQ(var("never"), "0");
    EXPECT_EQ(var("ok"), "1");
    EXPECT_EQ(win(1)->frameGeometry().size(), QSize(140, 150));
    EXPECT_EQ(host_->windows[1].pos_x, 12000.0f);
    EXPECT_EQ(host_->windows[1].pos_y, 13000.0f);
    // The folder is deleted when the test ends, so the variable must not go on pointing at it for
    // later tests.
    qunsetenv("XDG_CONFIG_HOME");
}

// Both main and 0 name the main window. The refusals, all -1, are an empty text, a number past the
// last index 254, a negative one, a word, and an index whose window is gone.
TEST_F(EngineTest, ResolveWindowIndex) {
    start("event.load\n  &w = window.create(0)\n  window.&w.close()\nevent.end\n");
    const auto& t = host_->windows;
    EXPECT_EQ(t.resolve("main"), 0);
    EXPECT_EQ(t.resolve(""), -1);
    EXPECT_EQ(t.resolve("255"), -1);
    EXPECT_EQ(t.resolve("-1"), -1);
    EXPECT_EQ(t.resolve("abc"), -1);
    EXPECT_EQ(t.resolve("1"), -1);  // closed
    EXPECT_EQ(t.resolve("0"), 0);
}

// Lists join the indexes with "^^". Windows 1 and 3 are in red; a list asked for without a group
// gives those that have none, the main window 0 among them. A parent call without an argument
// takes the parent away, and the unknown word border.xyz answers the empty text.
TEST_F(EngineTest, GroupListsAndParents) {
    start(R"(
event.load
  &a = window.create(0, red)
  &b = window.create(0)
  &c = window.create(0, red)
  &reds = window.group.getlist(red)
  &none = window.group.getlist()
  &blue = window.group.count(blue)
  window.&b.parent(main)
  &p = window.&b.getparentid()
  window.&b.parent()
  &q = window.&b.getparentid()
  &x = window.&b.border.xyz()
event.end
)");
    EXPECT_EQ(var("reds"), "1^^3");
    EXPECT_EQ(var("none"), "0^^2");
    EXPECT_EQ(var("blue"), "0");
    EXPECT_EQ(var("p"), "0");
    EXPECT_EQ(var("q"), "");
    EXPECT_EQ(var("x"), "");
}

// The changes come from the widget and not from a script statement. The wait between them lets the
// minimise be handled before the restore is asked for.
TEST_F(EngineTest, TheWindowSystemMinimisingAndRestoringFiresTheEvents) {
    start(R"(
event.minimize
  &log = &log "min "
event.end
event.restore
  &log = &log "restore "
event.end
)");
    win(0)->showMinimized();
    settle(30);
    win(0)->showNormal();
    settle(30);
    EXPECT_EQ(var("log"), "min restore ");
}

// Changes the engine makes are not the user's: only the others count as sizing or moving.
TEST_F(EngineTest, SizingAndMovingAreTheUsersChangesOnly) {
    // The handler go changes the position, the width and the client area by script, so one run
    // covers three ways in which the engine itself alters a window.
    start(R"(
event.load
  &w = window.create(1)
  window.&w.pos(40, 40, 50, 50)
event.end
event.go
  window.&w.pos(70, 70)
  window.&w.width(90)
  window.&w.clientarea(60, 60)
event.end
event.window:sizing
  &log = &log "sizing "
event.end
event.window:moving
  &log = &log "moving "
event.end
)");
    settle(40);
    host_->engine.fire_event("go", true, 0, false);
    settle(40);
    EXPECT_EQ(var("log"), "<none>");
    win(1)->move(200, 210);  // as a window manager would
    settle(40);
    EXPECT_EQ(var("log"), "moving ");
    // A change of size alone adds sizing and no second moving.
    win(1)->resize(30, 35);
    settle(40);
    EXPECT_EQ(var("log"), "moving sizing ");
}

// The logical x becomes 0 while follows_pos is off, and the real window must stay at 40.
TEST_F(EngineTest, LeftOnAWindowThatDoesNotFollowItsPosition) {
    start(R"(
event.load
  &w = window.create(1)
  window.&w.pos(40, 40, 50, 50)
event.end
)");
    settle(30);
    host_->windows[1].follows_pos = false;
    host_->windows[1].pos_x = 0;
    // The idle step is what places windows. It is asked for here, or an unmoved window would prove
    // nothing.
    host_->schedule_idle();
    settle(30);
    EXPECT_EQ(win(1)->x(), 40);
}

}  // namespace
