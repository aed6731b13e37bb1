// The "keyboard" family: the key codes the host windows noted, and the live key state.
#include "host/qt_host.h"
#include "platform/keyboard_state.h"
#include "script/expr.h"

namespace vyr::gui {

namespace {

constexpr const char* kBadWindow = "The window index is invalid.";

// The words "keystate" and "global" are taken before the window lookup, so they never reach
// named_window().
ResultText keyboard_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const std::string& w = e.header[1];
    const std::string& m = e.header[2];
    if (w == "keystate") return bool_to_text(platform::key_is_down(eval_int(e.args[0], 0)));
    if (w == "global") {
        if (m == "code") return int_to_text(h.last_global_key);
        e.report_script_error(kBadWindow);
        return std::nullopt;
    }
    const int i = h.named_window(w);
    // A negative index ends the statement without a value and without a report from here; it must
    // be caught before windows[i] is used.
    if (i < 0) return std::nullopt;
    if (m == "code") return int_to_text(h.windows[i].last_key);
    if (m == "char") return h.windows[i].last_char;
    // A known window with an unknown member becomes a user command.
    return e.call_user_command();
}

} // namespace

void install_keyboard_family(QtHost& h) {
    h.engine.set_family(Family::Keyboard, keyboard_family);
}

} // namespace vyr::gui
