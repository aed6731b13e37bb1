// Folders: created with every missing parent, removed when empty, set as "system".
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "files/disk_internal.h"
#include "script/engine.h"

namespace vyr::disk {

R folder_create(Engine& e) {
    std::string path = script_path(e.args[0]);
    if (!usable_path(path)) return "0";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // A folder that is already there counts as made.
    return bool_to_text(std::filesystem::is_directory(path, ec));
}

R folder_remove(Engine& e) {
    std::string path = script_path(e.args[0]);
    // The root of drive C is made current before removing (Windows cannot remove the
    // current folder), so a relative path names a folder below the root, never below the
    // current folder.
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    const bool removed = usable_path(path) && ::rmdir(path.c_str()) == 0;
    // The work folder becomes current again. A run without one (a source file run by a
    // tool) keeps the folder it started in: it was never left.
    if (!e.work_folder.empty()) {
        std::error_code ec;
        std::filesystem::current_path(e.work_folder, ec);
    }
    return bool_to_text(removed);
}

R folder_setassystem(Engine& e) {
    const std::string path = script_path(e.args[0]);
    struct stat st{};
    if (!usable_path(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    // "System" alone has no counterpart here; what it clears does: read-only becomes
    // writable by the owner. Hidden files are hidden by their name, which stays.
    if ((st.st_mode & S_IWUSR) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return std::nullopt;
}

}  // namespace vyr::disk
