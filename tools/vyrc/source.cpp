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
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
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
        std::size_t pos = 0;
        int number = 0;
        while (pos <= text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            ++number;
            pos = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Indentation with tabs is common in source files; the compiled form would
            // otherwise keep a tab in front of the first name word.
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            std::string out;
            int r = vyr::compile_source_line(line, out);
            if (r != vyr::kCompiled) {
                errors.push_back({file, number, std::string(vyr::compile_result_message(r))});
                continue;
            }
            if (out.empty()) continue;
            compiled += out;
            compiled += '\n';
            if (end == text.size()) break;
        }
    }
    return errors.empty();
}

}  // namespace vyrc
