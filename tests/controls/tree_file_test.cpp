// The tree's text file: one node per line, depth in leading tabs, bytes kept as they are.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "controls/tree_file.h"

namespace vyr::gui {
namespace {

// "depth:text" per node, joined with "|".
std::string shape(const std::vector<TreeLine>& lines) {
    std::string out;
    for (const TreeLine& l : lines) {
        // The first entry already puts its depth and colon into `out`, so the separator also
        // appears after a node with empty text: depths 0 and 1 with texts "a" and "" give
        // "0:a|1:".
        if (!out.empty()) out += "|";
        out += std::to_string(l.depth) + ":" + l.text;
    }
    return out;
}

// `name` becomes the suffix of the test's name, so it must be unique and hold only letters, digits
// or underscores. The other two are std::string so that they can carry NUL bytes.
struct ParseCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

class TreeFileParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TreeFileParse, GivesNodesWithTheirDepths) { EXPECT_EQ(shape(parse_tree_text(GetParam().bytes)), GetParam().expected); }

// A node's depth is its tab count, capped at one more than the depth given to the node before it:
// ten tabs after depth 0 give 1, and two tabs on the first line give 0. The binary case passes
// explicit lengths, since a plain literal would end at its NUL; the 5 counts "0:" and three bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, TreeFileParse,
    ::testing::Values(
        ParseCase{"FlatLines", "a\nb\nc", "0:a|0:b|0:c"},
        ParseCase{"TabsGiveDepth", "a\n\tb\n\t\tc\n\td\ne\n", "0:a|1:b|2:c|1:d|0:e"},
        ParseCase{"CrLfLfAndLoneCrAllBreakLines", "a\r\n\tb\r\tc\nd", "0:a|1:b|1:c|0:d"},
        ParseCase{"JumpOfTenTabsBecomesAChild", "a\n\t\t\t\t\t\t\t\t\t\tdeep\n\tnext", "0:a|1:deep|1:next"},
        ParseCase{"FirstLineIndentedIsTopLevel", "\t\tx\n\t\ty", "0:x|1:y"},
        ParseCase{"EmptyLinesAreNoNodes", "a\n\n\r\n\tb\n", "0:a|1:b"},
        ParseCase{"LineOfTabsIsAnEmptyNode", "a\n\t\n", "0:a|1:"},
        ParseCase{"BinaryBytesKept", std::string("\x01\x00\xff", 3) + "\n\t\xfe\x80", std::string("0:\x01\x00\xff", 5) + "|1:\xfe\x80"},
        ParseCase{"TabsInsideTextStay", "a\tb\n\tc\td", "0:a\tb|1:c\td"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TreeFileFormat, WritesTabsAndCrLf) {
    EXPECT_EQ(format_tree_text({{0, "a"}, {1, "b"}, {2, "c"}, {0, "d"}}), "a\r\n\tb\r\n\t\tc\r\nd\r\n");
}

TEST(TreeFileFormat, LineBreaksInsideANodeBecomeSpaces) {
    // CR and LF each turn into a space of their own, hence two between "one" and "two". Left as
    // they were, they would parse back as extra nodes.
    const std::string bytes = format_tree_text({{0, "one\r\ntwo"}, {1, "x\ny"}});
    EXPECT_EQ(shape(parse_tree_text(bytes)), "0:one  two|1:x y");
}

TEST(TreeFileFormat, RoundTripKeepsBinaryBytes) {
    // The second text mixes a valid UTF-8 sequence with a lone 0xE9, so a detour through decoded
    // text would change it.
    const std::vector<TreeLine> lines{{0, std::string("\x00\x7f\xff", 3)}, {1, "\xc3\xa9t\xe9"}};
    EXPECT_EQ(shape(parse_tree_text(format_tree_text(lines))), shape(lines));
}

class TreeFileRead : public ::testing::Test {
protected:
    std::string path(const char* name) { return dir_.filePath(name).toStdString(); }
    void write(const std::string& p, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    QTemporaryDir dir_;
};

TEST_F(TreeFileRead, MissingFileIsMissing) {
    // Filled beforehand to show that a missing file leaves the caller's lines as they were.
    std::vector<TreeLine> lines{{0, "kept"}};
    EXPECT_EQ(read_tree_file(path("none.txt"), lines), TreeFileStatus::Missing);
    EXPECT_EQ(shape(lines), "0:kept");
}

TEST_F(TreeFileRead, HundredThousandLinesLoad) {
    std::string bytes;
    // Lines whose index divides by 3 get no tab: 99,999 is at depth 0, while 99,998 leaves 2 and
    // is at depth 1.
    for (int i = 0; i < 100'000; ++i) bytes += (i % 3 ? "\t" : "") + std::string("node ") + std::to_string(i) + "\r\n";
    write(path("big.txt"), bytes);
    std::vector<TreeLine> lines;
    ASSERT_EQ(read_tree_file(path("big.txt"), lines), TreeFileStatus::Ok);
    ASSERT_EQ(lines.size(), 100'000u);
    EXPECT_EQ(lines[99'999].text, "node 99999");
    EXPECT_EQ(lines[99'999].depth, 0);
    EXPECT_EQ(lines[99'998].depth, 1);
}

TEST_F(TreeFileRead, FiftyMegabytesAreRefused) {
    // 99 letters and the line feed make 100 bytes, so 500,000 lines come to 50,000,000 bytes.
    std::string line(99, 'x');
    line += "\n";
    std::ofstream out(path("huge.txt"), std::ios::binary);
    for (int i = 0; i < 500'000; ++i) out << line;
    // Closed by hand because `out` lives to the end of the test, and buffered bytes must reach the
    // file before the read.
    out.close();
    std::vector<TreeLine> lines;
    EXPECT_EQ(read_tree_file(path("huge.txt"), lines), TreeFileStatus::TooLarge);
    EXPECT_TRUE(lines.empty());
}

TEST_F(TreeFileRead, TooManyShortLinesAreRefused) {
    std::string bytes;
    // `<=` writes one line more than kMaxTreeNodes.
    for (std::size_t i = 0; i <= kMaxTreeNodes; ++i) bytes += "a\n";
    write(path("many.txt"), bytes);
    std::vector<TreeLine> lines;
    EXPECT_EQ(read_tree_file(path("many.txt"), lines), TreeFileStatus::TooLarge);
}

}  // namespace
}  // namespace vyr::gui
