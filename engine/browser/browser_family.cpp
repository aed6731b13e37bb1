// The "browser" family: web pages inside script windows. The web engine itself is a module
// (browser/module/) loaded on the first browser a script makes.
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include "browser/browser_table.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/draw_internal.h"
#include "windows/host_window.h"

namespace vyr::gui {

using browser::BrowserSlot;
using browser::BrowserTable;
using browser::PageView;

namespace {

// Neither text ends the script: they go to report_script_error(), and create() still hands out a
// number after the second one.
constexpr const char* kBadId = "Invalid browser ID.";
constexpr const char* kBadParent = "Invalid parent ID. Browser must be child of a valid window ID.";
// A navigation that never ends must not hold the statement for ever.
constexpr int kNavigateWaitMs = 60000;

// Text sizes 0 (smallest) to 4 (largest) as zoom factors of the whole page (WebEngine zooms
// the page, not its text alone); other levels change nothing.
constexpr double kZoom[] = {0.7, 0.85, 1.0, 1.15, 1.3};

BrowserTable& table(QtHost& h) {
    BrowserTable& t = h.engine.subsystems.get<BrowserTable>();
    t.host = &h;
    return t;
}

// Reads a script flag from its first character alone: "1" and "10" are on; "0", "true" and an
// empty word are off.
bool on(const std::string& a) { return !a.empty() && a[0] == '1'; }

// The control sits at (-2, -2) so its border is hidden; without scroll bars it is wider by
// a scroll bar, which then lies outside the frame.
void place(BrowserTable& t, BrowserSlot& s, bool width, bool height) {
    PageView* p = s.page.get();
    if (!p || !p->frame() || !p->view()) return;
    QWidget* f = p->frame();
    QWidget* v = p->view();
    // The two flags say which side is fitted to the frame; the other keeps its size. With a 400
    // wide frame, hidden scroll bars and a 16 pixel bar, the view gets 400 + 4 + 16 = 420 and ends
    // at 418, so the frame cuts off its last 18 pixels. scrollbar_width must hold a value by now;
    // member() sees to that before it calls here.
    const int w = width ? f->width() + 4 + (s.scrollbars_shown ? 0 : *t.scrollbar_width) : v->width();
    const int hgt = height ? f->height() + 4 : v->height();
    v->setGeometry(-2, -2, w, hgt);
}

// Waits in a nested loop until the page has loaded, failed or was stopped, the browser
// went with its window, or the engine is closing.
void wait_for_load(QtHost& h, BrowserSlot& s) {
    // navigate() marks the page as loading before it returns, so the wait also covers a navigation
    // whose start signal has yet to come.
    if (!s.page || !s.page->loading()) return;
    QEventLoop loop;
    // Puts the loop where wake() can reach it, so a "stop" statement run inside the nested loop
    // ends the wait at once instead of at the next 50 ms poll.
    s.waits.push_back(&loop);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (h.engine.closing || h.engine.stop_run || !s.page || !s.page->loading()) loop.quit();
    });
    poll.start(50);
    // The loop is the timer's context object, so a wait that ends early takes the pending timeout
    // with it.
    QTimer::singleShot(kNavigateWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // waits holds bare pointers to loops on the stack; this one must be taken out before the
    // function returns, or wake() would quit a loop that is gone.
    std::erase(s.waits, &loop);
}

ResultText create(QtHost& h, BrowserTable& t, const std::string& a0) {
    // Takes the lowest free number: with 0, 1 and 3 in use the new browser is 2. When all 30 are
    // in use there is no result, and the web engine is not loaded for it.
    int id = 0;
    while (id < browser::kBrowsers && t.browsers[static_cast<std::size_t>(id)].filled) ++id;
    if (id == browser::kBrowsers) return std::nullopt;
    browser::WebModule* m = t.load();
    if (!m) return std::nullopt;
    BrowserSlot& s = t.browsers[static_cast<std::size_t>(id)];
    s = BrowserSlot{};
    s.filled = true;
    const int w = h.windows.resolve(a0);
    // A bad parent is reported, yet the script still gets a number: the page is made without a
    // parent window and starts hidden, and the "parent" command then reads -1.
    if (!h.windows.occupied(w)) {
        s.parent = -1;
        h.engine.report_script_error(kBadParent);
        s.page = m->create(id, nullptr, t);
        if (s.page && s.page->frame()) s.page->frame()->hide();
        return int_to_text(id);
    }
    s.parent = eval_int(a0, 0);
    s.page = m->create(id, h.windows[w].window, t);
    if (!t.input_filter) t.input_filter = browser::make_right_click_filter(h);
    if (s.page && s.page->frame()) s.page->frame()->show();
    return int_to_text(id);
}

ResultText global(QtHost& h, BrowserTable& t, const std::string& w, const std::array<std::string, 13>& a) {
    // Asking this loads the web engine if it is not loaded yet, since that is how its presence is
    // tested.
    if (w == "isavailable") return bool_to_text(t.load() != nullptr);
    if (w == "manualcommand") return t.manual_command = on(a[0]), std::nullopt;
    if (w == "eventframe") return t.event_frame;
    if (w == "status") return t.navigate_status;
    if (w == "frompoint") {
        QWidget* at = QApplication::widgetAt(eval_int(a[0], 0), eval_int(a[1], 0));
        const int id = at ? t.id_of_view(at) : -1;
        if (id < 0) return std::nullopt;
        return int_to_text(id);
    }
    return create(h, t, a[0]);
}

ResultText copy_to(QtHost& h, PageView& p, const std::string& word) {
    draw::Target target = draw::find_image(h, word);
    if (!target.picture || !p.frame()) return std::nullopt;
    const QImage shot = p.grab();
    Picture& pic = *target.picture;
    // Sized by the frame rather than by the view, which reaches past the frame on each side; the
    // shot is taken from the frame too.
    if (!pic.resize(p.frame()->width(), p.frame()->height())) return std::nullopt;
    paint_on(pic.image, pic.image.rect(), [&](QPainter& painter) { painter.drawImage(0, 0, shot); });
    if (target.window >= 0 && h.windows.occupied(target.window)) h.windows[target.window].window->update();
    return std::nullopt;
}

// Runs a statement on one existing browser by comparing its words in turn. The page may be
// missing, so p and f can be null and each branch that uses them tests first.
ResultText member(QtHost& h, BrowserTable& t, int id, const std::array<std::string, 6>& hw,
                  const std::array<std::string, 13>& a) {
    Engine& e = h.engine;
    BrowserSlot& s = t.browsers[static_cast<std::size_t>(id)];
    const std::string& m = hw[2];
    const std::string& q = hw[3];
    if (m == "cancel") return s.cancel = on(a[0]), std::nullopt;
    if (m == "execscript" || m == "html" || m == "field" || m == "selection" || m == "getsource")
        return browser::page_content(h, t, id);
    // place() reads this value without a test, so it is filled here before a branch can call it.
    if (!t.scrollbar_width) t.scrollbar_width = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    PageView* p = t.page(id);
    QWidget* f = p ? p->frame() : nullptr;
    // The window system's window the page is drawn in (asking for a window of its own would
    // change how WebEngine draws the view).
    if (m == "handle") return f ? std::to_string(p->view()->effectiveWinId()) : std::string("0");
    if (m == "parent") return int_to_text(s.parent);
    if (m == "get" && q == "status") return s.status_text;
    if (m == "get" && q == "url") return s.current_url;
    if (m == "get" && q == "mailto") return s.mailto;
    if (m == "visible") {
        if (f) {
            f->setVisible(on(a[0]));
            if (on(a[0])) p->view()->update();
        }
        return std::nullopt;
    }
    if (m == "pos") {
        if (!f) return std::nullopt;
        if (!p->has_document()) p->action("reload-nocache");
        QRect r = f->geometry();
        f->setGeometry(eval_int(a[0], r.x()), eval_int(a[1], r.y()), eval_int(a[2], r.width()), eval_int(a[3], r.height()));
        // Fits just the sides the script gave: with a width alone, the view keeps its height.
        place(t, s, !a[2].empty(), !a[3].empty());
        QCoreApplication::processEvents();
        return std::nullopt;
    }
    if (m == "left" || m == "top" || m == "width" || m == "height") {
        if (!f) return std::nullopt;
        QRect r = f->geometry();
        const int cur = m == "left" ? r.x() : m == "top" ? r.y() : m == "width" ? r.width() : r.height();
        if (a[0].empty()) return int_to_text(cur);
        const int v = eval_int(a[0], cur);
        // moveLeft and moveTop shift the rectangle and keep its size: a frame at 10 that is 200
        // wide, moved to 50, is still 200 wide, where setLeft would shrink it to 160.
        if (m == "left") r.moveLeft(v);
        else if (m == "top") r.moveTop(v);
        else if (m == "width") r.setWidth(v);
        else r.setHeight(v);
        f->setGeometry(r);
        place(t, s, m == "width", m == "height");
        if (m == "left" || m == "top") p->view()->move(-2, -2);
        return std::nullopt;
    }
    if (m == "zoom") {
        const int level = eval_int(a[0], 2);
        if (p && level >= 0 && level <= 4) p->set_zoom(kZoom[level]);
        return std::nullopt;
    }
    if (m == "repaint") {
        if (p) p->view()->update();
        return std::nullopt;
    }
    if (m == "scrollbar" && q == "visible") {
        s.scrollbars_shown = on(a[0]);
        if (f) {
            place(t, s, true, false);
            f->show();
        }
        return std::nullopt;
    }
    if (m == "navigate" || m == "open") {
        if (!p) return std::nullopt;
        p->navigate(qt::to_qt(qt::cut_text(a[0], 12800 * 4)), qt::to_qt(qt::cut_text(a[1], 12800 * 4)), on(a[2]), on(a[3]));
        // The statement blocks until the wait is over, unlike "gohome", "goback" and "refresh",
        // which start a load and return at once.
        wait_for_load(h, s);
        return std::nullopt;
    }
    // Keeps the character itself, so "1" is stored as '1' and not as the number 1; an empty word
    // stores 0.
    if (m == "newwindow") return s.new_window_mode = a[0].empty() ? 0 : a[0][0], std::nullopt;
    // The home page is the engine's own: an empty page.
    if (m == "gohome") {
        if (p) p->navigate(QStringLiteral("about:blank"), {}, false, false);
        return std::nullopt;
    }
    if (m == "goback" || m == "goforward" || m == "stop" || m == "refresh") {
        if (p) p->action(m == "goback" ? "back" : m == "goforward" ? "forward" : m == "stop" ? "stop" : "reload-nocache");
        if (m == "stop") s.wake();
        return std::nullopt;
    }
    if (m == "gosearch") return std::nullopt;  // no search page of its own: nothing to open
    if (m == "silent") return p ? p->set_silent(on(a[0])) : void(), std::nullopt;
    if (m == "offline") return p ? p->set_offline(on(a[0])) : void(), std::nullopt;
    if (m == "print") {
        // A word after "print" other than "pagesetup" goes the same way as an unknown command at
        // the end of this function.
        if (!q.empty() && q != "pagesetup") return e.call_user_command();
        if (p) p->dialog(q.empty() ? "print" : "pagesetup");
        return std::nullopt;
    }
    if (m == "saveas" || m == "property") {
        if (p) p->dialog(m.c_str());
        return std::nullopt;
    }
    if (m == "copyto") return p ? copy_to(h, *p, q) : std::nullopt;
    if (m == "options") {
        if (p && (q == "connection" || q == "general")) p->dialog("options");
        return std::nullopt;
    }
    if (m == "manualmailto") return t.manual_mailto = on(a[0]), std::nullopt;
    if (m == "rzbackcolor") {
        if (f) {
            QPalette pal = f->palette();
            pal.setColor(QPalette::Window, to_qcolor(static_cast<quint32>(eval_int(a[0], 0))));
            f->setPalette(pal);
            f->setAutoFillBackground(true);
        }
        return std::nullopt;
    }
    if (m == "download" && q == "current") return int_to_text(s.download_current);
    if (m == "download" && q == "max") return int_to_text(s.download_max);
    return e.call_user_command();
}

ResultText browser_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    // Nested loops below run other statements, which refill the statement words.
    const std::array<std::string, 6> hw{e.header[0], e.header[1], e.header[2], e.header[3], e.header[4], e.header[5]};
    std::array<std::string, 13> a;
    // There are 13 places, so e.args must not hold more; places it does not cover stay empty
    // strings.
    std::copy(e.args.begin(), e.args.end(), a.begin());
    const std::string& w = hw[1];
    if (w == "isavailable" || w == "manualcommand" || w == "eventframe" || w == "status" ||
        w == "frompoint" || w == "create")
        return global(h, table(h), w, a);
    // A number below 0 goes to call_user_command(), 30 and above is a script error, and a number
    // in range with no browser behind it gives no result and no error.
    const int id = eval_int(w, -1);
    if (id < 0) return e.call_user_command();
    if (id >= browser::kBrowsers) {
        e.report_script_error(kBadId);
        return std::nullopt;
    }
    BrowserTable* t = e.subsystems.find<BrowserTable>();
    if (!t || !t->browsers[static_cast<std::size_t>(id)].filled) return std::nullopt;
    return member(h, *t, id, hw, a);
}

}  // namespace

void install_browser_family(QtHost& h) { h.engine.set_family(Family::Browser, browser_family); }

}  // namespace vyr::gui
