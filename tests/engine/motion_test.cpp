// Windows that move by themselves, driven tick by tick, and thrown with the mouse.
#include <QScreen>

#include "engine_fixture.h"
#include "windows/motion.h"

namespace vyr::test {
namespace {

// Added to the scripts that start_moving builds. The edge, start and end events each add a word
// and a space to &log, so one comparison checks which of them fired and in what order; steps are
// counted apart, in &moves.
constexpr const char* kMotionLog = R"(
event.anim:end
  &log = &log "end "
event.end
event.anim:move
  &moves = &moves + 1
event.end
event.hit:screenborder:right
  &log = &log "right "
event.end
event.hit:screenborder:left
  &log = &log "left "
event.end
event.hit:screenborder
  &log = &log "border "
event.end
event.anim:start
  &log = &log "start "
event.end
)";

class MotionTest : public EngineTest {
protected:
    // Window 1 at (x, 100), 50 x 50, set up by `body`; its timer is stopped so that the test
    // drives every tick itself, and only then gets the sensibility that lets it move.
    void start_moving(int x, const std::string& body, int sensibility = 1) {
        // `body` lands in the same event.load as the window's creation, so it can name the window
        // as &w.
        start("event.load\n  &w = window.create(1, \"\", 1, 1, 1, 0, 0)\n  window.&w.pos(" + std::to_string(x) +
              ", 100, 50, 50)\n" + body + "\nevent.end\n" + kMotionLog);
        settle(30);
        if (!win(1)) return;
        // Until now the sensibility is the -1 that NoMotionWhileSensibilityIsBelowOne reads, so
        // ticks during the settling moved nothing. Raised before the timer stops, it would let
        // stray ticks in and upset the counted steps.
        win(1)->anim_timer().stop();
        host_->windows[1].sensibility = sensibility;
    }
    void tick() { gui::motion_tick(*host_, 1); }
    // pos_x holds hundredths of a pixel: 10000 is pixel 100.
    int left() const { return static_cast<int>(host_->windows[1].pos_x) / 100; }
    // The largest left edge that keeps the whole frame on the screen.
    int max_x() { return win(1)->screen()->geometry().width() - win(1)->frameGeometry().width(); }
};

TEST_F(MotionTest, FrictionSlowsTheWindowToAStop) {
    start_moving(100, "  anim.&w.direction(0)\n  anim.&w.friction(10)\n  anim.&w.speed(5)");
    std::vector<int> steps;
    int last = left();
    for (int k = 0; k < 5; ++k) {
        tick();
        steps.push_back(left() - last);
        last = left();
    }
    // Friction 10 takes one pixel per tick off the speed before the step is made, so speed 5 gives
    // 4 first. The fifth tick moves nothing but still counts as a move; the sixth fires the end
    // event and stops the timer.
    EXPECT_EQ(steps, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(var("log"), "<none>");
    tick();
    EXPECT_EQ(var("log"), "end ");
    EXPECT_EQ(var("moves"), "5");
    EXPECT_FALSE(win(1)->anim_timer().isActive());
}

TEST_F(MotionTest, BouncesOffTheRightEdge) {
    start_moving(0, "  anim.&w.direction(0)\n  anim.&w.friction(0)\n  anim.&w.speed(5)");
    // Three pixels short of the edge, a step of 5 would end 2 beyond it, so this one tick must hit
    // the border.
    host_->windows[1].pos_x = static_cast<float>(max_x() - 3) * 100;
    tick();
    EXPECT_EQ(left(), max_x());  // held inside the screen
    EXPECT_EQ(var("log"), "right border ");
    host_->engine.fire_event("probe", true, 0, false);
    tick();
    EXPECT_EQ(left(), max_x() - 5);  // and on its way back
}

TEST_F(MotionTest, CanGoOutTravelsPastTheEdgeAndStillBounces) {
    start_moving(0, "  window.&w.cangoout(1)\n  anim.&w.direction(0)\n  anim.&w.friction(0)\n  anim.&w.speed(5)");
    host_->windows[1].pos_x = static_cast<float>(max_x() - 3) * 100;
    tick();
    // max_x - 3 + 5: the same step as in the bounce test, not held back, with the same two events.
    EXPECT_EQ(left(), max_x() + 2);
    EXPECT_EQ(var("log"), "right border ");
}

TEST_F(MotionTest, NoMotionWhileSensibilityIsBelowOne) {
    start_moving(100, "  anim.&w.direction(0)\n  anim.&w.speed(3)\n  &s = anim.&w.sensibility()", -1);
    EXPECT_EQ(var("s"), "-1");
    tick();
    tick();
    EXPECT_EQ(left(), 100);
    EXPECT_EQ(var("moves"), "<none>");
}

struct AngleCase {
    const char* name;
    const char* body;
    const char* direction;
};

// Angles grow anticlockwise from 0, pointing right, and read back within 0 to 359: 0 - 45 becomes
// 315, and 10 - 730 = -720 becomes 0.
const AngleCase kAngles[] = {
    {"UpIsNinety", "anim.&w.direction(90)", "90"},
    {"TurnLeftGrowsTheAngle", "anim.&w.direction(0)\n  anim.&w.turn.left(90)", "90"},
    {"TurnRightShrinksIt", "anim.&w.direction(0)\n  anim.&w.turn.right(45)", "315"},
    {"FullTurnsWrap", "anim.&w.direction(10)\n  anim.&w.turn.right(730)", "0"},
};

class AngleTable : public MotionTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(AngleTable, Directions) {
    start_moving(100, std::string("  ") + GetParam().body + "\n  &d = anim.&w.direction()");
    EXPECT_EQ(var("d"), GetParam().direction);
}

INSTANTIATE_TEST_SUITE_P(Motion, AngleTable, ::testing::ValuesIn(kAngles),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MotionTest, MoveGoesBackwardsOrForwards) {
    // The distance is in hundredths of a pixel: 500 is 5 pixels, back to 95 or on to 105.
    start_moving(100, "  anim.&w.direction(0)\n  anim.&w.move(500)");
    EXPECT_EQ(left(), 95);
    // Ends the first engine so that the second script starts afresh. The framework calls TearDown
    // again after the test, so it has to bear being run twice.
    TearDown();
    start_moving(100, "  anim.&w.direction(0)\n  anim.&w.move.on(500)");
    EXPECT_EQ(left(), 105);
}

TEST_F(MotionTest, SpeedOnAMissingWindowIsRefused) {
    start_moving(100, "  anim.999.speed(1)");
    EXPECT_EQ(last_message(), "The window index is invalid.");
}

// A drag that ends while the pointer still moves, right and down, throws the window that way.
TEST_F(MotionTest, ThrowFollowsThePointer) {
    start_moving(100, "  anim.&w.friction(0)", 40);
    gui::HostWindow* w = win(1);
    // The local point is worked out from the window's place at the moment of sending, because the
    // drag moves the window between events.
    auto send = [w](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent ev(type, QPointF(global - w->pos()), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &ev);
    };
    send(QEvent::MouseButtonPress, {110, 110}, Qt::LeftButton, Qt::LeftButton);
    QTest::qWait(200);  // past the hold
    for (QPoint p : {QPoint(120, 115), QPoint(130, 120), QPoint(140, 125)}) {
        send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        settle(10);
    }
    send(QEvent::MouseButtonRelease, {150, 130}, Qt::LeftButton, Qt::NoButton);
    settle(10);
    EXPECT_EQ(var("log"), "start ");
    // The older of the two last samples was (130, 120): dx -20, dy -10: atan2 gives -153.4 degrees, plus 90, truncated and normalised.
    EXPECT_EQ(host_->windows[1].heading, 297);
    const QSize screen = w->screen()->geometry().size();
    // Each distance is weighted by the screen's size on its axis, then scaled by the sensibility
    // in thousandths. On a 1024 x 768 screen: (20480 + 7680) * 40 / 1000 = 1126, cut to a whole
    // number.
    EXPECT_EQ(host_->windows[1].speed, (screen.width() * 20 + screen.height() * 10) * 40 / 1000);
    EXPECT_TRUE(w->anim_timer().isActive());
    w->anim_timer().stop();
    // Read after the timer is stopped, so the difference comes from the one tick below. Heading
    // 297 points right and down, so both values grow.
    const float x0 = host_->windows[1].pos_x, y0 = host_->windows[1].pos_y;
    tick();
    EXPECT_GT(host_->windows[1].pos_x, x0);
    EXPECT_GT(host_->windows[1].pos_y, y0);
}

// All moving windows tick from one frame timer; within a frame they still take their turns
// in the order their own timers would fire, whatever their numbers.
struct TurnCase {
    const char* name;
    const char* starts;
    const char* turns;
};

// Starting window 3 a second time gives up its first place: the order becomes 1 2 3.
const TurnCase kTurns[] = {
    {"InTheOrderTheyStarted", "anim.3.speed(1)\n  anim.1.speed(1)\n  anim.2.speed(1)", "3 1 2 3 1 2 3 1 2 "},
    {"StartedAgainGoesLast", "anim.3.speed(1)\n  anim.1.speed(1)\n  anim.2.speed(1)\n  anim.3.speed(1)",
     "1 2 3 1 2 3 1 2 3 "},
};

class TurnTable : public MotionTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTable, WindowsTakeTurns) {
    // Here the real timers drive the windows, so the script sets the sensibility itself. Friction
    // 0 keeps all three moving until enough turns are logged.
    start(std::string(R"(
event.load
  for(&i, 0, 3)
    &w = window.create(1, "", 1, 1, 1, 0, 0)
    window.&w.pos(100 + &i * 200, 300, 50, 50)
    anim.&w.sensibility(1)
    anim.&w.friction(0)
  for.next
  )") + GetParam().starts + R"(
event.end
event.anim:move
  &a = window.eventauthor()
  &order = &order &a " "
  &n = &n + 1
event.end
)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("n") != "<none>" && std::stoi(var("n")) >= 9; }, 5000));
    // More moves may have been logged by now, so just the first three rounds are compared.
    EXPECT_EQ(var("order").substr(0, std::string(GetParam().turns).size()), GetParam().turns);
}

INSTANTIATE_TEST_SUITE_P(Motion, TurnTable, ::testing::ValuesIn(kTurns),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vyr::test
