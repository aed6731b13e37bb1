#include "controls/input_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <limits>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "host/qt_host.h"
#include "platform/key_codes.h"
#include "platform/text.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

// One LF per line break, whichever break the bytes use.
std::string with_lf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            out.push_back(bytes[i]);
        }
    }
    return out;
}

std::string with_crlf(std::string_view lf) {
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// A selection's text as the document holds it, with plain line breaks.
std::string cursor_bytes(const QTextCursor& c) {
    QString s = c.selectedText();
    s.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return qt::from_qt(s);
}

}  // namespace

InputBox::InputBox(QtHost& host, int window, QWidget* parent) : QPlainTextEdit(parent), host_(host), window_(window) {
    hide();
    setFrameShape(QFrame::NoFrame);
    setGeometry(0, 0, 65, 25);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    QFont f("MS Sans Serif");
    f.setPixelSize(11);
    setFont(f);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool on) { can_undo_ = on; });
    // Later, never inside the document's own change: a handler may set the text again or
    // close the window.
    connect(this, &QPlainTextEdit::textChanged, this,
            [this] { QMetaObject::invokeMethod(this, [this] { fire("inputbox:change"); }, Qt::QueuedConnection); });
}

bool InputBox::alive() const {
    return host_.windows.occupied(window_) && parentWidget() == static_cast<QWidget*>(host_.windows[window_].window);
}

void InputBox::fire(const char* name) {
    if (alive()) host_.fire(name, window_, true);
}

std::string InputBox::script_text() const {
    if (!document()->isModified()) return with_crlf(kept_);
    QString s = document()->toRawText();
    s.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    return with_crlf(qt::from_qt(s));
}

void InputBox::set_script_text(std::string_view bytes) {
    kept_ = with_lf(bytes);
    setPlainText(qt::to_qt(kept_));
    document()->setModified(false);
}

long long InputBox::to_script(int doc_pos) const {
    // Every block before the position ends in a break that scripts count twice.
    return static_cast<long long>(doc_pos) + document()->findBlock(doc_pos).blockNumber();
}

int InputBox::to_doc(long long s) const {
    if (s <= 0) return 0;
    const QTextDocument* d = document();
    // The last block whose start, in script positions, is at or before s.
    int lo = 0, hi = d->blockCount() - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (d->findBlockByNumber(mid).position() + static_cast<long long>(mid) <= s) lo = mid;
        else hi = mid - 1;
    }
    const QTextBlock b = d->findBlockByNumber(lo);
    const long long into = s - (b.position() + static_cast<long long>(lo));
    // A position inside the break (between CR and LF) stays at the line's end.
    return b.position() + static_cast<int>(std::min<long long>(into, b.length() - 1));
}

long long InputBox::selection_start() const { return to_script(textCursor().selectionStart()); }

long long InputBox::selection_length() const {
    const QTextCursor c = textCursor();
    return to_script(c.selectionEnd()) - to_script(c.selectionStart());
}

void InputBox::select_range(long long start, long long length) {
    start = std::max(0LL, start);
    length = std::max(0LL, length);
    QTextCursor c = textCursor();
    const int from = to_doc(start);
    // Far beyond the end is the end; start + length cannot overflow at these sizes.
    const int to = to_doc(std::min(start + length, std::numeric_limits<long long>::max() / 2));
    c.setPosition(from);
    c.setPosition(std::max(from, to), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

std::string InputBox::selected_text() const { return with_crlf(cursor_bytes(textCursor())); }

void InputBox::replace_selection(std::string_view bytes) { textCursor().insertText(qt::to_qt(with_lf(bytes))); }

void InputBox::set_hide_selection(bool on) {
    QPalette p = palette();
    const QPalette fresh;  // the colours of an unchanged box
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               on ? p.color(QPalette::Inactive, QPalette::Base) : fresh.color(QPalette::Inactive, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               on ? p.color(QPalette::Inactive, QPalette::Text)
                  : fresh.color(QPalette::Inactive, QPalette::HighlightedText));
    setPalette(p);
}

void InputBox::keyPressEvent(QKeyEvent* e) {
    // The box's keys are the window's keys first.
    if (alive()) {
        HostWindow* w = host_.windows[window_].window;
        w->key_down(platform::script_key_code(e->key(), e->text()));
        if (!alive()) return;
        if (!e->text().isEmpty() && e->text()[0].isPrint()) w->key_press(qt::from_qt(e->text()));
        if (!alive()) return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !want_returns) {
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
    e->accept();  // the window heard it already
}

void InputBox::keyReleaseEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat() && alive()) host_.windows[window_].window->key_up();
    QPlainTextEdit::keyReleaseEvent(e);
    e->accept();
}

void InputBox::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    fire("inputbox:enter");
}

void InputBox::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    fire("inputbox:exit");
}

void InputBox::mouseReleaseEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) fire("inputbox:mouse:click");
}

}  // namespace vyr::gui
