// The tray icon and the application bar of a script window, in an engine made in the test
// process (no tray host and no window manager here: entries wait for a tray, struts are
// plain window properties).
#include <xcb/xcb.h>

#include <QSystemTrayIcon>
#include <QtGui/qguiapplication_platform.h>

#include "engine_fixture.h"

namespace {

using vyr::test::EngineTest;

// The window's _NET_WM_STRUT_PARTIAL, empty when it has none.
std::vector<std::uint32_t> strut_of(vyr::gui::HostWindow* w) {
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const char* name = "_NET_WM_STRUT_PARTIAL";
    auto* a = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
    auto* r =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(w->native_id()),
                                                a->atom, XCB_ATOM_CARDINAL, 0, 12),
                               nullptr);
    std::vector<std::uint32_t> out;
    if (r && r->format == 32) {
        auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    std::free(a);
    return out;
}

class TrayBarTest : public EngineTest {
  protected:
    void SetUp() override {
        start(R"(
event.load
  &w = window.create(1, "", 1, 1, 1, 0, 0)
  window.&w.pos(200, 150, 100, 50)
event.end
event.show
  window.&w.statusicon.show(&tip, &file)
event.end
event.hide
  window.&w.statusicon.hide()
event.end
event.bar
  window.&w.appbar.enable(&on)
  window.&w.appbar.setpos(&edge, &l, &t, &wd, &ht)
event.end
event.dock
  window.&w.appbar.refreshpos(&edge)
event.end
)");
        ASSERT_NE(win(1), nullptr);
    }
    void fire(const char* name) { host_->engine.fire_event(name, false, -1, false); }
    void set(const char* name, const std::string& v) { host_->engine.set_variable(name, v); }
};

TEST_F(TrayBarTest, ShowingAgainChangesTheOneEntryAndTheTipIsCut) {
    set("tip", std::string(100, 'T'));
    fire("show");
    set("tip", "second " + std::string(100, 'S'));
    fire("show");
    const auto icons = win(1)->findChildren<QSystemTrayIcon*>();
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons[0]->toolTip(), QString("second ") + QString(56, 'S')); // 63 characters
    EXPECT_TRUE(icons[0]->isVisible()); // kept shown for a tray that starts later
    EXPECT_TRUE(host_->windows[1].tray_shown);
    EXPECT_FALSE(icons[0]->icon().isNull()); // no file: a clear picture stands in
    fire("hide");
    EXPECT_FALSE(icons[0]->isVisible());
    EXPECT_FALSE(host_->windows[1].tray_shown);
    set("file", "/etc/hostname"); // not a picture
    fire("show");
    EXPECT_EQ(win(1)->findChildren<QSystemTrayIcon*>().size(), 1);
    EXPECT_TRUE(icons[0]->isVisible());
    EXPECT_EQ(host_->engine.last_error, "");
}

TEST_F(TrayBarTest, DisablingABarThatWasNeverRegisteredSendsNothing) {
    set("on", "0");
    fire("bar");
    EXPECT_TRUE(strut_of(win(1)).empty());
    EXPECT_FALSE(host_->windows[1].appbar_registered);
}

TEST_F(TrayBarTest, SetPosWithOnlyTheEdgeReservesTheWindowsOwnRectangle) {
    set("on", "1");
    set("edge", "1"); // top: as thick as the window's bottom edge
    for (const char* unset : {"l", "t", "wd", "ht"})
        set(unset, "");
    fire("bar");
    EXPECT_TRUE(host_->windows[1].appbar_registered);
    const auto strut = strut_of(win(1));
    ASSERT_EQ(strut.size(), 12u);
    EXPECT_EQ(strut[2], 200u);                  // top = 150 + 50
    EXPECT_EQ(strut[8], 200u);                  // from x = 200
    EXPECT_EQ(strut[9], 299u);                  // to x = 200 + 100 - 1
    EXPECT_EQ(win(1)->pos(), QPoint(200, 150)); // setpos does not move the window
    set("on", "0");
    set("edge", "");
    fire("bar");
    EXPECT_TRUE(strut_of(win(1)).empty());
}

TEST_F(TrayBarTest, RefreshPosDocksToTheRightEdgeAndAnUnknownEdgeIsTheTop) {
    const QSize scr = win(1)->screen()->geometry().size();
    set("edge", "2");
    fire("dock");
    settle(50);
    EXPECT_EQ(win(1)->geometry(), QRect(scr.width() - 100, 0, 100, scr.height()));
    EXPECT_EQ(host_->windows[1].pos_x, static_cast<float>(scr.width() - 100) * 100);
    EXPECT_TRUE(strut_of(win(1)).empty()); // not registered: placed, nothing reserved
    set("edge", "9");
    fire("dock");
    settle(50);
    EXPECT_EQ(win(1)->geometry(), QRect(0, 0, scr.width(), scr.height()));
}

} // namespace
