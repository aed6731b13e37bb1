// The "reg" family: a script's own settings, settings shared by all packages, and any key of
// the registry by root and path. The registry is the engine's settings store.
#include "host/qt_host.h"
#include "host/settings_store.h"
#include "system/desktop_families.h"

namespace vyr::gui {

namespace {

using R = ResultText;

// "Software\dedazaziv\" and the package part: the family id and the package id, or
// "[Shared]" for settings every package sees; then the script's sub-key A0.
std::string settings_key(const Engine& e, bool shared) {
    std::string key = "Software\\dedazaziv\\";
    if (shared) {
        key += "[Shared]";
    } else {
        key += e.package.family_id;
        if (!e.package.package_id.empty()) key += "\\" + e.package.package_id;
    }
    if (!e.args[0].empty()) key += "\\" + e.args[0];
    return key + "\\";
}

// load, save: the settings key of the running package under the current user.
R settings(Engine& e, bool save) {
    SettingsStore store("current_user");
    const std::string key = settings_key(e, e.header[2] == "shared");
    if (save) {
        store.write_string(key, e.args[1], e.args[2]);
        return std::nullopt;
    }
    return store.read_string(key, e.args[1]).value_or(e.args[2]);
}

} // namespace

R reg_family(Engine& e) {
    const std::string& w = e.header[1];
    if (w == "load" || w == "save") return settings(e, w == "save");
    // The third word names the root; no word, or one that names no root, is the current
    // user's.
    SettingsStore store(e.header[2]);
    const std::string& key = e.args[0];
    if (w == "read") {
        store.create_key(key);
        return store.read_string(key, e.args[1]).value_or(e.args[2]);
    }
    if (w == "write") return bool_to_text(store.write_string(key, e.args[1], e.args[2]));
    if (w == "createkey") return bool_to_text(store.create_key(key));
    if (w == "deletekey") return bool_to_text(store.remove_key(key));
    if (w == "deletevalue")
        return bool_to_text(store.create_key(key) && store.remove_value(key, e.args[1]));
    return e.call_user_command();
}

void install_reg_family(QtHost& h) {
    h.engine.set_family(Family::Reg, reg_family);
}

} // namespace vyr::gui
