#pragma once
// Display modes of the primary monitor, through XRandR: a script switches the resolution
// and the monitor's mode as it was comes back when the script asks or when its engine ends.
#include <cstdint>
#include <optional>
#include <vector>

namespace vyr::platform {

struct ModeSize {
    int width = 0, height = 0;
};

class DisplayModes {
  public:
    DisplayModes() = default;
    DisplayModes(const DisplayModes&) = delete;
    DisplayModes& operator=(const DisplayModes&) = delete;

    // Switches the primary monitor to `width` x `height`. The colour depth of an X display
    // is fixed while it runs: `bits_per_pixel` must be the display's depth or the bits a
    // pixel of that depth takes (24 and 32 on a true-colour display). The modes the monitor
    // lists are tried first; a virtual display (one without a physical size: Xvfb, VNC,
    // virtual machines) also takes a mode made for the request. False, with nothing
    // changed, when the server has no XRandR 1.2, the depth differs, the desktop would
    // leave the server's size range or the server refuses.
    bool switch_to(int width, int height, int bits_per_pixel);
    // Brings back the mode shown before the first switch, and forgets the modes made.
    // The size of the mode brought back; nothing when nothing was switched or the mode
    // could not be brought back.
    std::optional<ModeSize> restore();
    bool switched() const { return saved_.has_value(); }

  private:
    struct Saved {
        std::uint32_t crtc = 0, mode = 0;
        int x = 0, y = 0;
        std::uint16_t rotation = 1;
        std::vector<std::uint32_t> outputs;
        int screen_width = 0, screen_height = 0;
    };
    std::optional<Saved> saved_;
    struct Made {
        std::uint32_t output = 0, mode = 0;
    };
    std::vector<Made> made_;
};

} // namespace vyr::platform
