#include "controls/menu_bar.h"

#include <QEvent>
#include <QMenu>

namespace vyr::gui {

WindowMenuBar::WindowMenuBar(QWidget* window) : QMenuBar(window) {
    setNativeMenuBar(false);  // a global menu applet would take it out of the window
    window->installEventFilter(this);
    hide();
}

void WindowMenuBar::show_items(QMenu* items) {
    // The actions belong to the menu number's entries, not to the bar: clear() leaves them.
    clear();
    items_ = items;
    if (!items) {
        hide();
        return;
    }
    addActions(items->actions());
    fit();
    show();
    raise();
}

void WindowMenuBar::fit() {
    auto* window = parentWidget();
    setGeometry(0, 0, window->width(), sizeHint().height());
}

bool WindowMenuBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && items_) fit();
    return false;
}

}  // namespace vyr::gui
