// The "menu" family: menu bars and pop-up menus under numbers the script chooses, their
// items, check marks and states, and the "menu:click" a chosen item fires.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>
#include <set>

#include "controls/menu_bar.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

constexpr const char* kIdentifier = "vyr_id";
constexpr const char* kChecked = "vyr_checked";
constexpr const char* kState = "vyr_state";  // 0 enabled, 1 grayed, 2 disabled

// One menu number's menu. Bars and pop-ups alike keep their items in a QMenu that owns
// the actions; a window's bar shows those same actions.
struct MenuEntry {
    std::unique_ptr<QMenu> items;
    MenuEntry() : items(std::make_unique<QMenu>()) {}
    ~MenuEntry() {
        // A menu shown by popup:show is still on the stack: let its loop end first.
        if (items && items->isVisible()) {
            items->hide();
            items.release()->deleteLater();
        }
    }
};

struct MenuTable {
    // Menu numbers are small: 0 to 255.
    static constexpr int kSize = 256;
    std::array<std::shared_ptr<MenuEntry>, kSize> entries;
    std::array<QPointer<WindowMenuBar>, WindowTable::kSize> bars;  // per window index
    int last_item = 0;

    MenuEntry* at(int n) { return n >= 0 && n < kSize ? entries[static_cast<std::size_t>(n)].get() : nullptr; }
};

bool in_range(int n) { return n >= 0 && n < MenuTable::kSize; }

// The item with that identifier in the menu or, as the window system searches by
// command, in its sub-menus.
QAction* find_item(QMenu* menu, int id, std::set<QMenu*>& seen) {
    if (!menu || !seen.insert(menu).second) return nullptr;
    for (QAction* a : menu->actions()) {
        if (a->property(kIdentifier).isValid() && a->property(kIdentifier).toInt() == id) return a;
        if (QAction* sub = find_item(a->menu(), id, seen)) return sub;
    }
    return nullptr;
}

QAction* find_item(MenuEntry* m, int id) {
    std::set<QMenu*> seen;
    return m ? find_item(m->items.get(), id, seen) : nullptr;
}

bool reaches(QMenu* from, QMenu* target, std::set<QMenu*>& seen) {
    if (!from) return false;
    if (from == target) return true;
    if (!seen.insert(from).second) return false;
    for (QAction* a : from->actions())
        if (reaches(a->menu(), target, seen)) return true;
    return false;
}

// Qt flips a checkable action when it is chosen; a menu item keeps the mark the script gave.
void keep_marks(QAction* chosen) {
    auto* owner = qobject_cast<QMenu*>(chosen->parent());
    if (!owner) return;
    for (QAction* a : owner->actions())
        if (a->property(kChecked).isValid()) a->setChecked(a->property(kChecked).toBool());
}

void set_checked(QAction* a, bool on) {
    a->setProperty(kChecked, on);
    // An unchecked plain item shows no box: checkable only while it has a mark (or is radio).
    a->setCheckable(on || a->actionGroup());
    a->setChecked(on);
}

void set_state(QAction* a, int state) {
    a->setProperty(kState, state);
    a->setEnabled(state == 0);
}

// Every bar that shows menu `m` takes its items again.
void refresh_bars(MenuTable& t, MenuEntry* m) {
    for (auto& bar : t.bars)
        if (bar && bar->items() == m->items.get()) bar->show_items(m->items.get());
}

// Bars that show a menu about to go show nothing instead of an empty strip.
void forget(MenuTable& t, const std::shared_ptr<MenuEntry>& m) {
    if (!m) return;
    for (auto& bar : t.bars)
        if (bar && bar->items() == m->items.get()) bar->show_items(nullptr);
}

// The window system posts the command to the owner; the event fires from the loop, after
// the menu has closed, and only while the owner window is still the same window.
void post_click(QtHost& h, int window, int id) {
    QPointer<HostWindow> owner = h.windows[window].window;
    QTimer::singleShot(0, &h, [&h, window, id, owner] {
        if (!owner || h.windows[window].window != owner) return;
        auto& t = h.engine.subsystems.get<MenuTable>();
        t.last_item = id & 0xFFFF;  // the command's low word
        h.fire("menu:click", window, true);
    });
}

