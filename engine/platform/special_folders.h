#pragma once
// The folders scripts ask for by name: the shell's special folders of the original platform
// and its program, system and Windows folders, mapped onto this desktop's folders by one
// table (special_folders.cpp). Every folder handed back ends with "/".
#include <string>
#include <string_view>

namespace vyr::platform {

// The shell folder registered under `name` ("desktop", "start menu", "fonts", ...; compared
// without regard to case), or the empty text when no folder here stands for it.
std::string shell_folder(std::string_view name);

// "programfiles", "system" or "windows"; the empty text for another name.
std::string system_folder(std::string_view name);

// The user's temporary folder ($TMPDIR, else /tmp); the engine's own folder and the work
// folders are made inside it, under "dedazaziv/".
std::string temp_root();

} // namespace vyr::platform
