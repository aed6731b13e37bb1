// OrrelObjects: runs one script package.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/startup.h"

namespace {

// The engine's whole help text.
constexpr const char* kHelp =
    "usage: OrrelObjects APP.vyr [/norestart] [args...]\n"
    "       OrrelObjects -- APP.vyr [/norestart] [args...]\n"
    "       OrrelObjects --help | --version\n"
    "\n"
    "Runs a script package: extracts it into a private work folder, loads its code and\n"
    "runs its events until the script ends.\n"
    "\n"
    "  /norestart   do not restart the engine when the package header is damaged\n"
    "  args...      handed to the script\n"
    "  --           the next argument is the package, even if it looks like an option\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "A path that exists is always run, so \"./--help\" runs a package named \"--help\".\n"
    "Environment: VYR_TRACE=FILE writes one line per fired event and per script error.\n";

constexpr const char* kVersion = "OrrelObjects " VYR_PROJECT_VERSION " (engine 304)\n";

// An option word, unless a file of that name exists: then it is the package.
bool is_option(const char* arg, const char* option) {
    std::error_code ec;
    return std::string(arg) == option && !std::filesystem::exists(arg, ec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (is_option(argv[1], "--help") || is_option(argv[1], "-h")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (is_option(argv[1], "--version")) {
            std::fputs(kVersion, stdout);
            return 0;
        }
    }
    // The engine places its own windows all the time, which only X11 allows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::vector<std::string> args(argv, argv + argc);
    if (args.size() > 1 && args[1] == "--") args.erase(args.begin() + 1);
    vyr::gui::run_engine(app, args);
    return 0;
}
