/*
 * Decides which cursor a window shows and remembers synthesised buttons that are still down. The
 * setters only record a choice; a window changes when dress() runs on it, where hiding beats the
 * screen shape and the screen shape beats the window's own. press_buttons() keeps the held flags
 * from which end() builds its releases.
 */
#include "system/mouse_state.h"

#include <algorithm>
#include <array>

namespace vyr::system {

void MouseState::set_window_shape(QWidget& window, std::optional<QCursor> shape) {
    // Drops the window's old entry and those of destroyed windows, whose QPointer has become null,
    // so a window has at most one entry.
    std::erase_if(own_, [&window](const auto& o) { return !o.first || o.first == &window; });
    if (shape) own_.emplace_back(&window, *shape);
}

void MouseState::dress(QWidget& window) {
    if (!cursor_shown()) {
        window.setCursor(Qt::BlankCursor);
        return;
    }
    if (screen_) {
        window.setCursor(*screen_);
        return;
    }
    auto own = std::find_if(own_.begin(), own_.end(),
                            [&window](const auto& o) { return o.first == &window; });
    if (own != own_.end())
        window.setCursor(own->second);
    else
        window.unsetCursor();
}

bool MouseState::press_buttons(std::span<const platform::ButtonEvent> events) {
    // A failed synthesis leaves the held flags as they were.
    if (!platform::synthesize_buttons(events)) return false;
    // The last event for a button decides: a click, down then up, leaves it not held.
    for (const platform::ButtonEvent& ev : events)
        held_[ev.button == platform::MouseButton::Left ? 0 : 1] = ev.down;
    return true;
}

void MouseState::end() {
    // A button the script pressed and never released would stay down for every program.
    std::vector<platform::ButtonEvent> release;
    if (held_[0]) release.push_back({platform::MouseButton::Left, false});
    if (held_[1]) release.push_back({platform::MouseButton::Right, false});
    if (!release.empty()) press_buttons(release);
    // Cleared even if the release failed, so a second call sends no button events.
    held_[0] = held_[1] = false;
    display.restore();
}

std::optional<QCursor> cursor_shape(std::string_view name, const MouseState* state) {
    static constexpr std::array<std::pair<std::string_view, Qt::CursorShape>, 10> kShapes{{
        {"hotspot", Qt::PointingHandCursor},
        {"hourglass", Qt::WaitCursor},
        {"help", Qt::WhatsThisCursor},
        {"none", Qt::BlankCursor},
        {"nodrop", Qt::ForbiddenCursor},
        {"sizewe", Qt::SizeHorCursor},
        {"sizens", Qt::SizeVerCursor},
        {"sizenwse", Qt::SizeFDiagCursor},
        {"sizenesw", Qt::SizeBDiagCursor},
        {"edit", Qt::IBeamCursor},
    }};
    for (const auto& [word, shape] : kShapes)
        if (name == word) return QCursor(shape);
    if (name == "userdefined" && state) return state->user_cursor;
    return std::nullopt;
}

} // namespace vyr::system
