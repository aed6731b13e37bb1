// Listings of files and folders that match a search pattern, and the folder test that
// takes a pattern too. A listing reads one folder: it never descends, so links that
// loop are never followed.
#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

#include "files/disk_internal.h"
#include "script/engine.h"

namespace vyr::disk {

namespace {

// Search patterns and the folder part taken from them hold at most this many characters;
// a longer pattern is cut to that length (a Windows path buffer).
constexpr std::size_t kMaxPattern = 259;

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "*" any run of characters, "?" one character, "*.*" every name. Letters match either
// case: the compiler lowers unquoted text, and the patterns were written for a file
// system that ignores case.
bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// A path counts as a folder when it is one (following links), or when nothing about it can
// be read. A link whose target cannot be reached (dangling, or a loop) is read itself, and
// is no folder.
bool counts_as_folder(const std::string& path) {
    struct stat st{};
    if (path.find('\0') != std::string::npos) return true;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::lstat(path.c_str(), &st) != 0;
}

bool is_folder(const std::string& path) {
    struct stat st{};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

struct Pattern {
    std::string folder;  // up to and including the last "/"; may be empty
    std::string name;    // the last part, which may hold wildcards
};

Pattern split_pattern(std::string_view script_pattern) {
    if (script_pattern.size() > kMaxPattern) script_pattern = script_pattern.substr(0, kMaxPattern);
    std::string mapped = script_path(script_pattern);
    const std::size_t slash = mapped.rfind('/');
    if (slash == std::string::npos) return {std::string(), std::move(mapped)};
    return {mapped.substr(0, slash + 1), mapped.substr(slash + 1)};
}

// Calls `visit(name)` for every entry the pattern finds, in the order the file system
// gives them ("." and ".." included, as a search finds them); false when it found none.
template <class Visit>
bool search(const Pattern& p, Visit&& visit) {
    if (p.name.find('\0') != std::string::npos || p.folder.find('\0') != std::string::npos)
        return false;
    if (!has_wildcard(p.name)) {
        struct stat st{};
        if (p.name.empty() || ::lstat((p.folder + p.name).c_str(), &st) != 0) return false;
        visit(std::string_view(p.name));
        return true;
    }
    DIR* dir = ::opendir(p.folder.empty() ? "." : p.folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!wildcard_match(p.name, name)) continue;
        found = true;
        if (!visit(name)) break;
    }
    ::closedir(dir);
    return found;
}

R list(Engine& e, bool folders) {
    const Pattern p = split_pattern(e.args[0]);
    const int pos = e.vars.find_or_create(e.args[1]);
    std::int64_t counter = 0;
    std::string path = p.folder;
    // Each entry that passes its test goes to the next element; false stops the search
    // when the array can take no more.
    auto test = [&](std::string_view name) {
        path.resize(p.folder.size());
        path.append(name);
        const bool pass = folders ? counts_as_folder(path) && name != "." && name != ".."
                                  : !counts_as_folder(path);
        if (!pass) return true;
        if (!e.vars.set_element(pos, counter, name)) return false;
        ++counter;
        return true;
    };
    if (!search(p, test)) test(std::string_view());
    return std::nullopt;
}

}  // namespace

R file_list(Engine& e) { return list(e, false); }

R folder_list(Engine& e) { return list(e, true); }

R folder_exists(Engine& e) {
    std::string_view arg = e.args[0];
    if (!arg.empty() && (arg.back() == '\\' || arg.back() == '/')) arg.remove_suffix(1);
    const Pattern p = split_pattern(arg);
    if (!has_wildcard(p.name)) return bool_to_text(is_folder(p.folder + p.name));
    bool any = false;
    search(p, [&](std::string_view name) {
        any = is_folder(p.folder + std::string(name));
        return !any;
    });
    return bool_to_text(any);
}

}  // namespace vyr::disk
