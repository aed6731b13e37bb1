#pragma once
// The input box of one script window: a multi-line text field whose text scripts read with
// CR LF line breaks and whose positions count a line break as two characters, as the
// scripts were written for. Its keys are the window's keys.
#include <QPlainTextEdit>
#include <string>
#include <string_view>

namespace vyr::gui {

class QtHost;

class InputBox : public QPlainTextEdit {
public:
    InputBox(QtHost& host, int window, QWidget* parent);

    // The text as scripts see it: bytes, lines ended by CR LF.
    std::string script_text() const;
    // Any of CR LF, LF or CR in `bytes` is a line break.
    void set_script_text(std::string_view bytes);
    // The selection, in script positions.
    long long selection_start() const;
    long long selection_length() const;
    void select_range(long long start, long long length);
    std::string selected_text() const;
    void replace_selection(std::string_view bytes);

    bool want_returns = true;
    bool oem_convert = false;  // kept for scripts; no OEM character set exists here
    void set_want_tabs(bool on) { setTabChangesFocus(!on); }
    void set_hide_selection(bool on);
    bool can_undo() const { return can_undo_; }

protected:
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    bool alive() const;
    void fire(const char* name);
    // Script positions count a line break as two characters; the document's as one.
    long long to_script(int doc_pos) const;
    int to_doc(long long script_pos) const;

    QtHost& host_;
    int window_;
    bool can_undo_ = false;
    // The bytes last set, given back while nobody has changed the text: bytes that are not
    // valid UTF-8 show as Latin-1 and would not come back the same from the shown text.
    std::string kept_;
};

}  // namespace vyr::gui
