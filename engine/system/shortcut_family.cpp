// The "shortcut" family: shell shortcuts, written as the desktop's launcher files.
#include "files/paths.h"
#include "host/qt_host.h"
#include "platform/desktop_launcher.h"
#include "system/desktop_families.h"

namespace vyr::gui {

ResultText shortcut_family(Engine& e) {
    if (e.header[1] == "create") {
        // A0 the shortcut file, A1 its target, A2 the description, A3 the icon file, A4 the
        // target's arguments. A shortcut that cannot be written is not reported.
        if (e.args[0].empty() || e.args[1].empty()) return std::nullopt;
        platform::LauncherSpec spec;
        spec.target = map_script_path(e.args[1]);
        spec.arguments = e.args[4];
        spec.description = e.args[2];
        if (!e.args[3].empty()) spec.icon = map_script_path(e.args[3]);
        platform::write_launcher(map_script_path(e.args[0]), spec);
        return std::nullopt;
    }
    return e.call_user_command();
}

void install_shortcut_family(QtHost& h) {
    h.engine.set_family(Family::Shortcut, shortcut_family);
}

} // namespace vyr::gui
