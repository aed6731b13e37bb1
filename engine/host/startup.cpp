#include "host/startup.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "files/work_folder.h"
#include "host/global_hook.h"
#include "host/qt_host.h"
#include "platform/semaphores.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "windows/host_window.h"

namespace vyr::gui {

namespace {

constexpr const char* kVersion = kEngineVersion;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// With no package named, the engine looks for one beside itself: game.exe runs game.vyr;
// a program without ".exe" in its name (as here) looks for its name plus ".vyr".
std::string derived_package_path(const std::string& exe) {
    std::string l = lower(exe), out;
    bool replaced = false;
    for (std::size_t i = 0; i < exe.size();) {
        if (l.compare(i, 4, ".exe") == 0) {
            out += ".vyr";
            i += 4;
            replaced = true;
        } else {
            out += exe[i++];
        }
    }
    return replaced ? out : exe + ".vyr";
}

std::string trimmed_lower(const std::string& s) {
    std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : lower(s.substr(a, b - a + 1));
}

}  // namespace

int run_engine(QApplication& app, const std::vector<std::string>& argv) {
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    QtHost host(argv.size() > 1 ? std::vector<std::string>(argv.begin(), argv.end())
                                : std::vector<std::string>{argv.empty() ? "" : argv[0]});
    // Counted as a running engine until this function returns, or until the process ends
    // however it ends.
    const platform::InstanceLock instance(platform::kEngineCounter);
    auto finish = [&](int code) {
        QGuiApplication::restoreOverrideCursor();
        return code;
    };

    const std::string temp = platform::temp_root();
    std::filesystem::create_directories(std::filesystem::path(temp) / "dedazaziv");

    const std::string exe = qt::from_qt(QCoreApplication::applicationFilePath());
    std::string path = argv.size() > 1 ? argv[1] : std::string();
    if (path.empty()) path = derived_package_path(exe);
    // Scripts get the path as given: this file system tells capitals apart, so a lower-cased
    // path would name another file. Only the test for ".vyr" ignores case.
    host.script_path_given = path;
    if (lower(path).find(".vyr") == std::string::npos) {
        host.show_message(path.empty() ? std::string("vyrEngine version ") + kVersion
                                       : "Cannot read this file : " + path);
        return finish(0);
    }
    if (!QFileInfo::exists(qt::to_qt(path))) {
        host.show_message("Cannot find " + path + "##Engine version " + kVersion);
        return finish(0);
    }
    host.script_name = qt::from_qt(QFileInfo(qt::to_qt(path)).completeBaseName());

    PackageRun run =
        open_package(host.engine, std::filesystem::absolute(path).lexically_normal(), temp);
    if (!run.ok) {
        std::fprintf(stderr, "OrrelObjects: %s: %s\n", path.c_str(), run.error.c_str());
        host.trace("startup failed: " + run.error);
        if (run.damaged_header) {
            bool no_restart = argv.size() > 2 && trimmed_lower(argv[2]) == "/norestart";
            if (!no_restart) {
                host.trace("restart");
                QProcess::startDetached(qt::to_qt(exe), {qt::to_qt(path), "/norestart"});
            }
        }
        delete_work_folder(run.work_folder);
        return finish(0);
    }
    // One lock per engine and name: an empty family id names the engines' own counter, which
    // this engine holds already, and would count it twice there.
    std::vector<std::string> names{std::string(platform::kEngineCounter)};
    for (const std::string& id : {host.engine.package.package_id, host.engine.package.family_id}) {
        std::string name = std::string(platform::kEngineCounter) + id;
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        host.package_counters.push_back(std::make_unique<platform::InstanceLock>(name));
        names.push_back(std::move(name));
    }
    std::error_code ec;
    std::filesystem::current_path(run.work_folder, ec);
    host.keep_work_folder = false;

    host.engine.fire_event("_initialize", true, 0, false);
    host.engine.fire_event("initialize", true, 0, false);

    GlobalHook hook(host);
    app.installEventFilter(&hook);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &host,
                     [&host](Qt::ApplicationState st) {
                         if (st == Qt::ApplicationActive) host.fire("gotfocus", 0, false);
                         else if (st == Qt::ApplicationInactive) host.fire("lostfocus", 0, false);
                     });
    // The work area and the display mode of every screen, as the main window hears of them.
    auto watch_screen = [&host](QScreen* scr) {
        QObject::connect(scr, &QScreen::availableGeometryChanged, &host,
                         [&host] { host.fire("system:desktop:changed", 0, false); });
        QObject::connect(scr, &QScreen::geometryChanged, &host,
                         [&host] { host.fire("system:display:changed", 0, false); });
    };
    for (QScreen* scr : QGuiApplication::screens()) watch_screen(scr);
    QObject::connect(&app, &QGuiApplication::screenAdded, &host, watch_screen);

    if (!host.engine.closing) {
        host.create_main_window();
        if (!host.hidden_mode) QGuiApplication::restoreOverrideCursor();
        QApplication::setQuitOnLastWindowClosed(false);
        // For demos and tests without a screen of their own: a picture of the screen.
        if (QString shot = qEnvironmentVariable("VYR_SCREENSHOT"); !shot.isEmpty()) {
            int delay = qEnvironmentVariableIntValue("VYR_SCREENSHOT_DELAY_MS");
            QTimer::singleShot(delay > 0 ? delay : 2500, &app, [shot, &host] {
                if (QScreen* scr = QGuiApplication::primaryScreen())
                    scr->grabWindow(0).save(shot, "PNG");
                host.trace("screenshot " + qt::from_qt(shot));
            });
        }
        app.exec();
    }

    if (!host.shutdown_done && !host.engine.closing) {
        host.engine.cancel_close = false;
        host.shutdown_engine();
        host.engine.closing = true;  // after the loop nothing may keep the engine alive
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
    if (!host.keep_work_folder) {
        auto pump = [](void*) { QCoreApplication::processEvents(); };
        delete_work_folder(run.work_folder, pump, nullptr);
    }
    host.trace("ended");
    host.package_counters.clear();
    return finish(0);
}

}  // namespace vyr::gui
