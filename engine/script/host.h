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
//   Open: hides the read-only box, needs an existing path, resizable, asks before
//         overwriting; several files when multi_select.
//   Save: hides the read-only box, needs an existing path, resizable, asks before
//         overwriting an existing file.
//   Folder: the folder browser; title is its prompt, initial_dir the folder selected once
//         it is shown.
struct FileDialogRequest {
    enum class Kind { Open, Save, Folder } kind = Kind::Open;
    std::string title;
    std::string initial_dir;
    std::string file_name;
    std::string default_ext;
    std::vector<std::pair<std::string, std::string>> filters;  // (description, patterns)
    int filter_index = 0;  // the filter shown first, from 1; 0: the host's choice
    bool multi_select = false;
    // Folder only.
    std::string owner;           // target word of the owner window; empty: no owner
    bool new_style = false;      // the resizable browser with its newer look
    bool include_files = false;  // files may be chosen too, not only folders
    bool edit_box = false;       // with a box to type the path into
};

struct FileDialogResult {
    bool available = false;  // false: there is no window system to ask
    bool accepted = false;
    std::vector<std::string> paths;
    int filter_index = 0;  // the filter chosen when the dialog closed
    bool bad_owner = false;  // the owner word names no window: nothing was shown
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
