/*
 * Runs a script or package without windows and prints its errors, messages and, on request, its
 * variables. Device families are installed before any code is loaded; then a package is opened
 * into a work folder, while other input is compiled from source. Both paths meet again at the load
 * warnings and the headless run. The current folder is shared by the whole process, so a package
 * run switches it and later restores it.
 */
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <string>

#include "files/work_folder.h"

#include "commands.h"
#include "devices/device_families.h"
#include "script/engine.h"
#include "script/headless.h"
#include "source.h"

namespace vyrc {

namespace {

// Error records go to standard error, one readable line each.
class CliHost : public vyr::HostServices {
public:
    // The place is copied into a string so that it ends in a zero for %s; message and statement
    // are printed by length instead and need no terminator.
    void on_error(const vyr::ErrorRecord& r) override {
        std::string place = r.place.empty() ? std::string("(no event)") : std::string(r.place);
        std::fprintf(stderr, "error: %s, line %d: %.*s [%.*s]\n", place.c_str(), r.line,
                     static_cast<int>(r.message.size()), r.message.data(),
                     static_cast<int>(r.statement.size()), r.statement.data());
    }
    void show_message(std::string_view text) override {
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

}  // namespace

int cmd_run(const std::vector<std::string>& args) {
    std::string input;
    vyr::HeadlessOptions opt;
    bool dump = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--event" && i + 1 < args.size()) opt.events.push_back(args[++i]);
        else if (a == "--dump-vars") dump = true;
        else if (a == "--max-ms" && i + 1 < args.size()) opt.max_ms = std::strtoull(args[++i].c_str(), nullptr, 10);
        else if (input.empty() && !a.starts_with("--")) input = a;
        else {
            std::fprintf(stderr, "vyrc run: unexpected argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    if (input.empty()) {
        print_usage("run");
        return 2;
    }
    // Declared before the engine, which receives its address, so that it is destroyed after it.
    CliHost host;
    vyr::Engine engine(&host);
    vyr::install_device_families(engine);
    std::filesystem::path work_folder, started_in = std::filesystem::current_path();
    // Only this copy is lowered, for the suffix test: "App.VYR" is taken as a package while the
    // path keeps its spelling. The cast to unsigned char is needed because tolower is undefined
    // for negative values other than EOF.
    std::string lower = input;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.ends_with(".vyr")) {
        // As start-up does: a fresh work folder that is the current folder while it runs.
        vyr::PackageRun run = vyr::open_package(engine, std::filesystem::absolute(input),
                                                std::filesystem::temp_directory_path());
        if (!run.ok) {
            std::fprintf(stderr, "vyrc run: %s: %s\n", input.c_str(), run.error.c_str());
            // This return skips the cleanup at the end, so the folder is deleted here.
            vyr::delete_work_folder(run.work_folder);
            return 1;
        }
        work_folder = run.work_folder;
        std::filesystem::current_path(work_folder);
    } else {
        std::string compiled;
        std::vector<CompileError> errors;
        if (!compile_sources({input}, compiled, errors)) {
            print_compile_errors(errors);
            return 1;
        }
        engine.load_code(compiled);
    }
    for (const auto& w : engine.load_warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    // A false result only prints a notice; the dump and the cleanup still follow, and the exit
    // code stays 0.
    if (!vyr::run_headless(engine, opt))
        std::fprintf(stderr, "vyrc run: stopped after %llu ms\n",
                     static_cast<unsigned long long>(opt.max_ms));
    if (dump) {
        for (int i = 0; i < engine.vars.count(); ++i) {
            std::string line = engine.vars.at(i).name;
            line += '=';
            line += engine.vars.whole_text(i);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
    }
    // Empty for a plain source file. The starting folder is restored first because some systems
    // refuse to delete a folder that is in use as the current one.
    if (!work_folder.empty()) {
        std::error_code ec;
        std::filesystem::current_path(started_in, ec);
        if (!vyr::delete_work_folder(work_folder))
            std::fprintf(stderr, "vyrc run: the work folder %s could not be deleted\n",
                         work_folder.c_str());
    }
    return 0;
}

}  // namespace vyrc
