// The "str" family through the dispatcher, plus its search and folding helpers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "script/engine.h"
#include "values/text_fold.h"
#include "values/text_search.h"
#include "values/wrap_text.h"

using namespace vyr;

namespace {

// No result at all, which a script can tell from an empty text: sub at the very end of a text
// gives the empty text, and one past it gives this.
const ResultText kNone = std::nullopt;

// One statement "str:<member>(args...)" as the dispatcher would run it.
ResultText str(Engine& e, const std::string& member, const std::vector<std::string>& args) {
    // Clears every slot, so that a test with several calls on one engine passes only the arguments
    // it lists. The ones left out are empty and take the member's default.
    for (auto& h : e.header) h.clear();
    for (auto& a : e.args) a.clear();
    e.header[0] = "str";
    e.header[1] = member;
    std::size_t k = 0;
    for (const auto& a : args) e.args[k++] = a;
    return e.dispatch_statement();
}

// want is a ResultText here, so a row can expect either a text or no result.
struct Row {
    const char* name;
    std::string member;
    std::vector<std::string> args;
    ResultText want;
};

class StrCommands : public ::testing::TestWithParam<Row> {};

TEST_P(StrCommands, Result) {
    const Row& r = GetParam();
    Engine e;
    EXPECT_EQ(str(e, r.member, r.args), r.want) << r.name;
}

// Similar members treat limits differently. sub reads a negative start as 0, but pos then finds
// nothing. right drops the first bytes: a count equal to the length leaves nothing, while a larger
// one returns the whole text. In sub, 2147483647+0 is rounded by the arithmetic to a number
// outside the int32 range and ends up as start 0. pos folds ASCII letters only, while replace also
// folds Latin-1 letters, in either encoding. For replace, only 0 as the fifth argument limits it
// to the first match. It never searches its own output again, so ab becomes aab.
INSTANTIATE_TEST_SUITE_P(
    Str, StrCommands,
    ::testing::Values(
        // sub: negative start and length read as 0; none only past the end
        Row{"sub_middle", "sub", {"hello", "1", "3"}, "ell"},
        Row{"sub_length_defaults_to_1", "sub", {"hello", "1"}, "e"},
        Row{"sub_start_defaults_to_0", "sub", {"hello"}, "h"},
        Row{"sub_start_at_length_is_empty", "sub", {"hello", "5", "2"}, ""},
        Row{"sub_start_past_end_is_none", "sub", {"hello", "6"}, kNone},
        Row{"sub_negative_start_is_0", "sub", {"hello", "-3", "2"}, "he"},
        Row{"sub_negative_length_is_0", "sub", {"hello", "1", "-2"}, ""},
        Row{"sub_huge_length", "sub", {"hello", "2", "2000000000"}, "llo"},
        Row{"sub_huge_start", "sub", {"hello", "2000000000"}, kNone},
        // a number alone is read exactly, also above 2^24; arithmetic rounds it
        Row{"sub_length_int_max", "sub", {"hello", "2", "2147483647"}, "llo"},
        Row{"sub_start_int_max", "sub", {"hello", "2147483647"}, kNone},
        Row{"sub_start_rounded_by_arithmetic", "sub", {"hello", "2147483647+0"}, "h"},
        Row{"sub_empty_text", "sub", {"", "0"}, ""},
        Row{"sub_expression_args", "sub", {"abcdef", "1+1", "2*2"}, "cdef"},
        Row{"sub_high_bytes", "sub", {"a\xE9\xFF" "b", "1", "2"}, "\xE9\xFF"},
        // len counts bytes
        Row{"len_bytes", "len", {"a\xC3\xA9" "b"}, "4"}, Row{"len_empty", "len", {""}, "0"},
        // char: low 8 bits, 0 gives the empty text
        Row{"char_65", "char", {"65"}, "A"}, Row{"char_0", "char", {"0"}, ""},
        Row{"char_low_bits", "char", {"321"}, "A"}, Row{"char_256_is_empty", "char", {"256"}, ""},
        Row{"char_negative", "char", {"-1"}, "\xFF"}, Row{"char_empty_arg", "char", {""}, ""},
        Row{"char_not_a_number", "char", {"x"}, ""},
        // right: the text without its first count bytes
        Row{"right_2_of_5", "right", {"abcde", "2"}, "cde"},
        Row{"right_over_length_is_whole", "right", {"abcde", "9"}, "abcde"},
        Row{"right_at_length_is_empty", "right", {"abcde", "5"}, ""},
        Row{"right_negative_is_whole", "right", {"abcde", "-4"}, "abcde"},
        Row{"right_default_is_whole", "right", {"abcde"}, "abcde"},
        // left: count limited to 0..length
        Row{"left_2", "left", {"abcde", "2"}, "ab"}, Row{"left_default_0", "left", {"abcde"}, ""},
        Row{"left_over_length", "left", {"abcde", "99"}, "abcde"},
        Row{"left_negative", "left", {"abcde", "-1"}, ""},
        // ASCII case only
        Row{"lower_ascii_only", "lower", {"AbC \xC9\xE9 Z"}, "abc \xC9\xE9 z"},
        Row{"upper_ascii_only", "upper", {"aBc \xC9\xE9 z"}, "ABC \xC9\xE9 Z"},
        Row{"upper_utf8_untouched", "upper", {"\xC3\xA9t\xC3\xA9"}, "\xC3\xA9T\xC3\xA9"},
        // trim: bytes up to 32 go, bytes from 128 stay
        Row{"trim_controls", "trim", {" \t\r\n\x01x y\x1F \x7F"}, "x y\x1F \x7F"},
        Row{"trim_keeps_high_bytes", "trim", {"\xA0x\xA0"}, "\xA0x\xA0"},
        Row{"trim_all_blank", "trim", {" \t "}, ""}, Row{"trim_empty", "trim", {""}, ""},
        // pos
        Row{"pos_found", "pos", {"hello world", "o"}, "4"},
        Row{"pos_from_start", "pos", {"hello world", "o", "0", "5"}, "7"},
        Row{"pos_folds_by_default", "pos", {"Hello World", "WORLD"}, "6"},
        Row{"pos_case_flag_exact", "pos", {"Hello World", "WORLD", "1"}, kNone},
        Row{"pos_case_flag_exact_found", "pos", {"Hello World", "World", "1"}, "6"},
        Row{"pos_case_flag_first_char", "pos", {"Hello World", "WORLD", "10"}, kNone},
        Row{"pos_empty_pattern", "pos", {"abc", ""}, kNone},
        Row{"pos_negative_start", "pos", {"abc", "a", "0", "-1"}, kNone},
        Row{"pos_start_beyond", "pos", {"abc", "c", "0", "4"}, kNone},
        Row{"pos_start_at_length", "pos", {"abc", "c", "0", "3"}, kNone},
        Row{"pos_not_found", "pos", {"abc", "d"}, kNone},
        Row{"pos_overlapping_prefix", "pos", {"aaab", "aab"}, "1"},
        Row{"pos_pattern_longer", "pos", {"ab", "abc"}, kNone},
        Row{"pos_no_fold_above_127", "pos", {"\xC9", "\xE9"}, kNone},
        Row{"pos_high_bytes_exact", "pos", {"x\xE9\xFFy", "\xFFy"}, "2"},
        // replace
        Row{"replace_all_by_default", "replace", {"a-b-c", "-", "+"}, "a+b+c"},
        Row{"replace_first_only", "replace", {"a-b-c", "-", "+", "", "0"}, "a+b-c"},
        Row{"replace_all_flag_1", "replace", {"a-b-c", "-", "+", "", "1"}, "a+b+c"},
        Row{"replace_all_flag_other", "replace", {"a-b-c", "-", "+", "", "x"}, "a+b+c"},
        Row{"replace_no_overlap", "replace", {"aaaa", "aa", "b"}, "bb"},
        Row{"replace_odd_overlap", "replace", {"aaa", "aa", "b"}, "ba"},
        Row{"replace_empty_search", "replace", {"abc", "", "x"}, "abc"},
        Row{"replace_empty_text", "replace", {"", "a", "x"}, ""},
        Row{"replace_delete", "replace", {"a b c", " ", ""}, "abc"},
        Row{"replace_ignores_case", "replace", {"Cat cAT", "cat", "dog"}, "dog dog"},
        Row{"replace_exact_case", "replace", {"Cat cat", "cat", "dog", "1"}, "Cat dog"},
        Row{"replace_grows", "replace", {"abc", "b", "xyz"}, "axyzc"},
        Row{"replace_does_not_rescan", "replace", {"ab", "a", "aa"}, "aab"},
        // UTF-8 texts: Latin-1 letters fold as two-byte sequences
        Row{"replace_utf8_accent_fold", "replace", {"\xC3\x89t\xC3\xA9", "\xC3\xA9", "e"}, "ete"},
        Row{"replace_utf8_exact", "replace", {"\xC3\x89t\xC3\xA9", "\xC3\xA9", "e", "1"}, "\xC3\x89te"},
        Row{"replace_utf8_times_sign_apart", "replace", {"\xC3\x97\xC3\xB7", "\xC3\xB7", "/"}, "\xC3\x97/"},
        // single-byte texts: Latin-1 letters fold
        Row{"replace_latin1_fold", "replace", {"\xC9t\xE9", "\xE9", "e"}, "ete"},
        Row{"replace_latin1_times_apart", "replace", {"\xD7\xF7", "\xF7", "/"}, "\xD7/"},
        Row{"replace_mixed_encodings_differ", "replace", {"\xC3\xA9", "\xE9", "e"}, "\xC3\xA9"},
        // line breaks
        Row{"adjust_lf", "adjustlinebreaks", {"a\nb"}, "a\r\nb"},
        Row{"adjust_crlf_stays", "adjustlinebreaks", {"a\r\nb"}, "a\r\nb"},
        Row{"adjust_cr", "adjustlinebreaks", {"a\rb"}, "a\r\nb"},
        Row{"adjust_lfcr_two_breaks", "adjustlinebreaks", {"a\n\rb"}, "a\r\n\r\nb"},
        Row{"adjust_cr_crlf", "adjustlinebreaks", {"\r\r\n"}, "\r\n\r\n"},
        Row{"adjust_trailing_cr", "adjustlinebreaks", {"x\r"}, "x\r\n"},
        Row{"adjust_empty", "adjustlinebreaks", {""}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- str:posex: structure cases ----

struct PosexRow {
    // As in the other tables, this turns into the test's name and must be unique among the rows.
    const char* name;
    std::string text, pattern;
    std::string case_flag, start;
    std::string skips;  // six flags: " ' ( { [ <, "1" on
    ResultText want;
};

class StrPosex : public ::testing::TestWithParam<PosexRow> {};

TEST_P(StrPosex, Result) {
    const PosexRow& r = GetParam();
    Engine e;
    // Asserted before f is used, since f indexes skips at 0 to 5.
    ASSERT_EQ(r.skips.size(), 6u);
    // Turns one flag character into the one-character text that posex takes as an argument.
    auto f = [&](std::size_t k) { return std::string(1, r.skips[k]); };
    // The six skip flags come after the start, in the order given for skips.
    ResultText got = str(e, "posex",
                         {r.text, r.pattern, r.case_flag, r.start, f(0), f(1), f(2), f(3), f(4), f(5)});
    EXPECT_EQ(got, r.want) << r.name;
}

// A structure that breaks is reported as its negated position, so ab)x gives -2. Position 1 would
// be -1 and comes out as no result, and position 0 reads 0, the same as a match there. For an
// unclosed parenthesis the position is that of the last one met: ((x) gives -3. The pattern is
// tried before a bracket is entered, so (b is found in a(b), but closing brackets are consumed and
// cannot match. A start inside a structure counts as outside: in (x)x, start 1 finds the x at 1.
INSTANTIATE_TEST_SUITE_P(
    Str, StrPosex,
    ::testing::Values(
        PosexRow{"plain_found", "abcx", "x", "", "", "000000", "3"},
        PosexRow{"plain_none", "abc", "x", "", "", "000000", kNone},
        PosexRow{"folded_by_default", "ABC", "b", "", "", "000000", "1"},
        PosexRow{"case_flag_exact", "ABC", "b", "1", "", "000000", kNone},
        PosexRow{"start", "xax", "x", "", "1", "000000", "2"},
        PosexRow{"start_at_length", "xax", "x", "", "3", "000000", kNone},
        PosexRow{"start_beyond", "xax", "x", "", "4", "000000", kNone},
        PosexRow{"start_negative", "xax", "x", "", "-1", "000000", kNone},
        PosexRow{"overlapping_prefix", "aaab", "aab", "", "", "000000", "1"},
        PosexRow{"empty_pattern", "abc", "", "", "", "000000", kNone},
        PosexRow{"empty_pattern_reports_break", "ab)c", "", "", "", "001000", "-2"},
        // parentheses
        PosexRow{"paren_hides", "(x)", "x", "", "", "001000", kNone},
        PosexRow{"paren_after", "(a)x", "x", "", "", "001000", "3"},
        PosexRow{"paren_off", "(x)", "x", "", "", "000000", "1"},
        PosexRow{"paren_close_breaks", "ab)x", "x", "", "", "001000", "-2"},
        PosexRow{"paren_close_at_1_is_none", "a)x", "x", "", "", "001000", kNone},
        PosexRow{"paren_close_at_0_reads_0", ")x", "x", "", "", "001000", "0"},
        PosexRow{"paren_unclosed_at_0", "(x", "x", "", "", "001000", "0"},
        PosexRow{"paren_unclosed_at_2", "ab(x", "x", "", "", "001000", "-2"},
        PosexRow{"paren_nested", "(()x)x", "x", "", "", "001000", "5"},
        PosexRow{"paren_nested_unclosed", "((x)", "x", "", "", "001000", "-3"},
        PosexRow{"paren_deep", "((x))x", "x", "", "", "001000", "5"},
        PosexRow{"match_before_structure", "x(x)", "x", "", "", "001000", "0"},
        PosexRow{"pattern_opens_bracket", "a(b)", "(b", "", "", "001000", "1"},
        PosexRow{"occurrence_inside_then_after", "(xy)xy", "xy", "", "", "001000", "4"},
        PosexRow{"start_inside_structure", "(x)x", "x", "", "1", "001000", "1"},
        PosexRow{"start_on_closing", "(x)x", "x", "", "2", "001000", "-2"},
        PosexRow{"closing_paren_not_matched", "(a)", ")", "", "", "001000", kNone},
        // quotes
        PosexRow{"dquote_hides", "\"x\"x", "x", "", "", "100000", "3"},
        PosexRow{"dquote_unclosed_at_0", "\"x", "x", "", "", "100000", "0"},
        PosexRow{"dquote_unclosed_at_1", "a\"x", "x", "", "", "100000", kNone},
        PosexRow{"dquote_unclosed_at_2", "ab\"x", "x", "", "", "100000", "-2"},
        PosexRow{"squote_hides", "'x'x", "x", "", "", "010000", "3"},
        PosexRow{"pattern_begins_with_quote", "a\"b\"", "\"b", "", "", "100000", "1"},
        PosexRow{"apostrophe_in_dquotes_breaks", "ab\"it's\"x", "x", "", "", "110000", "-2"},
        PosexRow{"apostrophe_in_dquotes_only_dq", "ab\"it's\"x", "x", "", "", "100000", "8"},
        PosexRow{"dquote_in_squotes_breaks", "ab'a\"b'x", "x", "", "", "110000", "-2"},
        PosexRow{"paren_in_quotes_breaks", "ab\"(\"x", "x", "", "", "101000", "-2"},
        PosexRow{"closing_paren_in_quotes_hidden", "(\")\")x", "x", "", "", "101000", "5"},
        PosexRow{"quote_hides_paren_in_search", "ab(\")\"x", "x", "", "", "101000", "-2"},
        // the other brackets
        PosexRow{"curly_hides", "{x}x", "x", "", "", "000100", "3"},
        PosexRow{"curly_close_breaks", "ab}x", "x", "", "", "000100", "-2"},
        PosexRow{"square_hides", "[x]x", "x", "", "", "000010", "3"},
        PosexRow{"square_close_breaks", "ab]x", "x", "", "", "000010", "-2"},
        PosexRow{"angle_hides", "<x>x", "x", "", "", "000001", "3"},
        PosexRow{"angle_nested_breaks_at_inner", "ab<<x>>x", "x", "", "", "000001", "-3"},
        PosexRow{"angle_close_breaks", "ab>x", "x", "", "", "000001", "-2"},
        PosexRow{"mixed_brackets", "([x]){x}<x>x", "x", "", "", "001111", "11"},
        PosexRow{"curly_inside_paren_breaks", "ab({)x", "x", "", "", "001100", "-2"},
        PosexRow{"paren_inside_curly_ignored", "{(}x", "x", "", "", "000100", "3"},
        PosexRow{"off_kinds_are_plain", "ab]x", "x", "", "", "001000", "3"},
        // flags are read on their first character
        PosexRow{"high_bytes", "\xE9(\xE9)\xE9", "\xE9", "", "1", "001000", "4"}),
    [](const auto& p) { return std::string(p.param.name); });

// The seventh argument is the parenthesis flag. With 10 it is on and hides the x, so there is no
// result; 01 and yes leave it off and the x is found at 1.
TEST(StrPosexFlags, FlagOnlyWhenBeginningWith1) {
    Engine e;
    EXPECT_EQ(str(e, "posex", {"(x)", "x", "", "", "", "", "10", "", "", ""}), kNone);
    EXPECT_EQ(str(e, "posex", {"(x)", "x", "", "", "", "", "01", "", "", ""}), "1");
    EXPECT_EQ(str(e, "posex", {"(x)", "x", "", "", "", "", "yes", "", "", ""}), "1");
}

// Deeply nested and long structures are searched without recursion per bracket.
TEST(StrPosexLarge, DeepParenthesesAndLongQuotes) {
    // Large enough that one stack frame for each bracket would be likely to exhaust the stack.
    const std::size_t n = 200000;
    // The 2n parentheses take the positions 0 to 2n - 1, so the x is at 2n = 400000.
    std::string deep = std::string(n, '(') + std::string(n, ')') + "x";
    EXPECT_EQ(structured_search(deep, "x", true, 0, kSkipParentheses),
              static_cast<std::int64_t>(2 * n));
    // The last opening parenthesis is at 2 + n - 1 = n + 1, and that is the break reported, as
    // -200001.
    std::string unclosed = "ab" + std::string(n, '(') + "x";
    EXPECT_EQ(structured_search(unclosed, "x", true, 0, kSkipParentheses),
              -static_cast<std::int64_t>(n + 1));
    std::string quotes;
    // Each piece has five bytes, quotes included, so the x comes at 5n. Its parenthesis does not
    // matter, as only the two quote kinds are skipped here.
    for (std::size_t i = 0; i < n; ++i) quotes += "\"a(b\"";
    quotes += "x";
    EXPECT_EQ(structured_search(quotes, "x", true, 0, kSkipDoubleQuotes | kSkipSingleQuotes),
              static_cast<std::int64_t>(5 * n));
}

// ---- plain search: results on inputs that defeat naive matching ----

TEST(StrFinder, PeriodicTextsAndPatterns) {
    // The b is at 100000, so the only match starts 1000 earlier, at 99000. A search that starts
    // over at each position would compare about 1000 bytes at nearly all of them.
    const std::string text = std::string(100000, 'a') + "b" + std::string(10, 'a');
    const std::string pattern = std::string(1000, 'a') + "b";
    TextFinder exact(pattern, identity_bytes());
    EXPECT_EQ(exact.find(text, 0), 99000u);
    // From 99001 only 999 letters are left before the b, one short of the pattern.
    EXPECT_EQ(exact.find(text, 99001), TextFinder::npos);
    // The pattern has capitals and the text has none, so the match shows that the pattern is
    // folded as well.
    TextFinder folded("A" + std::string(999, 'a') + "B", ascii_lower_bytes());
    EXPECT_EQ(folded.find(text, 0), 99000u);
    TextFinder abab("abab", identity_bytes());
    EXPECT_EQ(abab.find("abaabababab", 0), 3u);
    // The match at 5 overlaps the one at 3, so a later start must not skip over matches that share
    // bytes with an earlier one.
    EXPECT_EQ(abab.find("abaabababab", 4), 5u);
    EXPECT_EQ(abab.find("abab", 1), TextFinder::npos);
    // An empty pattern is never found, unlike with std::string::find, which returns the start
    // position. A caller that loops over matches thus ends at once.
    EXPECT_EQ(TextFinder("", identity_bytes()).find("abc", 0), TextFinder::npos);
}

// 1048576 bytes are 3 * 349525 + 1. Matches are taken from the left without overlap, so the spare
// letter must be the last byte of the result.
TEST(StrReplaceLarge, MegabyteOfOverlappingCandidates) {
    Engine e;
    const std::string text(1 << 20, 'a');
    ResultText r = str(e, "replace", {text, "aaa", "b"});
    // Asserted because the checks below dereference r.
    ASSERT_TRUE(r);
    // 349525 replacements of three bytes, one byte left over.
    EXPECT_EQ(r->size(), 349525u + 1u);
    EXPECT_EQ(r->find('a'), 349525u);
}

// ---- wraptext ----

struct WrapRow {
    // An empty break or column selects the default, which is why both are texts.
    const char* name;
    std::string text, brk, column;
    std::string want;
};

class StrWrapText : public ::testing::TestWithParam<WrapRow> {};

// The column goes through the dispatcher as text, like any script argument.
TEST_P(StrWrapText, Result) {
    const WrapRow& r = GetParam();
    Engine e;
    EXPECT_EQ(str(e, "wraptext", {r.text, r.brk, r.column}), r.want) << r.name;
}

// A break goes in after a blank, hyphen, comma or full stop once the line has reached the column,
// and words are never split: with 5, hello plus its blank stays together. The default break is
// line feed then carriage return, in that order, and the default column is 80: 79 letters and a
// blank fill the line and bb moves on. A break already in the text is kept as written, whatever
// its case, and starts the count again. Nothing is inserted between quotes, even when the closing
// one is absent.
INSTANTIATE_TEST_SUITE_P(
    Str, StrWrapText,
    ::testing::Values(
        WrapRow{"words", "hello world foo", "|", "5", "hello |world |foo"},
        WrapRow{"no_break_chars_unchanged", "abcdefghij", "|", "3", "abcdefghij"},
        WrapRow{"short_text_unchanged", "a b c", "|", "", "a b c"},
        WrapRow{"default_break_lf_cr", "aaa bbb", "", "3", "aaa \n\rbbb"},
        WrapRow{"default_column_80", std::string(79, 'a') + " bb", "|", "",
                std::string(79, 'a') + " |bb"},
        WrapRow{"hyphen_comma_stop", "ab-cd,ef.gh", "|", "3", "ab-|cd,|ef.|gh"},
        WrapRow{"existing_break_restarts_column", "aaaa|bbbb ccc", "|", "6", "aaaa|bbbb |ccc"},
        WrapRow{"last_byte_gets_no_break", "aaaa|bbbb cc", "|", "6", "aaaa|bbbb cc"},
        WrapRow{"existing_break_ignores_case", "aaaa<br>bb ccc", "<BR>", "4",
                "aaaa<br>bb <BR>ccc"},
        WrapRow{"existing_default_break_kept", "abc\n\rdef", "", "80", "abc\n\rdef"},
        WrapRow{"quotes_not_broken", "say \"a b c d\" ok", "|", "3", "say |\"a b c d\" |ok"},
        WrapRow{"no_skip_after_closing_quote", "aa 'b' cccc", "|", "4", "aa |'b' |cccc"},
        WrapRow{"following_blanks_skipped", "ab  cd", "|", "2", "ab | cd"},
        WrapRow{"unclosed_quote_never_breaks", "a 'b c d e f", "|", "2", "a |'b c d e f"},
        WrapRow{"empty_text", "", "|", "5", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- folding ----

TEST(StrFold, Utf8Validity) {
    // The invalid rows matter because the choice of folding depends on this check: a text that is
    // not strict UTF-8 is folded as single bytes instead.
    struct {
        std::string text;
        bool valid;
    } rows[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xE9", false},           // Latin-1 byte
        {"\xC3", false},           // cut short
        {"\xC0\xAF", false},       // overlong
        {"\xED\xA0\x80", false},   // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\x80", false},
    };
    for (const auto& r : rows) EXPECT_EQ(is_valid_utf8(r.text), r.valid) << r.text;
}

// Folding must not change the length, so that a position found in the folded text is also right in
// the original.
TEST(StrFold, LocaleFoldKeepsLengthAndFoldsLatinLetters) {
    // Both texts decide together: one that is not valid UTF-8, on either side, puts the pair on
    // Latin-1. Otherwise the two would be folded by different rules and could not be compared.
    EXPECT_EQ(locale_fold_for("\xC3\x89", "abc"), LocaleFold::Utf8);
    EXPECT_EQ(locale_fold_for("\xC9", "abc"), LocaleFold::Latin1);
    EXPECT_EQ(locale_fold_for("abc", "\xC9"), LocaleFold::Latin1);
    // Capitals move up by 0x20 in the second byte, so C3 80 becomes C3 A0. The multiplication sign
    // C3 97 lies among them but is no letter, and the sharp s C3 9F is already small, so both
    // stay.
    EXPECT_EQ(locale_fold("A\xC3\x80\xC3\x9E\xC3\x97\xC3\x9F", LocaleFold::Utf8),
              "a\xC3\xA0\xC3\xBE\xC3\x97\xC3\x9F");
    // The same rule on single bytes: C0 and DE become E0 and FE, while D7, DF and FF stay as they
    // are.
    EXPECT_EQ(locale_fold("A\xC0\xDE\xD7\xDF\xFF", LocaleFold::Latin1), "a\xE0\xFE\xD7\xDF\xFF");
}

}  // namespace
