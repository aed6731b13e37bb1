// vyrc: the command-line companion of the engine.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"

namespace {

void usage() {
    std::fputs(
        "usage: vyrc <command> [arguments]\n"
        "  compile FILE.vys -o identity.wexe   compile a source file into a code file\n"
        "  run FILE.vys [--event NAME]... [--dump-vars] [--max-ms N]\n"
        "                                      run a script without windows\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    std::string cmd = argv[1];
    if (cmd == "compile") return vyrc::cmd_compile(args);
    if (cmd == "run") return vyrc::cmd_run(args);
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
        usage();
        return 0;
    }
    std::fprintf(stderr, "vyrc: unknown command \"%s\"\n", cmd.c_str());
    usage();
    return 2;
}
