// Keys and clicks on pages: an embedded page behaves like part of the script's window, not
// like a separate web browser (no reload, find, print or new-window keys; right clicks as the
// script's mode says; editing keys only inside fields).
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

#include "browser/browser_table.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "system/mouse_state.h"

namespace vyr::browser {

namespace {

// What Ctrl+C and Ctrl+X put on the clipboard at most.
constexpr std::size_t kCopyLimit = 512000;

int right_click_mode(gui::QtHost& h) {
    const auto* m = h.engine.subsystems.find<system::MouseState>();
    return m ? m->right_click_mode : 0;
}

bool is_field(const std::string& tag) { return tag == "TEXTAREA" || tag == "INPUT"; }

bool field_at(PageView& p, QEvent* event) {
    const QPointF at = static_cast<QMouseEvent*>(event)->position();
    std::string tag = tag_at(p, static_cast<int>(at.x()), static_cast<int>(at.y()));
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return is_field(tag);
}

void copy_selection(gui::QtHost& h, PageView& p) {
    std::string text = selected_text(p);
    if (text.empty()) return;
    if (text.size() > kCopyLimit) {
        text = qt::cut_text(std::move(text), kCopyLimit);
        h.trace("browser: copied selection cut to " + std::to_string(kCopyLimit) + " bytes");
    }
    QApplication::clipboard()->setText(qt::to_qt(text));
}

// Right-button presses dropped in every window of the engine while the mode is 0.
class RightClickFilter : public QObject {
public:
    explicit RightClickFilter(gui::QtHost& h) : h_(h) { qApp->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && right_click_mode(h_) == 0;
    }

private:
    gui::QtHost& h_;
};

// Blanks typed into the page through its own input path, behind the keys the page has not
// handled yet; an edit made by a script could overtake those keys and land before them.
void type_blanks(PageView& p, int count) {
    QWidget* target = p.view() ? p.view()->focusProxy() : nullptr;
    if (!target) {
        insert_plain_text(p, std::string(static_cast<std::size_t>(count), ' '));
        return;
    }
    for (int i = 0; i < count; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
}

}  // namespace

std::unique_ptr<QObject> make_right_click_filter(gui::QtHost& h) { return std::make_unique<RightClickFilter>(h); }

bool filter_page_input(gui::QtHost& h, BrowserTable& t, int id, QEvent* event) {
    PageView* p = t.page(id);
    if (!p) return false;
    const int mode = right_click_mode(h);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::RightButton) {
            if (type == QEvent::MouseButtonRelease) return false;
            if (mode == 0 || mode == 1) return true;
            if (mode == 2) return !field_at(*p, event);
            return false;
        }
        if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ShiftModifier)) return !field_at(*p, event);
        return false;
    }
    if (type != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const int key = k->key();
    const Qt::KeyboardModifiers mods = k->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    if (key == Qt::Key_F5 || key == Qt::Key_F6 || (key == Qt::Key_F10 && (mods & Qt::ShiftModifier)) ||
        (ctrl && (key == Qt::Key_N || key == Qt::Key_F || key == Qt::Key_P)))
        return true;
    if (key == Qt::Key_Tab || (ctrl && key == Qt::Key_R)) {
        const std::string caret = caret_kind(*p);
        if (caret == "TEXTAREA") {
            type_blanks(*p, 4);
            return true;
        }
        return caret != "INPUT";
    }
    // Outside fields these would leave the page or undo the script's changes.
    if (key == Qt::Key_Backspace || (ctrl && key == Qt::Key_Z)) return !is_field(caret_kind(*p));
    if (ctrl && key == Qt::Key_C) {
        copy_selection(h, *p);
        return true;
    }
    if (ctrl && key == Qt::Key_X) {
        if (!is_field(caret_kind(*p))) return false;
        copy_selection(h, *p);
        delete_selection(*p);
        return true;
    }
    return false;
}

}  // namespace vyr::browser
