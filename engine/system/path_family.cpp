// The "path" family: the folders a script needs, each handed back with "/" at its end and
// the script's file name after it. The desktop's folders come from the table of
// platform/special_folders.cpp.
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/qt_host.h"
#include "platform/special_folders.h"
#include "system/desktop_families.h"

namespace vyr::gui {

namespace {

using R = ResultText;

// A word names a shell folder when it occurs anywhere in this text; "startmenu" has a branch
// of its own before this test, and a word such as "top" passes and finds no folder.
constexpr std::string_view kShellWords =
    "desktop-favorites-programs-recent-startmenu-startup-cookies-history-personal";

std::string with_slash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The file name a script appends was written for "\" separators.
std::string slashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// A shell folder, or "/" alone when no folder here stands for it.
std::string shell(std::string_view name) {
    return with_slash(platform::shell_folder(name));
}

} // namespace

R path_family(Engine& e) {
    const std::string& w = e.header[1];
    std::string tail = e.args[0];
    std::string folder;
    if (w == "rsc") {
        folder = with_slash(e.work_folder);
    } else if (w == "temp") {
        folder = with_slash(platform::temp_root()) + "dedazaziv/";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    } else if (w == "app") {
        // The package file's folder with its name as written: this file system tells capitals
        // apart.
        folder = with_slash(std::filesystem::path(e.script_path).parent_path().string());
    } else if (w == "startmenu") {
        folder = shell("start menu");
    } else if (w == "other") {
        folder = shell(e.args[0]);
        tail = e.args[1];
    } else if (!w.empty() && kShellWords.find(w) != std::string_view::npos) {
        folder = shell(w);
    } else if (w == "programfiles" || w == "system" || w == "windows") {
        folder = platform::system_folder(w);
    } else {
        return e.call_user_command();
    }
    return folder + slashes(tail);
}

void install_path_family(QtHost& h) {
    h.engine.set_family(Family::Path, path_family);
}

} // namespace vyr::gui
