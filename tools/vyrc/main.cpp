// vyrc: the command-line companion of the engine.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"

namespace {

// Every help text of vyrc: one row per command.
struct CommandHelp {
    // Must match the word that main tests and the name a command passes to print_usage, or the
    // lookup finds no row.
    std::string_view name;
    // Also steers the help: a usage containing "--title" makes help append kHeaderOptions.
    std::string_view usage;   // the arguments after "vyrc NAME"
    std::string_view summary; // one line for the overview
    // Has to end in a line feed, since help adds none and may print the shared options directly
    // after it.
    std::string_view details; // what it does and its options, for "vyrc help NAME"
};

// Kept apart from the rows so that build and pack share one text. It has to stay in step with the
// options parse_header_args accepts.
constexpr std::string_view kHeaderOptions =
    "  --id ID            package id (default: a fresh one)\n"
    "  --parent ID        id of the parent package\n"
    "  --title T          title shown for the package\n"
    "  --text T           description text\n"
    "  --family F         family name of the package\n"
    "  --filter LIST      only the files matching LIST\n";

// The order of the rows is the order in the overview. The table only feeds the help texts; a new
// command also needs its own test in main.
constexpr CommandHelp kCommands[] = {
    {"compile", "FILE.vys -o identity.wexe", "compile a source file into a code file",
     "Turns a source file into a code file, one compiled line per source line.\n"
     "A line that does not compile is reported as FILE:LINE: message, the exit\n"
     "code is 1 and nothing is written.\n"
     "  -o FILE            the code file to write\n"},
    {"check", "FILE.vys|DIR...", "find mistakes in scripts without running them",
     "Reads the scripts (a folder: every *.vys in it) and reports as FILE:LINE: message\n"
     "lines that do not compile, unbalanced if/while/for blocks, events without\n"
     "event.end, statement words that are no family word, keyword or function (likely\n"
     "a typo), member words no command of their family has at that place, while.exit and\n"
     "for.exit outside their loop, function.end inside an event, calls of functions\n"
     "defined nowhere, and (as \"note:\") handled events that nothing fires. Exit code\n"
     "1 when there are errors, 0 otherwise.\n"},
    {"run", "FILE.vys|APP.vyr [--event NAME]... [--dump-vars] [--max-ms N]",
     "run a script or package without windows",
     "Compiles the script (or extracts the package into a fresh work folder) and runs\n"
     "it without windows, sound, network or browser: fires _initialize, initialize and\n"
     "load, then each --event, then queued and scheduled events. Script errors go to\n"
     "standard error as \"error: <place>, line <n>: <message> [<statement>]\".\n"
     "  --event NAME       fire this event after load (repeatable)\n"
     "  --dump-vars        print every variable as name=value at the end\n"
     "  --max-ms N         stop after N milliseconds (default 5000)\n"},
    {"build",
     "SRCDIR -o APP.vyr [--id ID] [--parent ID] [--title T] [--text T] [--family F] [--filter "
     "LIST]",
     "compile the folder's *.vys and package it",
     "Compiles every *.vys of the folder (main.vys first, then by name) into one\n"
     "identity.wexe and packages it with the folder's other files. A compile error\n"
     "names the file and line, and no package is written.\n"
     "  -o FILE            the package to write\n"},
    {"pack",
     "DIR -o APP.vyr [--id ID] [--parent ID] [--title T] [--text T] [--family F] [--filter LIST] "
     "[--include-reserved]",
     "package a folder as it is",
     "Packages the files of a folder unchanged.\n"
     "  -o FILE            the package to write\n"
     "  --include-reserved also package the reserved file names\n"},
    {"unpack", "APP.vyr DIR [--filter LIST]", "extract a package into a folder",
     "Extracts a package into DIR; stored names that could leave the folder are refused.\n"
     "  --filter LIST      only the files matching LIST\n"},
    {"header", "APP.vyr", "print the package header fields",
     "Prints the header fields of a package (id, parent, title, text, family, files),\n"
     "one \"name: value\" line each.\n"},
    {"compress", "SRC DST", "compress a file in the engine's format",
     "Writes SRC compressed in the engine's compressed file format to DST.\n"},
    {"expand", "SRC DST", "expand a compressed file",
     "Writes the expanded contents of the compressed file SRC to DST.\n"},
};

// Matches the whole name, case included, and returns null when there is none. The pointer leads
// into the constant table, so it stays valid for the whole run.
const CommandHelp* find_command(std::string_view name) {
    // The reference matters: with a copy, the returned address would be that of a local that is
    // gone after the return.
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake, so that redirected output does not receive it.
void overview(std::FILE* to) {
    std::fputs("usage: vyrc <command> [arguments]\n"
               "       vyrc help <command> | --help | --version\n\ncommands:\n",
               to);
    // The precision limits the print to the view's length, as a string_view need not end in a
    // zero. The width pads names to ten columns so the summaries line up: "run" gets seven blanks,
    // "compress" two.
    for (const auto& c : kCommands)
        std::fprintf(to, "  %-10.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                     static_cast<int>(c.summary.size()), c.summary.data());
    std::fputs("\n\"vyrc help <command>\" tells more about one command.\n", to);
}

void usage_line(const CommandHelp& c, std::FILE* to) {
    std::fprintf(to, "usage: vyrc %.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.usage.size()), c.usage.data());
}

// Expects only the words after "help". An empty list prints the overview and counts as success,
// while a name without a row gives 2.
int help(const std::vector<std::string>& args) {
    if (args.empty()) {
        overview(stdout);
        return 0;
    }
    const CommandHelp* c = find_command(args[0]);
    // find_command may return null, so this test has to stay ahead of the uses of c below.
    if (!c || args.size() > 1) {
        std::fprintf(stderr, "vyrc help: unknown command \"%s\"\n", args[0].c_str());
        overview(stderr);
        return 2;
    }
    usage_line(*c, stdout);
    std::fprintf(stdout, "\n%.*s", static_cast<int>(c->details.size()), c->details.data());
    // True for the build and pack rows. The unpack row has --filter but no --title, so it
    // describes that option in its own details.
    if (c->usage.find("--title") != std::string_view::npos)
        std::fprintf(stdout, "%.*s", static_cast<int>(kHeaderOptions.size()),
                     kHeaderOptions.data());
    return 0;
}

} // namespace

namespace vyrc {

// The commands call this with their own name when their arguments do not fit. A name without a row
// falls back to the overview, so something is printed either way.
void print_usage(std::string_view command) {
    if (const CommandHelp* c = find_command(command))
        usage_line(*c, stderr);
    else
        overview(stderr);
}

} // namespace vyrc

// Hands the words after the command to its function and returns that function's result as the exit
// code of the process.
int main(int argc, char** argv) {
    if (argc < 2) {
        overview(stderr);
        return 2;
    }
    // The check above guarantees argc is at least 2, so this range is valid and may be empty. For
    // "vyrc pack dir -o a.vyr" argc is 5 and args holds the last three words.
    std::vector<std::string> args(argv + 2, argv + argc);
    std::string cmd = argv[1];
    if (cmd == "compile") return vyrc::cmd_compile(args);
    if (cmd == "check") return vyrc::cmd_check(args);
    if (cmd == "run") return vyrc::cmd_run(args);
    if (cmd == "pack") return vyrc::cmd_pack(args);
    if (cmd == "unpack") return vyrc::cmd_unpack(args);
    if (cmd == "header") return vyrc::cmd_header(args);
    if (cmd == "compress") return vyrc::cmd_codec(args, true);
    if (cmd == "expand") return vyrc::cmd_codec(args, false);
    if (cmd == "build") return vyrc::cmd_build(args);
    if (cmd == "help") return help(args);
    // The empty list selects the overview on standard output with exit code 0, unlike a call
    // without a command, which gives 2.
    if (cmd == "-h" || cmd == "--help") return help({});
    if (cmd == "--version") {
        // The macro must expand to a string literal, because the two are joined at compile time.
        std::puts("vyrc " VYR_PROJECT_VERSION);
        return 0;
    }
    std::fprintf(stderr, "vyrc: unknown command \"%s\"\n", cmd.c_str());
    overview(stderr);
    return 2;
}
