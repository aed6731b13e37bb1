// The "app" family: the engine process as a whole.
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>

#include "devices/device_families.h"
#include "host/qt_host.h"
#include "host/settings_store.h"
#include "platform/semaphores.h"
#include "platform/text.h"
#include "script/expr.h"
#include "windows/host_window.h"

#ifndef VYR_ENGINE_PATH
// Used only when the build does not define a path of its own.
#define VYR_ENGINE_PATH "/usr/local/bin/OrrelObjects"
#endif

namespace vyr::gui {

namespace {

using R = ResultText;
constexpr const char* kUninstall = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

R execute(Engine& e) {
    // Twelve arguments, as the engine's command line; the installed engine's path is a
    // build setting.
    QStringList args;
    // Empty arguments are dropped from the end only, so the others keep their positions: "a", "",
    // "b" followed by nine empty ones is passed on as three arguments.
    for (int k = 0; k < 12; ++k) args << qt::to_qt(e.args[static_cast<std::size_t>(k)]);
    while (!args.isEmpty() && args.back().isEmpty()) args.pop_back();
    // True means only that the process was started; its exit code is not waited for.
    bool ok = QProcess::startDetached(QStringLiteral(VYR_ENGINE_PATH), args);
    // The shell answers a code above 32 for success.
    return int_to_text(ok ? 42 : 2);
}

// The second header word picks the command and the arguments carry its values. Commands that only
// change something answer nullopt, while queries answer with text.
R app_family(Engine& e) {
    QtHost& h = QtHost::of(e);
    const std::string& w = e.header[1];
    const std::string& a0 = e.args[0];
    if (w == "booster") {
        // Only the first character counts: "1" and "10" switch it on, an empty argument switches
        // it off. Idle work is scheduled only when switching on.
        h.booster = !a0.empty() && a0[0] == '1';
        if (h.booster) h.schedule_idle();
        return std::nullopt;
    }
    if (w == "icon") {
        // A missing file is reported as a script error and the present icon stays.
        if (!QFileInfo::exists(qt::to_qt(a0))) {
            e.report_script_error(" cannot be found.");
            return std::nullopt;
        }
        QApplication::setWindowIcon(QIcon(qt::to_qt(a0)));
        return std::nullopt;
    }
    if (w == "minimize" || w == "restore") {
        // The flag is up only while the windows change and is lowered before the event fires.
        // Windows with a parent are skipped, and one event is fired for the whole command, however
        // many windows there are.
        h.state_by_script = true;
        for (auto& s : h.windows.entries)
            if (s.window && !s.window->parentWidget()) {
                s.window->expect_state_change();
                if (w == "minimize") s.window->showMinimized();
                else s.window->showNormal();
            }
        h.state_by_script = false;
        e.fire_event(w == "minimize" ? "minimize" : "restore", w == "minimize", 0, true);
        return std::nullopt;
    }
    if (w == "close") {
        // Each close sets this flag anew, so a "1" from an earlier call does not last.
        h.keep_work_folder = !a0.empty() && a0[0] == '1';
        h.shutdown_engine();
        e.stop_run = true;
        return std::nullopt;
    }
    if (w == "title") {
        // An empty argument asks for the title, so a script cannot clear it with this command.
        if (a0.empty()) return h.app_title;
        // Kept by the engine, not given to the toolkit as the display name: that would be
        // added to every window's title, and other programs find windows by exact title.
        h.app_title = a0;
        return std::nullopt;
    }
    if (w == "filename") return h.script_path_given;
    if (w == "name") return h.script_name;
    if (w == "familyid") return e.package.family_id;
    if (w == "version") return h.version;
    if (w == "getparam") {
        int n = eval_int(a0, 1);
        if (n < 1 || n > 12) return std::nullopt;
        // Parameter 1 is command_line[2], after the program and the package path. A number from 1
        // to 12 beyond the end gives an empty text, while a number outside that range gives no
        // result.
        auto k = static_cast<std::size_t>(n) + 1;  // argument 1 is the package path
        return k < h.command_line.size() ? h.command_line[k] : std::string();
    }
    if (w == "execute") return execute(e);
    if (w == "cancelclose") {
        e.cancel_close = !a0.empty() && a0[0] == '1';
        return std::nullopt;
    }
    if (w == "countinstances") {
        // Without an argument the running package's own id is counted.
        std::string id = a0.empty() ? e.package.package_id : a0;
        return int_to_text(platform::count_instances("sem_dedazaziv" + id));
    }
    if (w == "uninstall") {
        SettingsStore store("local_machine");
        if (e.header[2] == "create") {
            std::string key = kUninstall + a0;
            static const char* kNames[] = {"DisplayName", "UninstallString", "InstallLocation",
                                           "Publisher", "HelpLink", "URLInfoAbout", "DisplayIcon"};
            // Runs parallel to kNames and gives the argument for each value. Argument 4 fills both
            // HelpLink and URLInfoAbout, so six arguments make seven values; argument 0 is the
            // display name and also the end of the key. The loop's limit must change with both
            // tables.
            static const int kArg[] = {0, 1, 2, 3, 4, 4, 5};
            for (int k = 0; k < 7; ++k)
                store.write_string(key, kNames[k], e.args[static_cast<std::size_t>(kArg[k])]);
            return std::nullopt;
        }
        if (e.header[2] == "remove") {
            store.remove_key(kUninstall + a0);
            return std::nullopt;
        }
    }
    // "uninstall" with a second word other than "create" or "remove" also gets here.
    return e.call_user_command();
}

}  // namespace

void install_window_family(QtHost& h);
void install_draw_family(QtHost& h);
void install_anim_family(QtHost& h);
void install_extern_family(QtHost& h);
void install_reg_family(QtHost& h);
void install_path_family(QtHost& h);
void install_shortcut_family(QtHost& h);
void install_screen_family(QtHost& h);
void install_mouse_family(QtHost& h);
void install_system_family(QtHost& h);
void install_keyboard_family(QtHost& h);
void install_treeview_family(QtHost& h);
void install_inputbox_family(QtHost& h);
void install_menu_family(QtHost& h);
void install_sci_family(QtHost& h);
void install_sound_family(QtHost& h);
void install_net_families(QtHost& h);
void install_browser_family(QtHost& h);

// A further family needs a declaration above as well as a call here. The device families are given
// the engine alone, the others installed by a call get the host.
void install_gui_families(QtHost& h) {
    h.engine.set_family(Family::App, app_family);
    install_window_family(h);
    install_draw_family(h);
    install_anim_family(h);
    install_extern_family(h);
    install_reg_family(h);
    install_path_family(h);
    install_shortcut_family(h);
    install_screen_family(h);
    install_mouse_family(h);
    install_system_family(h);
    install_keyboard_family(h);
    install_treeview_family(h);
    install_inputbox_family(h);
    install_menu_family(h);
    install_sci_family(h);
    install_sound_family(h);
    install_net_families(h);
    install_browser_family(h);
    install_device_families(h.engine);
}

}  // namespace vyr::gui
