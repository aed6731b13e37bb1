/*
 * Loads stored code files into the engine and produces their stored form. Complementing twice
 * restores a byte, so one function both encodes and decodes.
 */
#include "script/code_file.h"

#include <fstream>
#include <iterator>

#include "script/engine.h"

namespace vyr {

void complement_bytes(std::string& bytes) {
    for (char& c : bytes) c = static_cast<char>(~static_cast<unsigned char>(c));
}

bool load_code_file(Engine& e, const std::string& path) {
    // Binary mode keeps the bytes exact; a line feed, 0x0A, is stored as 0xF5.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    complement_bytes(text);
    e.load_code(text);
    return true;
}

std::string encode_code(const std::string& lines_joined_by_lf) {
    std::string out = lines_joined_by_lf;
    complement_bytes(out);
    return out;
}

}  // namespace vyr
