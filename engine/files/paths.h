#pragma once
// Every path a script gives passes through here: scripts were written for a system with
// "\" separators and drive letters.
#include <string>
#include <string_view>

namespace vyr {

// "\" becomes "/", and a leading drive ("c:\", "C:/", "c:") becomes the root "/".
std::string map_script_path(std::string_view path);

}  // namespace vyr
