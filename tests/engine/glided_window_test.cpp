// A window the engine moved itself, on a display of its own, alone and under openbox.
// While it glides the toolkit's connection does not hear each move; whatever happens to it
// afterwards (the window manager maximises, minimises or restores it, another program
// resizes it, it is hidden and shown) still reaches the toolkit and the script.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QWindow>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "display_probe.h"
#include "engine_fixture.h"

namespace vyr::test {
namespace {

constexpr int kWaitMs = 5000;

// Window 1 at (100, 100), 120 x 80, glides right until "halt"; "where" reads it as scripts
// do.
constexpr const char* kGlider = R"(
event.load
  &w = window.create(1, "", 1, 0, 0, 0, 0)
  window.&w.pos(100, 100, 120, 80)
event.end
event.go
  anim.1.sensibility(1)
  anim.1.friction(0)
  anim.1.direction(0)
  anim.1.speed(3)
event.end
event.anim:move
  &moves = &moves + 1
event.end
event.anim:end
  &ended = 1
event.end
event.halt
  anim.1.speed(0)
event.end
event.where
  &left = window.1.left()
  &top = window.1.top()
  &width = window.1.clientwidth()
  &height = window.1.clientheight()
event.end
event.maximise
  window.1.state(2)
event.end
event.minimise
  window.1.state(1)
event.end
event.restore
  window.1.state(0)
event.end
)";

// Counts the place changes of one window that reach the toolkit's own connection.
class PlaceChanges final : public QAbstractNativeEventFilter {
  public:
    explicit PlaceChanges(xcb_window_t w) : w_(w) { qApp->installNativeEventFilter(this); }
    ~PlaceChanges() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
            reinterpret_cast<const xcb_configure_notify_event_t*>(e)->window == w_)
            ++count;
        return false;
    }
    int count = 0;

  private:
    xcb_window_t w_;
};

class GlidedWindow : public EngineTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.ok());
        start(kGlider);
        ASSERT_TRUE(QTest::qWaitFor([&] { return win(1) && win(1)->windowHandle() &&
                                                 win(1)->windowHandle()->isExposed(); },
                                    kWaitMs));
        id_ = static_cast<xcb_window_t>(win(1)->native_id());
    }
    void fire(const char* name) { host_->engine.fire_event(name, true, 0, false); }
    int number(const char* name) { return std::stoi(var(name)); }
    int moves() { return var("moves") == "<none>" ? 0 : number("moves"); }
    bool glides_for(int n) {
        const int from = moves();
        return QTest::qWaitFor([&] { return moves() >= from + n; }, kWaitMs);
    }
    void glide_and_halt() {
        fire("go");
        ASSERT_TRUE(glides_for(8));
        fire("halt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return var("ended") == "1"; }, kWaitMs));
    }
    std::optional<QRect> on_server() { return x_.placed(id_); }
    // The toolkit agrees with the server on where the window is, how big, and whether it
    // shows; the script reads the same.
    void expect_known() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto r = on_server();
                return r && win(1)->geometry() == *r &&
                       win(1)->windowHandle()->isExposed() == x_.viewable(id_);
            },
            kWaitMs))
            << "server " << (on_server() ? on_server()->x() : -1) << " toolkit " << win(1)->x();
        const QRect r = *on_server();
        fire("where");
        EXPECT_EQ(QRect(number("left"), number("top"), number("width"), number("height")), r);
    }
    bool managed() { return x_.window_manager_running(); }
    DisplayProbe x_;
    xcb_window_t id_ = 0;
};

TEST_F(GlidedWindow, TheToolkitDoesNotHearEachMove) {
    fire("go");
    ASSERT_TRUE(glides_for(5));  // the first moves may still be heard, while it learns how
    PlaceChanges heard(id_);
    ASSERT_TRUE(glides_for(25));
    EXPECT_LE(heard.count, 1);
    fire("halt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return var("ended") == "1"; }, kWaitMs));
    expect_known();
}

class AfterGliding;
struct AfterRow {
    const char* name;
    bool needs_window_manager;
    void (*happens)(AfterGliding&);
};
void PrintTo(const AfterRow& row, std::ostream* os) {
    *os << row.name;
}

class AfterGliding : public GlidedWindow, public ::testing::WithParamInterface<AfterRow> {
  public:
    // What the rows do to the window.
    using GlidedWindow::fire;
    using GlidedWindow::on_server;
    QWidget& window() { return *win(1); }
    bool exposed() { return win(1)->windowHandle()->isExposed(); }
    void resize_from_elsewhere(QSize to) { x_.resize(id_, to); }
    bool viewable() { return x_.viewable(id_); }
};

TEST_P(AfterGliding, TheChangeReachesTheToolkitAndTheScript) {
    const AfterRow& row = GetParam();
    if (row.needs_window_manager && !managed()) GTEST_SKIP() << "needs a window manager";
    glide_and_halt();
    expect_known();
    row.happens(*this);
    expect_known();
}

bool wait_for(const std::function<bool()>& f) {
    return QTest::qWaitFor(f, kWaitMs);
}

const AfterRow kAfter[] = {
    {"ResizedByAnotherProgram", false,
     [](AfterGliding& a) {
         a.resize_from_elsewhere(QSize(200, 150));
         ASSERT_TRUE(wait_for([&] { return a.window().size() == QSize(200, 150); }));
     }},
    {"HiddenAndShown", false,
     [](AfterGliding& a) {
         a.window().hide();
         ASSERT_TRUE(wait_for([&] { return !a.viewable(); }));
         a.window().show();
         ASSERT_TRUE(wait_for([&] { return a.exposed(); }));
     }},
    {"MaximisedByTheWindowManager", true,
     [](AfterGliding& a) {
         a.fire("maximise");
         ASSERT_TRUE(wait_for([&] { return a.window().width() > 500 && a.window().height() > 400; }));
     }},
    {"MaximisedThenRestored", true,
     [](AfterGliding& a) {
         const QRect was = *a.on_server();
         a.fire("maximise");
         ASSERT_TRUE(wait_for([&] { return a.window().width() > 500; }));
         a.fire("restore");
         ASSERT_TRUE(wait_for([&] { return a.window().geometry() == was; })) << a.window().width();
     }},
    {"MinimisedThenRestored", true,
     [](AfterGliding& a) {
         a.fire("minimise");
         ASSERT_TRUE(wait_for([&] { return !a.exposed(); }));
         a.fire("restore");
         ASSERT_TRUE(wait_for([&] { return a.exposed(); }));
     }},
};
INSTANTIATE_TEST_SUITE_P(Glided, AfterGliding, ::testing::ValuesIn(kAfter),
                         [](const ::testing::TestParamInfo<AfterRow>& r) { return std::string(r.param.name); });

}  // namespace
}  // namespace vyr::test
