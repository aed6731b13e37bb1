// The "inputbox" family: the multi-line text field of each script window.
#include <QApplication>
#include <QScrollBar>

#include "controls/input_boxes.h"
#include "host/qt_host.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/host_window.h"
#include "windows/picture.h"

namespace vyr::gui {

namespace {


using R = ResultText;

// Only the exact text "1" counts as on; an empty argument, "true" or "2" all mean off.
bool flag(const Engine& e) { return e.args[0] == "1"; }

// Where the text caret is, in pixels of the control that has it: the focus widget when it
// takes text and belongs to this engine's windows; 0 without one.
R caret(Engine& e, QtHost& h) {
    QWidget* f = QApplication::focusWidget();
    bool ours = false;
    // The walk goes up the parents because the focus is usually on a child such as an input box,
    // not on the script window itself.
    for (QWidget* p = f; p && !ours; p = p->parentWidget())
        ours = h.windows.index_of(dynamic_cast<HostWindow*>(p)) >= 0;
    QPoint at;
    // `ours` can only be true when the loop ran, so `f` is not null here. When the test fails `at`
    // stays (0, 0), which is the answer without a caret.
    if (ours && f->testAttribute(Qt::WA_InputMethodEnabled)) at = f->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft();
    return int_to_text(e.header[2] == "x" ? at.x() : at.y());
}

// "^^" joins the lines of the list forms.
std::string from_list(std::string_view list) {
    // Traced on "a^^b": the mark is found at 1, "a" and a CR LF are appended, the search resumes
    // at 3 and the tail "b" follows the loop. A mark at the very end gives a trailing line break.
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = list.find("^^", at)) != std::string_view::npos; at = hit + 2) {
        out.append(list.substr(at, hit - at));
        out += "\r\n";
    }
    out.append(list.substr(at));
    return out;
}

// Expects script_text()'s CR LF endings: the CR turns into the mark and the LF is dropped, so each
// break gives one "^^".
std::string to_list(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r') out += "^^";
        else if (c != '\n') out.push_back(c);
    }
    return out;
}

