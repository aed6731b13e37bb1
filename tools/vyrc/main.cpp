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
        "  run FILE.vys|APP.vyr [--event NAME]... [--dump-vars] [--max-ms N]\n"
        "                                      run a script or package without windows\n"
        "  build SRCDIR -o APP.vyr [header options]\n"
        "                                      compile the folder's *.vys and package it\n"
        "  pack DIR -o APP.vyr [--id ID] [--parent ID] [--title T] [--text T] [--family F]\n"
        "                      [--filter LIST] [--include-reserved]\n"
        "  unpack APP.vyr DIR [--filter LIST]\n"
        "  header APP.vyr                      print the package header fields\n"
        "  compress SRC DST | expand SRC DST   the engine's compressed file format\n",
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
    if (cmd == "pack") return vyrc::cmd_pack(args);
    if (cmd == "unpack") return vyrc::cmd_unpack(args);
    if (cmd == "header") return vyrc::cmd_header(args);
    if (cmd == "compress") return vyrc::cmd_codec(args, true);
    if (cmd == "expand") return vyrc::cmd_codec(args, false);
    if (cmd == "build") return vyrc::cmd_build(args);
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
        usage();
        return 0;
    }
    std::fprintf(stderr, "vyrc: unknown command \"%s\"\n", cmd.c_str());
    usage();
    return 2;
}
