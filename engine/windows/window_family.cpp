// The "window" family: the window table, placement, timers, groups and stacking.
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSettings>
#include <QToolTip>

#include "host/qt_host.h"
#include "host/settings_store.h"
#include "platform/desktop_windows.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/appearance.h"
#include "windows/tray_and_bar.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

using R = ResultText;

// An empty string never matches, and this sets the defaults for omitted arguments: `!first_is(x,
// '0')` reads a missing argument as on, `first_is(x, '1')` reads it as off.
bool first_is(const std::string& s, char c) { return !s.empty() && s[0] == c; }
R num(long v) { return int_to_text(static_cast<std::int32_t>(v)); }

// An empty argument or one starting with '1' allows movement on both axes, "xonly" and "yonly"
// restrict it to one, and other text switches it off. The axis is written in each case, so an
// earlier restriction does not linger.
void apply_movable(WindowSlot& s, const std::string& a) {
    if (a.empty() || a[0] == '1') s.movable = true, s.move_axis = 0;
    else if (a == "xonly") s.movable = true, s.move_axis = 1;
    else if (a == "yonly") s.movable = true, s.move_axis = 2;
    else s.movable = false, s.move_axis = 0;
}

// Serves both forms of creation: the global command passes parent -1, the member command passes
// its own window's index. The result is the new index as text, or no value when the host returns a
// negative one.
R create(Engine& e, int parent) {
    QtHost& h = QtHost::of(e);
    const auto a = e.args;  // creating may run statements of its own
    int n = h.create_window(parent, !first_is(a[0], '0'));
    if (n < 0) return std::nullopt;
    WindowSlot& s = h.windows[n];
    // An omitted group name leaves the group unset instead of storing an empty string.
    s.group.reset();
    if (!a[1].empty()) s.group = a[1];
    apply_movable(s, a[2]);
    s.stay_on_top_style = false;
    // Only a window without a parent is put on top, and there an omitted argument counts as yes.
    // With a parent the argument has no effect.
    if (!first_is(a[3], '0') && parent < 0) {
        s.window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        s.stay_on_top_style = true;
        // Changing a window flag makes Qt hide the widget, so a window that was asked to be
        // visible has to be shown again.
        if (!first_is(a[0], '0')) s.window->show();
    }
    // Closing by Escape and by right click is on unless the argument starts with '0'; leaving the
    // screen area is off unless it starts with '1'.
    s.escape_closes = !first_is(a[4], '0');
    s.rightclick_closes = !first_is(a[5], '0');
    s.can_go_out = first_is(a[6], '1');
    // Enabling the application bar acts only when `appbar_registered` changes, so a value left at
    // true here would turn the first "enable" into a no-op.
    s.tray_shown = s.appbar_registered = false;
    return int_to_text(n);
}

// An empty name selects the entries that have no group as well as those whose group name is empty;
// any other name must match exactly.
bool group_matches(const WindowTable& t, int i, const std::string& name) {
    const auto& g = t.entries[static_cast<std::size_t>(i)].group;
    if (name.empty()) return !g || g->empty();
    return g && *g == name;
}

// The settings key under which "pos:save" and "pos:load" meet. Without a name the window index
// takes its place: index 3 ends in "\[Pos]\3\", the name "main" in "\[Pos]\main\". The name "3"
// therefore shares its entry with an unnamed window 3.
std::string pos_key(QtHost& h, const std::string& name, int index) {
    return "Software\\dedazaziv\\" + h.engine.package.family_id + "\\" + h.engine.package.package_id +
           "\\[Pos]\\" + (name.empty() ? std::to_string(index) : name) + "\\";
}

