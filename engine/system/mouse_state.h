#pragma once
// What the mouse and screen families keep for one engine: the modes other parts of the
// engine read, the cursors the script chose, and what must be put back on the desktop when
// the engine ends (the display mode, buttons it left pressed). Made on the families' first
// statement; parts that only read it use find<>(), so an engine that never moved the mouse
// pays nothing.
#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display_modes.h"
#include "platform/synthetic_input.h"

namespace vyr::system {

class MouseState {
  public:
    MouseState() = default;
    MouseState(const MouseState&) = delete;
    MouseState& operator=(const MouseState&) = delete;
    ~MouseState() { end(); }

    // A window drag follows the pointer at once instead of after the hold.
    bool finger_driven = false;
    // Read by the embedded browser's message filter.
    int right_click_mode = 0;
    // The "userdefined" shape: the cursor last loaded.
    std::optional<QCursor> user_cursor;
    platform::DisplayModes display;

    // The shape shown over every window of the engine; none: each window's own.
    void set_screen_shape(std::optional<QCursor> shape) { screen_ = std::move(shape); }
    // The shape of one window, shown while no screen shape is set; none: the arrow.
    void set_window_shape(QWidget& window, std::optional<QCursor> shape);
    // One show or one hide: the cursor shows while there have been at least as many shows
    // as hides.
    void show_cursor(bool show) { shows_ += show ? 1 : -1; }
    bool cursor_shown() const { return shows_ >= 0; }
    // Gives a window the cursor it must show now (a new window, or after a change).
    void dress(QWidget& window);

    // Synthesises button events and remembers the buttons they leave pressed.
    bool press_buttons(std::span<const platform::ButtonEvent> events);

    // Puts back what the engine changed on the desktop: buttons it still holds pressed
    // and the display mode. Called when the engine ends; harmless twice.
    void end();

  private:
    std::optional<QCursor> screen_;
    int shows_ = 0;
    std::vector<std::pair<QPointer<QWidget>, QCursor>> own_;
    bool held_[2] = {false, false}; // left, right
};

// The cursor of a shape name: "hotspot", "hourglass", "help", "none", "nodrop", "sizewe",
// "sizens", "sizenwse", "sizenesw", "edit", "userdefined" (the loaded cursor). None for
// "normal", for "userdefined" before any cursor was loaded and for any other word: the
// arrow.
std::optional<QCursor> cursor_shape(std::string_view name, const MouseState* state);

} // namespace vyr::system
