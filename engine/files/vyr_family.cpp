// The "vyr" family: packages and the line compiler for scripts (a script editor written
// in the language itself compiles and packs with these).
#include <filesystem>
#include <system_error>

#include "files/package.h"
#include "files/paths.h"
#include "script/compiler.h"
#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

namespace fs = std::filesystem;
using R = ResultText;

// Counts bytes, not characters, so a multi-byte character at the limit can be split; a shorter or
// empty text comes back whole, without throwing.
std::string cut(const std::string& s, std::size_t n) { return s.substr(0, n); }

// "Archive only": whatever else, the file must be writable so it can be rebuilt.
void make_writable(const fs::path& p) {
    std::error_code ec;
    if (fs::exists(p, ec))
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, ec);
}

BuildOptions build_options(Engine& e, std::string filter, bool reserved, std::string family) {
    BuildOptions o;
    o.filter = std::move(filter);
    o.include_reserved = reserved;
    o.family_id = std::move(family);
    // The callback keeps a reference to the engine, so these options must not outlive it; both
    // callers use them up within one build_package call.
    o.pump_messages = [&e] { e.host().pump_messages(); };
    return o;
}

R rebuild(Engine& e) {
    fs::path package = map_script_path(e.script_path);
    make_writable(package);
    // Packs the work folder back over the package being run, under the current header values. The
    // empty filter takes all names, but files with the reserved extension stay out.
    BuildResult r = build_package(e.work_folder, package, e.package,
                                  build_options(e, "", false, e.package.family_id));
    return int_to_text(static_cast<int>(r));
}

R create(Engine& e) {
    const std::string source = map_script_path(e.args[0]);
    const std::string target = map_script_path(e.args[1]);
    const std::string filter = e.args[2];
    const PackageHeader saved = e.package;
    PackageHeader h = e.package;
    // Without a given parent the new package becomes a child of the running one. The running id is
    // read from e.package, not h, so the next line cannot disturb it.
    h.parent_id = !e.args[4].empty() ? cut(e.args[4], 16) : e.package.package_id;
    h.package_id = !e.args[3].empty() ? cut(e.args[3], 16) : make_random_id(random_source(e));
    if (!e.args[5].empty()) h.title = cut(e.args[5], 50);
    if (!e.args[6].empty()) h.text = cut(e.args[6], 200);
    // The family travels in the build options because build_package takes it from there and not
    // from the header.
    std::string family = !e.args[7].empty() ? cut(e.args[7], 10) : e.package.family_id;
    const bool reserved = e.args[8] == "1";
    make_writable(target);
    BuildResult r = build_package(source, target, h, build_options(e, filter, reserved, family));
    e.package = saved;
    return int_to_text(static_cast<int>(r));
}

// "set" overwrites all five fields, so an empty argument clears its field, where create would keep
// the current title or text. "get" joins the same five in the same order, without the count field
// that a header read from a file has at its end.
R current_header(Engine& e) {
    if (e.header[2] == "set") {
        e.package.package_id = cut(e.args[0], 16);
        e.package.parent_id = cut(e.args[1], 16);
        e.package.title = cut(e.args[2], 50);
        e.package.text = cut(e.args[3], 200);
        e.package.family_id = cut(e.args[4], 10);
        return std::nullopt;
    }
    if (e.header[2] == "get") {
        const PackageHeader& h = e.package;
        return h.package_id + "^^" + h.parent_id + "^^" + h.title + "^^" + h.text + "^^" +
               h.family_id;
    }
    return e.call_user_command();
}

R extract(Engine& e) {
    const std::string package = map_script_path(e.args[0]);
    ExtractOptions o;
    o.target = fs::path(map_script_path(e.args[1]));
    o.filter = e.args[2];
    o.random = random_source(e);
    // Extraction writes the header it reads into this copy, which keeps the running package's ids,
    // title and text as they were.
    PackageHeader h = e.package;
    ExtractResult r = extract_package(package, h, o);
    // Only the family identifier of what was read stays current.
    if (!h.family_id.empty() || r.ok) {
        // A family id that is not empty is taken over even when extraction failed; an empty one
        // replaces the current value only after success.
        e.extracted_family_id = h.family_id;
        e.package.family_id = h.family_id;
    }
    return bool_to_text(r.ok);
}

R vyr_family(Engine& e) {
    const std::string& w = e.header[1];
    if (w == "rebuild") return rebuild(e);
    if (w == "create") return create(e);
    if (w == "header" && e.header[2] == "get") {
        auto text = read_package_header(map_script_path(e.args[0]));
        // A missing file, or one shorter than a header, gives no result at all rather than an
        // empty text.
        if (!text) return std::nullopt;
        return *text;
    }
    if (w == "currentheader") return current_header(e);
    if (w == "extract") return extract(e);
    if (w == "extracted" && e.header[2] == "familyid") return e.extracted_family_id;
    if (w == "code" && e.header[2] == "compile")
        return int_to_text(compile_line(e, e.args[0], eval_int(e.args[1], 0)));
    // Known first words with an unknown second word, such as "header" without "get", also end up
    // here.
    return e.call_user_command();
}

}  // namespace

void install_vyr_family(Engine& e) { e.set_family(Family::Vyr, vyr_family); }

}  // namespace vyr
