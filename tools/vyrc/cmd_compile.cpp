/*
 * Compiles one script source and stores the encoded result. Compiling happens wholly in memory and
 * the output is opened only once every line has compiled, so a failed compile leaves an existing
 * output file as it was. Wrong arguments give 2, other failures 1.
 */
#include <cstdio>

#include "commands.h"
#include "script/code_file.h"
#include "source.h"

namespace vyrc {

int cmd_compile(const std::vector<std::string>& args) {
    std::string input, output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) output = args[++i];
        else if (input.empty()) input = args[i];
        else {
            std::fprintf(stderr, "vyrc compile: unexpected argument \"%s\"\n", args[i].c_str());
            return 2;
        }
    }
    if (input.empty() || output.empty()) {
        print_usage("compile");
        return 2;
    }
    std::string compiled;
    std::vector<CompileError> errors;
    if (!compile_sources({input}, compiled, errors)) {
        print_compile_errors(errors);
        return 1;
    }
    if (!write_file(output, vyr::encode_code(compiled))) {
        std::fprintf(stderr, "vyrc compile: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vyrc
