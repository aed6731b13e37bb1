#pragma once
// What the script core asks of whoever runs it. A headless run gets the defaults.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr {

enum class EventOutcome : std::uint8_t { Run, Queued, Dropped, Unregistered };

struct ErrorRecord {
    std::string_view place;
    int line;
    std::string_view message;
    std::string_view statement;
    std::string_view line_view;
    std::string_view record;  // the whole stored record
};

// The open, save and folder dialogs of the disk commands. A host without a window system
// answers "not available".
struct FileDialogRequest {
    enum class Kind { Open, Save, Folder } kind = Kind::Open;
    std::string title;
    std::string initial_dir;
    std::string file_name;
    std::string default_ext;
    std::vector<std::pair<std::string, std::string>> filters;  // (description, patterns)
    int filter_index = 0;
    bool multi_select = false;
};

struct FileDialogResult {
    bool available = false;  // false: there is no window system to ask
    bool accepted = false;
    std::vector<std::string> paths;
    int filter_index = 0;  // the filter chosen when the dialog closed
};

class HostServices {
public:
    virtual ~HostServices() = default;
    // Milliseconds of a monotonic tick counter.
    virtual std::uint64_t tick_ms();
    // The GroupName of a script window, empty when it has none or does not exist.
    virtual std::string window_group(int window);
    virtual void show_message(std::string_view text);
    virtual void pump_messages() {}
    // Waits for a scheduled event when there is nothing else to do (headless runs).
    virtual void sleep_ms(std::uint64_t ms);
    virtual void request_terminate() {}
    virtual void on_error(const ErrorRecord& record);
    virtual FileDialogResult file_dialog(const FileDialogRequest& request);
    virtual void on_event(std::string_view name, int window, EventOutcome outcome);
};

}  // namespace vyr
