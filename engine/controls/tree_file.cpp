/*
 * Turns tab-indented text into a flat list of depth and text pairs and back, and moves the bytes
 * to and from disk. Loading checks the byte size, then the node count, and parses last, so the
 * caller's list is replaced only when the status is Ok. Saving takes bytes that are already
 * formatted.
 */
#include "controls/tree_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace vyr::gui {

std::vector<TreeLine> parse_tree_text(std::string_view bytes) {
    std::vector<TreeLine> out;
    int prev = -1;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end;
        // Steps over one break: two bytes for CR LF, one otherwise. Without it the same break
        // would be found again and the loop would not end.
        if (at < bytes.size()) at += (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
        if (line.empty()) continue;
        std::size_t tabs = line.find_first_not_of('\t');
        if (tabs == std::string_view::npos) tabs = line.size();
        int depth = static_cast<int>(std::min<std::size_t>(tabs, kMaxTreeDepth - 1));
        // With prev at -1 the first node lands at depth 0. Tabs of 0, 3, 1 give depths 0, 1, 1,
        // each held against the depth stored before it.
        depth = std::min(depth, prev + 1);
        out.push_back({depth, std::string(line.substr(tabs))});
        prev = depth;
    }
    return out;
}

std::string format_tree_text(const std::vector<TreeLine>& lines) {
    std::string out;
    for (const TreeLine& l : lines) {
        out.append(static_cast<std::size_t>(std::max(0, l.depth)), '\t');
        for (char c : l.text) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
        out += "\r\n";
    }
    return out;
}

TreeFileStatus read_tree_file(const std::string& path, std::vector<TreeLine>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return TreeFileStatus::Missing;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return TreeFileStatus::Missing;
    if (static_cast<std::uint64_t>(size) > kMaxTreeFileBytes) return TreeFileStatus::TooLarge;
    in.seekg(0);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), size)) return TreeFileStatus::Missing;
    // Counting first spares building a list of millions only to throw it away.
    std::size_t nodes = 0;
    // Counts as the parser does: the first byte after a break starts a node, so blank lines add
    // nothing and a line of tabs adds one.
    bool in_line = false;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            in_line = false;
        } else if (!in_line) {
            in_line = true;
            if (++nodes > kMaxTreeNodes) return TreeFileStatus::TooLarge;
        }
    }
    lines = parse_tree_text(bytes);
    return TreeFileStatus::Ok;
}

bool write_tree_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace vyr::gui
