#pragma once
// TvyrEngineWin: the form behind every script window. It turns input, timers and window
// changes into script events.
#include <QElapsedTimer>
#include <QPoint>
#include <QTimer>
#include <QWidget>

namespace vyr::gui {

class QtHost;

class HostWindow : public QWidget {
public:
    HostWindow(QtHost& host, int index);
    int index() const { return index_; }
    QTimer& window_timer() { return window_timer_; }
    // Closing asked by the engine (unload): fires "window:close" and closes the form.
    void close_from_engine();
    // Closing by Escape or a right click.
    void close_by_gesture();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void fire(const char* name, bool suffix = true);
    void first_tick();

    QtHost& host_;
    int index_;
    QTimer window_timer_;
    QElapsedTimer press_time_;
    QPoint press_pos_;  // window left/top at the press
    QPoint samples_[2];  // [0] older, [1] newer pointer positions
    bool held_ = false;
    int held_key_ = 0;
    int activation_skip_ = 0;
    bool engine_closing_ = false;
};

// The key code scripts see for a Qt key (the codes of the original platform).
int script_key_code(int qt_key, const QString& text);

}  // namespace vyr::gui