QAction* add_item(MenuEntry* m, const std::string& text) {
    auto* a = new QAction(qt::to_qt(text), m->items.get());
    QObject::connect(a, &QAction::triggered, a, [a] { keep_marks(a); });
    return a;
}

// Bars and pop-ups differ only in where they are shown (menu:set or popup:show).
ResultText create(QtHost& h, MenuTable& t) {
    const int n = eval_int(h.engine.args[0], 0);
    if (!in_range(n)) return std::nullopt;
    // The number's old menu goes with its bars: nothing may keep a menu the table forgot.
    forget(t, t.entries[static_cast<std::size_t>(n)]);
    t.entries[static_cast<std::size_t>(n)] = std::make_shared<MenuEntry>();
    return std::nullopt;
}

ResultText add(QtHost& h, MenuTable& t, const std::string& what) {
    auto& a = h.engine.args;
    MenuEntry* m = t.at(eval_int(a[0], 0));
    if (!m) return std::nullopt;
    QMenu* items = m->items.get();
    if (what == "item") {
        QAction* item = add_item(m, a[2]);
        item->setProperty(kIdentifier, eval_int(a[1], 1));
        // Qt lays out menu columns itself (when a menu is taller than the screen); a new
        // column with a dividing line keeps its line.
        if (eval_int(a[6], 0) == 2 && !items->actions().isEmpty()) items->addSeparator();
        items->addAction(item);
        if (a[3].starts_with('1')) set_checked(item, true);
        set_state(item, a[4].starts_with('1') ? 2 : a[5].starts_with('1') ? 1 : 0);
    } else if (what == "separator") {
        items->addSeparator();
    } else if (what == "popup") {
        MenuEntry* sub = t.at(eval_int(a[1], 1));
        std::set<QMenu*> seen;
        // A menu inside itself would open itself without end.
        if (!sub || reaches(sub->items.get(), items, seen)) return std::nullopt;
        QAction* opener = sub->items->menuAction();
        opener->setText(qt::to_qt(a[2]));
        items->addAction(opener);
    } else {
        return h.engine.call_user_command();
    }
    refresh_bars(t, m);
    return std::nullopt;
}

ResultText item(QtHost& h, MenuTable& t, const std::string& what) {
    auto& a = h.engine.args;
    MenuEntry* m = t.at(eval_int(a[0], 0));
    if (what == "checked") {
        if (!m && !in_range(eval_int(a[0], 0))) return std::nullopt;
        QAction* it = find_item(m, eval_int(a[1], 0));
        if (!it) return bool_to_text(false);
        const bool before = it->property(kChecked).toBool();
        set_checked(it, a[2].starts_with('1'));
        return bool_to_text(before);
    }
    if (what == "enabled") {
        if (!m && !in_range(eval_int(a[0], 0))) return std::nullopt;
        QAction* it = find_item(m, eval_int(a[1], 0));
        if (!it) return bool_to_text(false);
        const bool before = it->property(kState).toInt() == 0;
        set_state(it, a[2].empty() || a[2].starts_with('1') ? 0 : a[2].starts_with('2') ? 2 : 1);
        return bool_to_text(before);
    }
    if (what == "radio") {
        QAction* first = find_item(m, eval_int(a[1], 0));
        QAction* last = find_item(m, eval_int(a[2], 0));
        const int check = eval_int(a[3], 0);
        if (!first || !last || first->parent() != last->parent()) return std::nullopt;
        auto* owner = static_cast<QMenu*>(first->parent());
        QList<QAction*> all = owner->actions();
        qsizetype from = all.indexOf(first), to = all.indexOf(last);
        if (from > to) std::swap(from, to);
        QAction* target = nullptr;
        for (qsizetype i = from; i <= to; ++i)
            if (all[i]->property(kIdentifier).isValid() && all[i]->property(kIdentifier).toInt() == check)
                target = all[i];
        if (!target) return std::nullopt;
        auto* group = new QActionGroup(owner);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (qsizetype i = from; i <= to; ++i) {
            if (!all[i]->property(kIdentifier).isValid()) continue;
            all[i]->setActionGroup(group);
            set_checked(all[i], all[i] == target);
        }
        return std::nullopt;
    }
    return h.engine.call_user_command();
}