R global_command(Engine& e, QtHost& h, const std::string& w) {
    if (w == "count") return num(h.windows.count());
    if (w == "create") return create(e, -1);
    if (w == "eventauthor") {
        // Outside a window's event the index is negative, and the script gets no value instead of
        // -1.
        if (e.cur_event_window < 0) return std::nullopt;
        return num(e.cur_event_window);
    }
    if (w == "cancelclose") {
        // Only the exact text "1" sets the flag; any other argument, an empty one included, clears
        // it again.
        e.cancel_close = e.args[0] == "1";
        return std::nullopt;
    }
    if (w == "group") {
        const std::string& m = e.header[2];
        if (m != "getlist" && m != "count") return e.call_user_command();
        std::string list;
        int count = 0;
        for (int i = 0; i < h.windows.high_mark; ++i) {
            if (!group_matches(h.windows, i, e.args[0])) continue;
            // The counter also decides on the separator, which goes before each entry but the
            // first: matches 0, 2 and 5 give "0^^2^^5" and a count of 3.
            if (count++ > 0) list += "^^";
            list += std::to_string(i);
        }
        return m == "count" ? num(count) : R(list);
    }
    if (w == "exists") return bool_to_text(h.windows.resolve(e.args[0]) >= 0);
    if (w == "frompoint") {
        // The point is in screen coordinates. Qt returns the widget directly under it, or null,
        // and only a widget that is itself in the window table gives an index. The null test in
        // the loop keeps an empty result from matching a slot that has no window.
        QWidget* at = QApplication::widgetAt(eval_int(e.args[0], 0), eval_int(e.args[1], 0));
        for (int i = 0; i < WindowTable::kSize; ++i)
            if (at && h.windows[i].window == at) return num(i);
        return std::nullopt;
    }
    return std::nullopt;
}

