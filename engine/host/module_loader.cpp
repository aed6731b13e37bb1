/*
 * Turns a module name and a symbol name into a function pointer. The first request for a name
 * searches the module folders for its file and opens it, and the outcome, a handle or the text of
 * the failure, is cached under that name. Later requests go from the cache straight to the symbol
 * lookup. One mutex covers the cache and the loading, so two threads asking for the same new
 * module load it once.
 */
#include "host/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/stat.h>

#ifndef VYR_BUILD_MODULE_DIR
#define VYR_BUILD_MODULE_DIR ""
#endif

namespace vyr::gui {

namespace {

struct Loaded {
    void* handle = nullptr;
    std::string why;
};

std::string program_dir() {
    char buf[PATH_MAX];
    // readlink writes no terminating null, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string p(buf, static_cast<std::size_t>(n));
    auto cut = p.rfind('/');
    return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Loaded load(const std::string& name) {
    Loaded out;
    const std::string file = "liborrel-" + name + ".so";
    std::string tried;
    for (const std::string& dir : module_dirs()) {
        const std::string path = dir + "/" + file;
        if (!is_file(path)) {
            tried += (tried.empty() ? "" : ", ") + dir;
            continue;
        }
        // RTLD_NOW: a module with a missing symbol fails here, not halfway through a
        // statement. Modules are never closed: the libraries behind them keep threads.
        out.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but fails to open ends the search: later folders are not tried, and
        // the loader's own message is the reason given.
        if (!out.handle) {
            const char* err = ::dlerror();
            out.why = err ? err : ("cannot load " + path);
        }
        return out;
    }
    out.why = file + " not found (looked in " + (tried.empty() ? "no folder" : tried) + ")";
    return out;
}

}  // namespace

std::vector<std::string> module_dirs() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("VYR_MODULE_DIR")) {
        std::string s = env;
        std::size_t start = 0;
        // Empty pieces are skipped: "/a::/b" gives "/a" and "/b". A variable that is set but empty
        // gives no folders at all.
        while (start <= s.size()) {
            std::size_t end = s.find(':', start);
            if (end == std::string::npos) end = s.size();
            if (end > start) dirs.push_back(s.substr(start, end - start));
            start = end + 1;
        }
        return dirs;
    }
    const std::string exe = program_dir();
    if (!exe.empty()) dirs.push_back(exe + "/../lib/orrel");
    if (*VYR_BUILD_MODULE_DIR) dirs.emplace_back(VYR_BUILD_MODULE_DIR);
    return dirs;
}

void* module_symbol(const std::string& name, const char* symbol, std::string* why) {
    static std::mutex lock;
    static std::map<std::string, Loaded> modules;
    std::lock_guard<std::mutex> guard(lock);
    auto it = modules.find(name);
    // A failed load is stored too, so its reason is repeated without searching again.
    if (it == modules.end()) it = modules.emplace(name, load(name)).first;
    Loaded& m = it->second;
    if (!m.handle) {
        if (why) *why = m.why;
        return nullptr;
    }
    void* fn = ::dlsym(m.handle, symbol);
    if (!fn && why) *why = std::string("module ") + name + " has no " + symbol;
    return fn;
}

}  // namespace vyr::gui
