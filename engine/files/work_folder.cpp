/*
 * Prepares a package for running and clears up after it. open_package extracts it, stores the
 * header values and paths in the engine, appends the library files to the code file and only then
 * loads the code, so that the libraries are part of what is loaded. delete_work_folder removes the
 * files directly inside such a folder, then the folder itself.
 */
#include "files/work_folder.h"

#include <fstream>
#include <system_error>

#include "files/package.h"
#include "script/code_file.h"
#include "script/engine.h"

namespace vyr {

namespace fs = std::filesystem;

namespace {

// An empty source also gives false, because inserting no characters sets the output stream's
// failbit.
bool append_file(const fs::path& to, const fs::path& from) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << in.rdbuf();
    return static_cast<bool>(out);
}

}  // namespace

PackageRun open_package(Engine& e, const fs::path& package, const fs::path& temp_folder) {
    PackageRun run;
    ExtractOptions o;
    o.temp_folder = temp_folder;
    o.make_work_folder = true;
    // The mask clears the sign bit, as RandomSource promises non-negative numbers.
    o.random = [&e] { return static_cast<int>(e.random() & 0x7FFFFFFF); };
    o.show_message = [&e](std::string_view text) { e.host().show_message(text); };
    o.request_terminate = [&e] { e.host().request_terminate(); };
    PackageHeader h;
    ExtractResult r = extract_package(package, h, o);
    // The engine state is set before the result is checked, so it is replaced even when extraction
    // failed.
    e.package = h;
    e.extracted_family_id = h.family_id;
    e.script_path = package.string();
    run.work_folder = r.folder;
    e.work_folder = r.folder.string();
    if (!r.ok) {
        run.error = r.error;
        // A count field that is not a number is the one failure start-up answers by
        // starting again.
        std::string count = h.count_field;
        bool digits = false, other = false;
        for (char c : count) {
            if (c >= '0' && c <= '9') digits = true;
            else if (c != ' ') other = true;
        }
        // Padding spaces are fine: "12   " is a number, while "", "   " and "1x" count as damaged.
        // A package that does not exist is not reported as damaged.
        run.damaged_header = fs::exists(package) && (!digits || other);
        return run;
    }
    const fs::path code = r.folder / "identity.wexe";
    for (const char* lib : {"_identity.lib", "_identity2.lib"}) {
        std::error_code ec;
        if (fs::exists(r.folder / lib, ec)) append_file(code, r.folder / lib);
    }
    if (!load_code_file(e, code.string())) {
        run.error = "cannot read the code file identity.wexe";
        return run;
    }
    run.ok = true;
    return run;
}

bool delete_work_folder(const fs::path& folder, void (*pump)(void*), void* pump_arg) {
    std::error_code ec;
    if (folder.empty() || !fs::exists(folder, ec)) return true;
    bool stuck = false;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        // A link to a folder passes this test and is removed as a link; its target's contents
        // stay.
        if (!entry.is_regular_file(ec) && !entry.is_symlink(ec)) continue;
        bool gone = false;
        for (int attempt = 0; attempt < 50 && !gone; ++attempt) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            gone = fs::remove(entry.path(), ec) || !fs::exists(entry.path());
            if (!gone && pump) pump(pump_arg);
        }
        if (!gone) stuck = true;
    }
    if (stuck) return false;
    // Sub-folders the script made are left alone, as are their files; the folder goes only
    // when it is empty.
    return fs::remove(folder, ec);
}

}  // namespace vyr
