#pragma once
// The stored code file: compiled lines, one per text line, every byte complemented.
#include <string>
#include <string_view>

namespace vyr {

class Engine;

void complement_bytes(std::string& bytes);
// Reads, decodes and loads a code file; false when it cannot be read.
bool load_code_file(Engine& e, const std::string& path);
// The stored form of a list of compiled lines.
std::string encode_code(const std::string& lines_joined_by_lf);

}  // namespace vyr
