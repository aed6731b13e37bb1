/*
 * Reads and writes whole files and compiles a list of sources in the given order. Failures are
 * collected instead of ending the loop, so one call reports on every file.
 */
#include "source.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "script/compiler.h"

namespace vyrc {

void print_compile_errors(const std::vector<CompileError>& errors) {
    for (const auto& e : errors)
        std::fprintf(stderr, "%s:%d: %s\n", e.file.c_str(), e.line, e.message.c_str());
}

bool read_file(const std::string& path, std::string& out) {
    // Binary mode keeps the bytes as stored, without line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushing before the test lets an error in the buffered data show in the result.
    return static_cast<bool>(out.flush());
}

bool compile_sources(const std::vector<std::string>& files, std::string& compiled,
                     std::vector<CompileError>& errors) {
    for (const std::string& file : files) {
        std::string text;
        if (!read_file(file, text)) {
            errors.push_back({file, 0, "cannot read the file"});
            continue;
        }
        for (const auto& failure : vyr::compile_source_text(text, compiled))
            errors.push_back({file, failure.line, std::string(vyr::compile_result_message(failure.code))});
    }
    // Judges the whole list, so callers should pass it in empty.
    return errors.empty();
}

}  // namespace vyrc
