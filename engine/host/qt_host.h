#pragma once
// The Qt host of one engine: the window table, the engine-wide flags of the application,
// the idle step and the trace. Family handlers that need the GUI reach it through
// QtHost::of(engine).
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/engine.h"
#include "windows/draw_state.h"
#include "windows/motion.h"
#include "windows/window_table.h"

namespace vyr::platform {
class InstanceLock;
}

namespace vyr::gui {

// The engine's version as scripts and its messages give it.
inline constexpr const char* kEngineVersion = "304";

class QtHost : public QObject, public HostServices {
public:
    explicit QtHost(std::vector<std::string> command_line);
    ~QtHost() override;
    static QtHost& of(Engine& e) { return static_cast<QtHost&>(e.host()); }

    Engine engine;
    WindowTable windows;
    MotionFrames motion;
    DrawState draw;
    std::vector<std::string> command_line;  // argument 1 is the package path
    std::string script_path_given;          // the package path as the command line gives it
    std::string script_name;                // ScriptName
    std::string app_title;
    std::string version;
    bool booster = false;
    bool keep_work_folder = false;
    bool hidden_mode = false;
    bool show_in_taskbar = false;
    bool shutdown_done = false;
    bool state_by_script = false;  // app.minimize / app.restore fire their own events
    int last_global_key = 0;
    std::vector<std::unique_ptr<platform::InstanceLock>> package_counters;

    // HostServices
    std::string window_group(int window) override;
    void show_message(std::string_view text) override;
    void pump_messages() override;
    void request_terminate() override;
    void on_error(const ErrorRecord& record) override;
    void on_event(std::string_view name, int window, EventOutcome outcome) override;
    FileDialogResult file_dialog(const FileDialogRequest& request) override;

    // The index of the open window a statement names, or -1 after reporting that the
    // window index is invalid.
    int named_window(std::string_view word);
    // Fires an event on behalf of a window and lets the idle step follow up.
    int fire(std::string_view name, int window, bool suffix = true, bool sync = false);
    void shutdown_engine();
    // Ends the engine at another engine's request: its windows go and the loop ends, with
    // the clean-up after the loop but none of the script's closing events.
    void end_task();
    // Window 0, as start-up makes it after "initialize"; its first tick fires "load".
    void create_main_window();
    // Index of the new window, or -1 when slots 1 to 254 are taken.
    int create_window(int parent, bool visible);
    void unload_window(int index);
    void schedule_idle();
    void trace(const std::string& line);

private:
    void idle_pass();
    void close_everything();
    QTimer idle_timer_;
    bool handled_ = false;  // a handler ran or was queued since fire() began
    std::FILE* trace_ = nullptr;
};

void install_gui_families(QtHost& host);

}  // namespace vyr::gui
