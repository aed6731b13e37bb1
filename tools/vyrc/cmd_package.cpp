// Package, codec and build commands of vyrc.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "commands.h"
#include "files/codec.h"
#include "files/package.h"
#include "script/code_file.h"
#include "source.h"

namespace vyrc {

namespace fs = std::filesystem;

namespace {

// What parse_header_args hands to pack and build. A bad option sets ok to false but parsing goes
// on, so one call can report several mistakes; callers must test ok before they use the other
// fields.
struct HeaderArgs {
    vyr::PackageHeader header;
    vyr::BuildOptions build;
    std::string output;
    std::vector<std::string> positional;
    bool ok = true;
};

// Options shared by pack and build.
HeaderArgs parse_header_args(const std::vector<std::string>& args, const char* cmd) {
    HeaderArgs h;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i onto it, so the loop does not
        // read it again as an option or a path. The value may itself begin with dashes: "--title
        // --id" gives the title "--id".
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "vyrc %s: %s needs a value\n", cmd, a.c_str());
                h.ok = false;
                return {};
            }
            return args[++i];
        };
        if (a == "-o") h.output = value();
        else if (a == "--id") h.header.package_id = value();
        else if (a == "--parent") h.header.parent_id = value();
        else if (a == "--title") h.header.title = value();
        else if (a == "--text") h.header.text = value();
        else if (a == "--family") h.build.family_id = value();
        else if (a == "--filter") h.build.filter = value();
        else if (a == "--include-reserved") h.build.include_reserved = true;
        else if (a.starts_with("--")) {
            std::fprintf(stderr, "vyrc %s: unknown option %s\n", cmd, a.c_str());
            h.ok = false;
        } else {
            h.positional.push_back(a);
        }
    }
    // The id must be settled before returning, because cmd_build also uses it to name its staging
    // folder.
    if (h.header.package_id.empty()) {
        std::random_device rd;
        std::mt19937 gen(rd());
        // The mask keeps the low 31 bits, so the cast to int cannot give a negative number:
        // 0xFFFFFFFF becomes 2147483647. The generator is captured by reference so that successive
        // calls continue one sequence.
        h.header.package_id = vyr::make_random_id([&gen] { return static_cast<int>(gen() & 0x7FFFFFFF); });
    }
    return h;
}

int report_build(vyr::BuildResult r, const std::string& output) {
    if (r == vyr::BuildResult::Written) return 0;
    std::fprintf(stderr, "vyrc: %s not written (result %d): %s\n", output.c_str(),
                 static_cast<int>(r), vyr::build_result_text(r));
    return 1;
}

}  // namespace

int cmd_pack(const std::vector<std::string>& args) {
    HeaderArgs h = parse_header_args(args, "pack");
    if (!h.ok || h.positional.size() != 1 || h.output.empty()) {
        print_usage("pack");
        return 2;
    }
    return report_build(vyr::build_package(h.positional[0], h.output, h.header, h.build), h.output);
}

int cmd_unpack(const std::vector<std::string>& args) {
    std::vector<std::string> pos;
    vyr::ExtractOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Everything but a complete --filter pair counts as a path, unknown options included:
        // "a.vyr out --x" makes three and ends in the usage line.
        if (args[i] == "--filter" && i + 1 < args.size()) o.filter = args[++i];
        else pos.push_back(args[i]);
    }
    if (pos.size() != 2) {
        print_usage("unpack");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(pos[1], ec);
    o.target = fs::path(pos[1]);
    vyr::PackageHeader header;
    vyr::ExtractResult r = vyr::extract_package(pos[0], header, o);
    if (!r) {
        std::fprintf(stderr, "vyrc unpack: %s\n", r.error.c_str());
        return 1;
    }
    return 0;
}

