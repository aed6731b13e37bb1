#pragma once
// The 255 script windows and the state each index keeps, also across the windows that
// use it in turn (a slot's position survives its window).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "script/limits.h"
#include "windows/picture.h"

namespace vyr::gui {

class HostWindow;

struct WindowSlot {
    HostWindow* window = nullptr;
    float pos_x = 0, pos_y = 0;  // PosX, PosY: hundredths of a pixel
    bool follows_pos = true;     // FollowsPos
    std::optional<std::string> group;
    int parent = -1;  // ParentIndex
    std::unique_ptr<Picture> background;  // BackgroundBitmap
    bool movable = false;
    int move_axis = 0;  // 0 both, 1 x only, 2 y only
    int anchor_x = 0, anchor_y = 0;
    bool escape_closes = false;
    bool rightclick_closes = false;
    bool can_go_out = false;
    bool tray_shown = false;
    bool appbar_registered = false;
    bool stay_on_top_style = false;  // form style 3
    int drag_state = 0;
    // Kept for the keyboard family.
    int last_key = 0;
    std::string last_char;
    bool pointer_inside = false;
    // Motion values.
    int heading = 0, speed = 0, friction = -1, sensibility = -1;
    bool tick_running = false;
    // Appearance.
    char border_style = '1';
    std::array<bool, 4> border_icons{true, true, true, false};  // system menu, minimise, maximise, help
    bool style_saved = false;  // SavedExStyle taken
    bool saved_click_through = false;
};

class WindowTable {
public:
    static constexpr int kSize = limits::kWindows;
    std::array<WindowSlot, kSize> entries;
    int high_mark = 1;      // WindowHighMark
    int just_created = -1;  // JustCreatedIndex

    WindowSlot& operator[](int i) { return entries[static_cast<std::size_t>(i)]; }
    bool occupied(int i) const { return i >= 0 && i < kSize && entries[static_cast<std::size_t>(i)].window; }
    int resolve(std::string_view word) const;
    int count() const;
    int index_of(const HostWindow* w) const;
};

}  // namespace vyr::gui
