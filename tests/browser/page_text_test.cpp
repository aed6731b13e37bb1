// Texts that cross between page and script: the selection text scripts get (blank lines
// gone, lines ended by one line feed) and the command text of a "vyr:" link.
#include <gtest/gtest.h>

#include "browser/browser_table.h"

namespace {

// The page text goes in and the script text is what must come out; the name becomes the suffix of
// the generated test's name.
struct Row {
    const char* name;
    std::string page;
    std::string script;
};

class SelectionText : public ::testing::TestWithParam<Row> {};

TEST_P(SelectionText, Cleaned) { EXPECT_EQ(vyr::browser::clean_selection_text(GetParam().page), GetParam().script); }

// Carriage returns vanish first and runs of line feeds then shrink to one: "one\r\n\r\ntwo"
// becomes "one\n\ntwo", then "one\ntwo". A run at the start also keeps one feed, and a lone
// carriage return joins its neighbours instead of ending a line.
INSTANTIATE_TEST_SUITE_P(
    Rows, SelectionText,
    ::testing::Values(Row{"TwoParagraphsWithBlankLine", "one\n\ntwo", "one\ntwo"},
                      Row{"WindowsLineEnds", "one\r\n\r\ntwo\r\nthree", "one\ntwo\nthree"},
                      Row{"ManyBlankLines", "a\n\n\n\n\nb", "a\nb"},
                      Row{"SingleLineUnchanged", "just text", "just text"},
                      Row{"LeadingBlankLinesKeepOne", "\n\n\nx", "\nx"},
                      Row{"EmptyStaysEmpty", "", ""},
                      Row{"LoneCarriageReturnsRemoved", "a\rb", "ab"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

struct LinkRow {
    const char* name;
    std::string encoded;  // as WebEngine hands the address, after "vyr:"
    std::string command;
};

class LinkText : public ::testing::TestWithParam<LinkRow> {};

TEST_P(LinkText, Decoded) { EXPECT_EQ(vyr::browser::link_command_text(GetParam().encoded), GetParam().command); }

// Blanks, quotes, carets and UTF-8 bytes are decoded, but %25, %26, %3D and %23 stay escaped, so a
// decoded value can't bring in a new delimiter or escape. An incomplete "%2" passes through
// unchanged. In LettersBeyondAscii the literal is split before "e" because a hex escape would
// otherwise take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkText,
    ::testing::Values(LinkRow{"Blanks", "greet=Hello%20World", "greet=Hello World"},
                      LinkRow{"Quotes", "say=%22hi%22", "say=\"hi\""},
                      LinkRow{"CaretsAsWritten", "f=a%5E%5Eb", "f=a^^b"},
                      LinkRow{"LettersBeyondAscii", "f=Gr%C3%BC%C3%9Fe", "f=Gr\xC3\xBC\xC3\x9F" "e"},
                      LinkRow{"PercentSignStaysEscaped", "f=50%25", "f=50%25"},
                      LinkRow{"DelimitersStayEscaped", "f=a%26b%3Dc%23d", "f=a%26b%3Dc%23d"},
                      LinkRow{"BrokenEscapeKept", "f=%2", "f=%2"},
                      LinkRow{"LowerCaseHex", "f=%5e", "f=^"}),
    [](const auto& row_info) { return std::string(row_info.param.name); });

}  // namespace
