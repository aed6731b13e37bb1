#pragma once
// TvyrEngineWin: the form behind every script window. It turns input, timers and window
// changes into script events.
#include <QElapsedTimer>
#include <QPoint>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>

#include "windows/motion.h"

namespace vyr::gui {

class QtHost;

class HostWindow : public QWidget {
public:
    HostWindow(QtHost& host, int index);
    int index() const { return index_; }
    QTimer& window_timer() { return window_timer_; }
    MotionClock& anim_timer() { return anim_timer_; }
    // The window system's id of the window as it is now (QWidget::winId() can lag behind
    // a window that was made again after its flags changed).
    WId native_id();
    // The same when the window system's window exists, else 0; never makes one.
    WId existing_id() const;
    // Geometry changes the engine makes; any other change is the user's (or the window
    // manager's) and is reported as sizing or moving.
    void move_to(int x, int y);
    // Where the engine last placed the window (or where the user or window manager put it).
    QPoint placed_at() const { return asked_pos_; }
    void resize_to(int w, int h);
    void set_geometry(int x, int y, int w, int h);
    // The next geometry change comes from a state change the engine asked for.
    void expect_state_change() { state_change_ = true; }
    // Shows part of the background, stretched onto the given part of the window, until the
    // next full repaint.
    void show_part(QRect from, QRect to);
    // The outline scripts gave the window and the colour made see-through, combined into
    // what the window system shows and takes clicks on.
    void set_outline(const QRegion& region);
    void set_colour_key(std::optional<quint32> key);
    // Closing asked by the engine (unload): fires "window:close" and closes the form.
    void close_from_engine();
    // Closing by Escape or a right click.
    void close_by_gesture();
    // Keys as the window hears them, from the keyboard or from another program's key
    // messages: a key code of the original platform, a typed character, a release.
    void key_down(int code);
    void key_press(const std::string& typed);
    void key_up();

protected:
    bool event(QEvent*) override;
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
    void apply_mask();

    QTimer window_timer_;
    MotionClock anim_timer_;
    QRect part_from_, part_to_;
    QPoint asked_pos_;
    QSize asked_size_;
    bool state_change_ = false;
    QRegion outline_;  // empty: the whole rectangle
    std::optional<quint32> colour_key_;
    // The visible part the colour key last left, kept while the background is unchanged:
    // rebuilding it costs a scan of every pixel on each repaint.
    struct KeyedRegion {
        qint64 image = 0;
        quint32 key = 0;
        QSize size;
        QRegion visible;
    } keyed_;
    QElapsedTimer press_time_;
    QPoint press_pos_;  // window left/top at the press
    QPoint samples_[2];  // [0] older, [1] newer pointer positions
    bool held_ = false;
    int held_key_ = 0;
    int activation_skip_ = 0;
    bool engine_closing_ = false;
};

}  // namespace vyr::gui