ResultText popup_show(QtHost& h, MenuTable& t) {
    auto& a = h.engine.args;
    int owner = h.windows.resolve(a[0]);
    if (!h.windows.occupied(owner)) owner = 0;
    const int n = eval_int(a[1], 0);
    if (!in_range(n) || !t.entries[static_cast<std::size_t>(n)] || !h.windows.occupied(owner))
        return std::nullopt;
    // The entry stays alive until the menu has closed, whatever a nested event does to the
    // number meanwhile.
    std::shared_ptr<MenuEntry> keep = t.entries[static_cast<std::size_t>(n)];
    QMenu* menu = keep->items.get();
    QPoint at(eval_int(a[2], 0), eval_int(a[3], 0));
    const QSize size = menu->sizeHint();
    if (a[4] == "center") at.rx() -= size.width() / 2;
    else if (a[4] == "right") at.rx() -= size.width();
    if (a[5] == "center") at.ry() -= size.height() / 2;
    else if (a[5] == "bottom") at.ry() -= size.height();
    QPointer<HostWindow> window = h.windows[owner].window;
    window->activateWindow();
    QAction* chosen = menu->exec(at);
    if (chosen && chosen->property(kIdentifier).isValid())
        post_click(h, owner, chosen->property(kIdentifier).toInt());
    return std::nullopt;
}

ResultText set_bar(QtHost& h, MenuTable& t) {
    auto& a = h.engine.args;
    const int w = h.named_window(a[0]);
    if (w < 0) return "0";
    const int n = eval_int(a[1], 0);
    if (!in_range(n)) return std::nullopt;
    MenuEntry* m = t.at(n);
    HostWindow* window = h.windows[w].window;
    QPointer<WindowMenuBar>& bar = t.bars[static_cast<std::size_t>(w)];
    if (bar && bar->parentWidget() != window) bar = nullptr;  // the slot's window changed
    if (!m) {  // no menu under that number: the window loses its bar
        if (bar) bar->show_items(nullptr);
        return std::nullopt;
    }
    if (!bar) {
        bar = new WindowMenuBar(window);
        QObject::connect(bar, &QMenuBar::triggered, bar, [&h, w](QAction* chosen) {
            if (chosen->property(kIdentifier).isValid())
                post_click(h, w, chosen->property(kIdentifier).toInt());
        });
    }
    bar->show_items(m->items.get());
    return std::nullopt;
}

ResultText menu_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    auto& t = e.subsystems.get<MenuTable>();
    const std::string& w = e.header[1];
    const std::string& m = e.header[2];
    if (w == "create" || (w == "popup" && m == "create")) return create(h, t);
    if (w == "popup" && m == "show") return popup_show(h, t);
    if (w == "add") return add(h, t, m);
    if (w == "item") return item(h, t, m);
    if (w == "getitem") return int_to_text(t.last_item);
    if (w == "set") return set_bar(h, t);
    if (w == "destroy" || w == "redraw") {
        const int n = eval_int(e.args[0], 0);
        if (!in_range(n)) return std::nullopt;
        auto& slot = t.entries[static_cast<std::size_t>(n)];
        if (!slot) return std::nullopt;
        if (w == "destroy") {
            forget(t, slot);
            slot.reset();
        } else {
            for (auto& bar : t.bars)
                if (bar && bar->items() == slot->items.get()) bar->update();
        }
        return std::nullopt;
    }
    return e.call_user_command();
}

}  // namespace

void install_menu_family(QtHost& h) {
    h.engine.set_family(Family::Menu, menu_family);
}

}  // namespace vyr::gui
