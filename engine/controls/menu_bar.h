#pragma once
// A script window's menu bar. Script windows are borderless, so the bar is a child along
// the window's top edge that follows the window's width, rather than a frame part.
#include <QMenuBar>
#include <QPointer>

namespace vyr::gui {

class WindowMenuBar : public QMenuBar {
public:
    explicit WindowMenuBar(QWidget* window);
    // Shows the actions of `items` (a menu number's entries), or nothing when null.
    void show_items(QMenu* items);
    QMenu* items() const { return items_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    QPointer<QMenu> items_;
};

}  // namespace vyr::gui
