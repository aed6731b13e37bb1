#pragma once
// Shell shortcuts as freedesktop launchers (".desktop" files): a program with its arguments,
// or a link to a document or folder.
#include <string>
#include <string_view>
#include <vector>

namespace vyr::platform {

struct LauncherSpec {
    std::string target;      // program, document or folder (a path with "/")
    std::string arguments;   // one command line, split as the target's platform splits it
    std::string description; // shown as the launcher's comment
    std::string icon;        // icon file; empty for none
};

// The launcher's file: `path` itself when it ends with ".desktop", else `path` + ".desktop".
std::string launcher_path(std::string_view path);

// A command line's arguments as programs of the original platform read them: blanks
// separate, double quotes group, a backslash escapes a quote.
std::vector<std::string> split_command_line(std::string_view line);

// The text of the launcher `name` for `spec` (UTF-8, as the format wants).
std::string desktop_entry(std::string_view name, const LauncherSpec& spec);

// Writes the launcher at `launcher_path(path)` in one step, executable so that desktops
// trust it. False when it cannot be written (for example its folder does not exist).
bool write_launcher(std::string_view path, const LauncherSpec& spec);

} // namespace vyr::platform
