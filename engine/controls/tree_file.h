#pragma once
// The tree's text file: one node per line, its depth given by leading tab characters.
// Node texts are kept as the file's bytes; nothing here knows about widgets.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::gui {

struct TreeLine {
    int depth = 0;
    std::string text;
};

// Bounds that keep a hostile or mistaken file from eating the machine's memory: a file over
// either bound is refused as a whole rather than loaded in part (a part saved back would
// lose the rest without a word).
inline constexpr std::size_t kMaxTreeFileBytes = 16u * 1024 * 1024;
inline constexpr std::size_t kMaxTreeNodes = 200'000;
// Deeper nodes hang at this depth: every level costs the view width and work on each row.
inline constexpr int kMaxTreeDepth = 10'000;

enum class TreeFileStatus { Ok, Missing, TooLarge };

// Splits the bytes into nodes. Lines end with CR LF, LF or a lone CR; a line with nothing
// on it (not even a tab) is no node. A line deeper than one below the line before it is
// taken as that line's child, so a jump of several tabs never loses a node.
std::vector<TreeLine> parse_tree_text(std::string_view bytes);
// The lines back as bytes, CR LF after each. Line breaks inside a node text become spaces,
// or the node would come back as several.
std::string format_tree_text(const std::vector<TreeLine>& lines);

TreeFileStatus read_tree_file(const std::string& path, std::vector<TreeLine>& lines);
bool write_tree_file(const std::string& path, const std::string& bytes);

}  // namespace vyr::gui
