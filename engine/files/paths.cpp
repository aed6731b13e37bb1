/*
 * Rewrites a script's path text for this system, separators first, so that both "c:\a" and "c:a"
 * come out as "/a".
 */
#include "files/paths.h"

namespace vyr {

std::string map_script_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    const bool drive = out.size() >= 2 && out[1] == ':' &&
                       ((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z'));
    if (drive) {
        out.erase(0, 2);
        if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
    }
    return out;
}

}  // namespace vyr