int cmd_header(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        print_usage("header");
        return 2;
    }
    auto text = vyr::read_package_header(args[0]);
    if (!text) {
        std::fprintf(stderr, "vyrc header: cannot read %s\n", args[0].c_str());
        return 1;
    }
    static const char* kNames[] = {"id", "parent", "title", "text", "family", "files"};
    // The header is one string with "^^" between its fields. In "a1^^^^Tool" the separators are
    // found at 2 and 4, which gives id "a1", an empty parent and title "Tool". A missing separator
    // ends the loop after the last field, so a short header prints fewer names.
    std::size_t start = 0;
    for (const char* name : kNames) {
        std::size_t sep = text->find("^^", start);
        std::string field = text->substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        std::printf("%s: %s\n", name, field.c_str());
        if (sep == std::string::npos) break;
        start = sep + 2;
    }
    return 0;
}

int cmd_codec(const std::vector<std::string>& args, bool compress) {
    const char* name = compress ? "compress" : "expand";
    if (args.size() != 2) {
        print_usage(name);
        return 2;
    }
    // Both directions share the checks and messages here; a zero result counts as failure.
    int ok = compress ? vyr::compress_file(args[0], args[1]) : vyr::expand_file(args[0], args[1]);
    if (!ok) {
        std::fprintf(stderr, "vyrc %s: failed for %s\n", name, args[0].c_str());
        return 1;
    }
    return 0;
}

// Compiling comes before any folder is created, so a compile error leaves neither a staging folder
// nor a package behind.
int cmd_build(const std::vector<std::string>& args) {
    HeaderArgs h = parse_header_args(args, "build");
    if (!h.ok || h.positional.size() != 1 || h.output.empty()) {
        print_usage("build");
        return 2;
    }
    const fs::path src = h.positional[0];
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        std::fprintf(stderr, "vyrc build: %s is not a folder\n", src.c_str());
        return 1;
    }
    std::vector<std::string> sources;
    std::vector<fs::path> others;
    for (const auto& entry : fs::directory_iterator(src, ec)) {
        // The iterator does not descend, and subfolders are skipped here, so only files directly
        // in the folder are used.
        if (!entry.is_regular_file(ec)) continue;
        if (entry.path().extension() == ".vys") sources.push_back(entry.path().string());
        else others.push_back(entry.path());
    }
    // Directory iteration has no defined order, so sorting makes the compiled result repeatable.
    // When just one of the two is main.vys it goes first, otherwise the paths decide: b.vys,
    // main.vys, a.vys become main.vys, a.vys, b.vys.
    std::sort(sources.begin(), sources.end(), [](const std::string& a, const std::string& b) {
        bool am = fs::path(a).filename() == "main.vys", bm = fs::path(b).filename() == "main.vys";
        if (am != bm) return am;
        return a < b;
    });
    if (sources.empty()) {
        std::fprintf(stderr, "vyrc build: no .vys source in %s\n", src.c_str());
        return 1;
    }
    std::string compiled;
    std::vector<CompileError> errors;
    if (!compile_sources(sources, compiled, errors)) {
        print_compile_errors(errors);
        return 1;
    }
    // The package is built from a staging folder: the sources stay out of it and the
    // builder's temporary files never touch the author's folder.
    fs::path stage = fs::temp_directory_path() / ("vyrc-build-" + h.header.package_id);
    // The same --id gives the same folder name again, so leftovers must go first or they would end
    // up in the package.
    fs::remove_all(stage, ec);
    fs::create_directories(stage, ec);
    // Removes the staging folder on every return below, after build_package has finished with it.
    // The error_code form keeps the destructor from throwing.
    struct Cleanup {
        fs::path p;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(p, e);
        }
    } cleanup{stage};
    for (const auto& f : others) {
        // The name belongs to the code compiled above, so a code file already in the folder is
        // left out.
        if (f.filename() == "identity.wexe") continue;
        // copy_file fails when the target exists. The names all come from one folder and the stage
        // starts empty, so they do not collide.
        if (!fs::copy_file(f, stage / f.filename(), ec)) {
            std::fprintf(stderr, "vyrc build: cannot copy %s\n", f.c_str());
            return 1;
        }
    }
    // Has to be in the stage before build_package is called on that folder.
    if (!write_file((stage / "identity.wexe").string(), vyr::encode_code(compiled))) {
        std::fprintf(stderr, "vyrc build: cannot write the code file\n");
        return 1;
    }
    return report_build(vyr::build_package(stage, h.output, h.header, h.build), h.output);
}

}  // namespace vyrc