R text_member(Engine& e, InputBox& b) {
    const std::string& w3 = e.header[3];
    const std::string& w4 = e.header[4];
    if (w3 == "set") {
        b.set_script_text(w4 == "list" ? from_list(e.args[0]) : e.args[0]);
    } else if (w3 == "color") {
        // Starting from the current palette keeps the other colours, among them those that hide
        // the selection.
        QPalette p = b.palette();
        p.setColor(QPalette::Text, to_qcolor(static_cast<quint32>(eval_int(e.args[0], 0))));
        b.setPalette(p);
    } else if (w3 == "size") {
        const int size = eval_int(e.args[0], 0);
        // Zero or a negative size leaves the font as it is; anything above 500 is held at 500.
        if (size > 0) {
            QFont f = b.font();
            f.setPointSize(std::min(size, 500));
            b.setFont(f);
        }
    } else if (w3 == "font") {
        QFont f = b.font();
        f.setFamily(qt::to_qt(e.args[0]));
        b.setFont(f);
    } else if (w3 == "tabsstops") {
        // Dialog units: a quarter of the average character width.
        const int units = std::clamp(eval_int(e.args[0], 8), 0, 10'000);
        // With an average width of 6 pixels, 32 units give 32 * 6 / 4 = 48 pixels. The distance is
        // fixed from the font of this moment, so a later font change does not rescale it.
        b.setTabStopDistance(units * QFontMetricsF(b.font()).averageCharWidth() / 4.0);
    } else if (w4 == "list") {
        return to_list(b.script_text());
    } else {
        return b.script_text();
    }
    return std::nullopt;
}

R selection_member(Engine& e, InputBox& b) {
    const std::string& w3 = e.header[3];
    // An empty argument asks for the value instead of setting it. That is why "text" cannot erase
    // the selection with an empty string and "clear" exists.
    const bool query = e.args[0].empty();
    if (w3 == "start") {
        if (query) return int_to_text(static_cast<std::int32_t>(b.selection_start()));
        // Setting the start collapses the selection, so a script sets "start" first and "len"
        // after it: start 2, then len 3, selects script positions 2 to 5.
        b.select_range(eval_int(e.args[0], 0), 0);
    } else if (w3 == "len") {
        if (query) return int_to_text(static_cast<std::int32_t>(b.selection_length()));
        b.select_range(b.selection_start(), eval_int(e.args[0], 0));
    } else if (w3 == "text") {
        if (query) return b.selected_text();
        b.replace_selection(e.args[0]);
    } else if (w3 == "clear") {
        b.textCursor().removeSelectedText();
    } else if (w3 == "hide") {
        b.set_hide_selection(flag(e));
    } else {
        return e.call_user_command();
    }
    return std::nullopt;
}

R place(Engine& e, InputBox& b) {
    // The box ends up shown, even if it was hidden before. Without a third argument it keeps its
    // size, and the fourth is then not looked at.
    b.hide();
    int w = b.width(), h = b.height();
    if (!e.args[2].empty()) {
        w = eval_int(e.args[2], w);
        h = eval_int(e.args[3], h);
    }
    b.setGeometry(eval_int(e.args[0], 0), eval_int(e.args[1], 0), std::max(0, w), std::max(0, h));
    b.show();
    return std::nullopt;
}

R scroll_bars(Engine& e, InputBox& b) {
    // Values other than these three leave both bars unchanged.
    const std::string& a = e.args[0];
    if (a == "0") {
        b.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        b.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (a == "1") {
        b.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        b.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else if (a == "both") {
        b.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        b.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    return std::nullopt;
}

R inputbox_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    // Asked before the window lookup, since the caret belongs to whichever control has the focus
    // and not to a named window.
    if (e.header[1] == "caret" && (e.header[2] == "x" || e.header[2] == "y")) return caret(e, h);
    const int i = h.named_window(e.header[1]);
    if (i < 0) return std::nullopt;
    InputBox& b = e.subsystems.get<InputBoxes>().of(h, i);
    const std::string& m = e.header[2];
    if (m == "text") return text_member(e, b);
    if (m == "selection") return selection_member(e, b);
    if (m == "back") {
        if (e.header[3] == "border") {
            b.setFrameShape(flag(e) ? QFrame::Box : QFrame::NoFrame);
            b.setLineWidth(1);
        } else if (e.header[3] == "color") {
            QPalette p = b.palette();
            p.setColor(QPalette::Base, to_qcolor(static_cast<quint32>(eval_int(e.args[0], 0))));
            b.setPalette(p);
        } else {
            return e.call_user_command();
        }
        return std::nullopt;
    }
    if (m == "scrollbar") return e.header[3] == "visible" ? scroll_bars(e, b) : e.call_user_command();
    // The members below take no further word, so a longer header goes to the user's commands.
    if (!e.header[3].empty()) return e.call_user_command();
    if (m == "multilines") {
        // Sets what "wantreturns" and "wordwrap" set singly, so a later use of either overrides
        // its half. Off stops the Enter key only; text set by a script may still hold line breaks.
        b.want_returns = flag(e);
        b.setLineWrapMode(flag(e) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    } else if (m == "wordwrap") b.setLineWrapMode(flag(e) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    else if (m == "wantreturns") b.want_returns = flag(e);
    else if (m == "wanttabs") b.set_want_tabs(flag(e));
    else if (m == "oemconvert") b.oem_convert = flag(e);
    else if (m == "select") b.select_range(eval_int(e.args[0], 0), eval_int(e.args[1], 0));
    else if (m == "cut") b.cut();
    else if (m == "copy") b.copy();
    else if (m == "paste") b.paste();
    else if (m == "canundo") return bool_to_text(b.can_undo());
    else if (m == "undo") b.undo();
    else if (m == "visible") b.setVisible(flag(e));
    else if (m == "pos") return place(e, b);
    else if (m == "editable") b.setEnabled(flag(e));
    else if (m == "setfocus") {
        if (h.windows[i].window->isVisible()) {
            // A disabled or hidden widget cannot take the focus, so this undoes an earlier
            // "editable" or "visible" of 0.
            b.setEnabled(true);
            b.show();
            b.setFocus();
        }
    } else return e.call_user_command();
    return std::nullopt;
}

}  // namespace

void install_inputbox_family(QtHost& h) { h.engine.set_family(Family::InputBox, inputbox_family); }

}  // namespace vyr::gui
