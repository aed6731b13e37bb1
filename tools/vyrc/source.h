#pragma once
#include <string>
#include <vector>

namespace vyrc {

struct CompileError {
    std::string file;
    int line;
    std::string message;
};

// Compiles script source files into compiled lines joined by line feeds. Returns false
// (with every failing line in `errors`) when any line fails.
bool compile_sources(const std::vector<std::string>& files, std::string& compiled,
                     std::vector<CompileError>& errors);

// One "FILE:LINE: message" line per error on standard error.
void print_compile_errors(const std::vector<CompileError>& errors);

bool read_file(const std::string& path, std::string& out);
bool write_file(const std::string& path, const std::string& data);

}  // namespace vyrc