// Runs one statement on window i. The second header word picks the branch, the third refines it,
// and each branch returns by itself. What no branch takes is offered to the appearance and tray
// members, and finally to the script's own commands.
R member(Engine& e, QtHost& h, int i) {
    WindowSlot& s = h.windows[i];
    HostWindow* win = s.window;
    const std::string& m = e.header[2];
    const std::string& q = e.header[3];
    const std::string& a0 = e.args[0];
    // For members that can be read and written, an empty first argument means read.
    const bool query = a0.empty();

    if (m == "title") {
        win->setWindowTitle(qt::to_qt(a0));
        return std::nullopt;
    }
    if (m == "icon") {
        QString path = qt::to_qt(a0);
        // A missing file is reported to the script and the window keeps the icon it has.
        if (!QFileInfo::exists(path)) {
            e.report_script_error(" cannot be found.");
            return std::nullopt;
        }
        win->setWindowIcon(QIcon(path));
        return std::nullopt;
    }
    if (m == "tooltip") {
        if (!query) win->setToolTip(qt::to_qt(a0));
        else win->setToolTip(QString());
        return std::nullopt;
    }
    if (m == "monitor") {
        QScreen* scr = win->screen();
        if (!scr) return std::nullopt;
        // Coordinates are those of the whole desktop, not of one screen: a monitor to the right of
        // one 1920 wide can have a left of 1920.
        QRect g = scr->geometry();
        if (q == "left") return num(g.left());
        if (q == "top") return num(g.top());
        if (q == "width") return num(g.width());
        if (q == "height") return num(g.height());
        if (q == "index") return num(QGuiApplication::screens().indexOf(scr));
        return e.call_user_command();
    }
    if (m == "handle") return std::to_string(static_cast<unsigned long long>(win->native_id()));
    if (m == "state") {
        // Minimized is tested first, so a maximized window that has been minimized reports 1. When
        // setting, any number other than 1 and 2 restores the normal state.
        if (query) return num(win->isMinimized() ? 1 : win->isMaximized() ? 2 : 0);
        int st = eval_int(a0, 0);
        // Has to stay ahead of the show calls: the window is told of the change before it happens.
        win->expect_state_change();
        if (st == 1) win->showMinimized();
        else if (st == 2) win->showMaximized();
        else win->showNormal();
        return std::nullopt;
    }
    if (m == "left" || m == "top") {
        if (query) return num(m == "left" ? win->x() : win->y());
        // Positions are kept in hundredths of a pixel, so 250 is stored as 25000. The window is
        // not moved here; the idle pass is scheduled instead, while a query reads the window's
        // actual position.
        float v = static_cast<float>(eval_int(a0, 0)) * 100;
        (m == "left" ? s.pos_x : s.pos_y) = v;
        h.schedule_idle();
        return std::nullopt;
    }
    if (m == "width" || m == "height") {
        if (query) return num(m == "width" ? win->frameGeometry().width() : win->frameGeometry().height());
        int v = eval_int(a0, 50);
        if (m == "width") win->resize_to(v, win->height());
        else win->resize_to(win->width(), v);
        return std::nullopt;
    }
    if (m == "border") {
        QRect outer = win->frameGeometry(), inner = win->geometry();
        // The left and top borders are the offsets between frame and client area; right and bottom
        // are what remains. With a frame 816 wide, a client area of 800 and a left border of 8,
        // the right one is 816 - 800 - 8 = 8.
        int bl = inner.left() - outer.left(), bt = inner.top() - outer.top();
        if (q == "left") return num(bl);
        if (q == "top") return num(bt);
        if (q == "right") return num(outer.width() - inner.width() - bl);
        if (q == "bottom") return num(outer.height() - inner.height() - bt);
        return std::nullopt;
    }
    if (m == "clientwidth" || m == "clientheight") {
        if (query) return num(m == "clientwidth" ? win->width() : win->height());
        // The client size can be read in any state but is not changed while the window is
        // minimized or maximized.
        if (win->isMinimized() || win->isMaximized()) return std::nullopt;
        int v = eval_int(a0, 50);
        if (m == "clientwidth") win->resize_to(v, win->height());
        else win->resize_to(win->width(), v);
        return std::nullopt;
    }
    if (m == "clientarea") {
        if (!win->isMinimized() && !win->isMaximized())
            win->resize_to(eval_int(a0, 50), eval_int(e.args[1], 50));
        return std::nullopt;
    }
    if (m == "repaint") {
        win->repaint();
        return std::nullopt;
    }
    if (m == "timer") {
        QTimer& t = win->window_timer();
        if (q == "enabled") {
            if (query) return bool_to_text(t.isActive());
            // Starting a timer that is already running restarts its interval from the beginning.
            if (a0 == "1") t.start();
            else t.stop();
            return std::nullopt;
        }
        if (q == "delay") {
            if (query) return num(t.interval());
            // Qt fires a timer with interval 0 on every pass of the event loop, so 0 and negative
            // delays are raised to 1 ms.
            t.setInterval(std::max(1, eval_int(a0, 1000)));
            return std::nullopt;
        }
        return e.call_user_command();
    }
    if (m == "pos") {
        QRect g = win->frameGeometry();
        if (q.empty() || q == "now") {
            // The current frame geometry supplies the fallback for each of the four values.
            int x = eval_int(a0, g.left()), y = eval_int(e.args[1], g.top());
            int w = eval_int(e.args[2], g.width()), hh = eval_int(e.args[3], g.height());
            // The stored position is written even when the window is moved at once below, so that
            // slot and window agree when the idle pass runs.
            s.pos_x = static_cast<float>(x) * 100;
            s.pos_y = static_cast<float>(y) * 100;
            if (q == "now") {
                // The anchor changes only with "now", and each half falls back to its present
                // value.
                s.anchor_x = eval_int(e.args[4], s.anchor_x);
                s.anchor_y = eval_int(e.args[5], s.anchor_y);
                win->set_geometry(x, y, w, hh);
            } else if (w != g.width() || hh != g.height()) {
                win->set_geometry(x, y, w, hh);
            }
            h.schedule_idle();
            return std::nullopt;
        }
        if (q == "rel") {
            // The offset is added to the window's actual position, not the stored one: at x 100,
            // an argument of 30 stores 13000.
            s.pos_x = static_cast<float>(win->x() + eval_int(a0, 0)) * 100;
            s.pos_y = static_cast<float>(win->y() + eval_int(e.args[1], 0)) * 100;
            h.schedule_idle();
            return std::nullopt;
        }
        if (q == "save") {
            // An empty rectangle is not saved, so the values of an earlier save survive.
            if (g.width() == 0 || g.height() == 0) return std::nullopt;
            SettingsStore store("current_user");
            std::string key = pos_key(h, a0, i);
            store.write_int(key, "Top", g.top());
            store.write_int(key, "Left", g.left());
            store.write_int(key, "Width", g.width());
            store.write_int(key, "Height", g.height());
            return std::nullopt;
        }
        if (q == "load") {
            SettingsStore store("current_user");
            std::string key = pos_key(h, a0, i);
            auto top = store.read_int(key, "Top"), left = store.read_int(key, "Left");
            auto w = store.read_int(key, "Width"), hh = store.read_int(key, "Height");
            // All four values must exist and the size must not be zero, otherwise the window stays
            // where it is and the script gets "0". Top and left may be 0, so they are tested only
            // for presence.
            if (!top || !left || !w || !hh || *w == 0 || *hh == 0) return "0";
            win->set_geometry(*left, *top, *w, *hh);
            s.pos_x = static_cast<float>(*left) * 100;
            s.pos_y = static_cast<float>(*top) * 100;
            return "1";
        }
        return e.call_user_command();
    }
    if (m == "create") return create(e, i);
    if (m == "getparentid") {
        if (s.parent < 0) return std::nullopt;
        return num(s.parent);
    }
    if (m == "parent") {
        if (!q.empty()) {
            // The parent is held as an index, not a pointer, so its slot is checked before the
            // window in it is used.
            if (s.parent < 0 || !h.windows.occupied(s.parent)) return std::nullopt;
            QWidget* p = h.windows[s.parent].window;
            if (q == "left") return num(p->x());
            if (q == "top") return num(p->y());
            if (q == "width") return num(p->width());
            if (q == "height") return num(p->height());
            return e.call_user_command();
        }
        // A reference that resolves to no window detaches this one and makes it top-level. Naming
        // the window itself changes nothing.
        int p = h.windows.resolve(a0);
        if (p == i) return std::nullopt;
        // Both setParent and a change of window flags hide the widget in Qt, so the visibility is
        // noted first and restored at the end.
        bool shown = win->isVisible();
        if (p < 0) {
            win->setParent(nullptr);
            // Detached, the window becomes a frameless tool window; with a parent, the plain
            // widget flag embeds it in the parent's area.
            win->setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        } else {
            win->setParent(h.windows[p].window);
            win->setWindowFlags(Qt::Widget);
        }
        s.parent = p;
        if (shown) win->show();
        return std::nullopt;
    }
    if (m == "zorder") {
        if (a0 == "bottom") win->lower();
        else if (a0 == "top") win->raise();
        else if (a0 == "topmost" || a0 == "notopmost") {
            // The flag change hides the window, so a visible one is shown again; a hidden one
            // stays hidden.
            bool shown = win->isVisible();
            win->setWindowFlag(Qt::WindowStaysOnTopHint, a0 == "topmost");
            if (shown) win->show();
        } else {
            // Behind another script window; an index naming no window leaves the order alone.
            int other = eval_int(a0, 0);
            if (h.windows.occupied(other) && other != i) win->stackUnder(h.windows[other].window);
        }
        // Applied after the restacking, whichever form it took. If both arguments ask for
        // something, showing wins over hiding.
        if (e.args[7] == "1") win->show();
        else if (e.args[8] == "0") win->hide();
        return std::nullopt;
    }
    if (m == "formstyle") {
        int st = eval_int(a0, 0);
        bool shown = win->isVisible();
        // Style 3 is the only one that means on top. The choice is kept in the slot because
        // "stayontop" without an argument answers from there, not from the window's flags.
        s.stay_on_top_style = st == 3;
        win->setWindowFlag(Qt::WindowStaysOnTopHint, st == 3);
        if (shown) win->show();
        return std::nullopt;
    }
    if (m == "stayontop") {
        if (query) return bool_to_text(s.stay_on_top_style);
        bool shown = win->isVisible();
        win->setWindowFlag(Qt::WindowStaysOnTopHint, a0 == "1");
        if (shown) win->show();
        return std::nullopt;
    }
    if (m == "zinsertafter") {
        // The search text is passed on as UTF-8. A result of 0 means no window was found; the
        // stacking call is then skipped and the answer is false.
        const std::uint32_t other = platform::find_top_level(qt::to_qt(a0).toUtf8().toStdString());
        return bool_to_text(other != 0 && platform::stack_below(static_cast<std::uint32_t>(win->native_id()), other));
    }
    if (m == "setforegroundwindow") {
        win->activateWindow();
        return std::nullopt;
    }
    if (m == "bringtofront") {
        win->raise();
        return std::nullopt;
    }
    if (m == "sendtoback") {
        win->lower();
        return std::nullopt;
    }
    if (m == "group") {
        if (q == "get") {
            if (!s.group) return std::nullopt;
            return *s.group;
        }
        if (q == "set") {
            // Setting an empty name removes the group, after which "get" gives no value and the
            // window is listed under the empty group name.
            if (a0.empty()) s.group.reset();
            else s.group = a0;
            return std::nullopt;
        }
        return e.call_user_command();
    }
    if (m == "enabled") {
        if (query) return bool_to_text(win->isEnabled());
        win->setEnabled(a0 == "1");
        return std::nullopt;
    }
    if (m == "setfocus") {
        win->setFocus();
        return std::nullopt;
    }
    if (m == "visible") {
        if (query) return bool_to_text(win->isVisible());
        // Anything but "0" shows the window and also raises it.
        if (a0 == "0") win->hide();
        else {
            win->show();
            win->raise();
        }
        return std::nullopt;
    }
    if (m == "cangoout") {
        s.can_go_out = a0 == "1";
        return std::nullopt;
    }
    if (m == "autoclose") {
        // Both flags are set together and need the exact text "1". Omitting the second argument
        // turns closing by right click off, whereas at creation an omitted argument leaves it on.
        s.escape_closes = a0 == "1";
        s.rightclick_closes = e.args[1] == "1";
        return std::nullopt;
    }
    if (m == "movable") {
        apply_movable(s, a0);
        return std::nullopt;
    }
    if (m == "close") {
        // Window 0 cannot be closed by this command; the script gets an error instead.
        if (i == 0) {
            e.report_script_error("The window index is invalid.");
            return std::nullopt;
        }
        // `s` and `win` belong to the window being unloaded, so the branch returns without using
        // them again.
        h.unload_window(i);
        return "1";
    }
    // The outer optional says whether the helper recognised the member; the result inside may
    // itself be empty. A handled statement without a value therefore ends here and does not fall
    // through to the script's commands.
    if (auto r = appearance_member(e, h, i)) return *r;
    if (auto r = tray_and_bar_member(e, h, i)) return *r;
    return e.call_user_command();
}

// The word after the family name is either a global command or a reference to a window. Global
// words are compared first, so they take precedence over a window reference of the same text.
R window_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const std::string& w = e.header[1];
    // Has to match the words handled in `global_command`: one added only there would be taken for
    // a window reference and never reach it.
    static const char* kGlobal[] = {"count", "create", "eventauthor", "cancelclose",
                                    "group", "exists", "frompoint"};
    for (const char* g : kGlobal)
        if (w == g) return global_command(e, h, w);
    int i = h.windows.resolve(w);
    if (i < 0) return e.call_user_command();
    return member(e, h, i);
}

}  // namespace

// Registers the handler with the host's engine. The handler finds its host again through
// `QtHost::of`, so it needs no state of its own.
void install_window_family(QtHost& h) { h.engine.set_family(Family::Window, window_family); }

}  // namespace vyr::gui
