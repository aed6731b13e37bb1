/*
 * Compiles source lines and compares the result byte for byte with tables, then checks error codes
 * and the two entry points that work on an array element and on a whole text. The tables spell
 * control bytes as bracketed marks such as [8E]; B turns them into real bytes just before the
 * comparison, so a row can be read as it stands. The tests share no state, since they make their
 * own output string or engine, and the order they run in does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/compiler.h"
#include "script/engine.h"

using namespace vyr;

namespace {

// Readable compiled bytes: [8E] [8F] [90] [0E] [0F] [10] and the condition codes.
std::string B(std::string s) {
    // The keys are four characters long, and the replacement below counts on that. A mark that is
    // not in this table would stay as plain text and make its row fail.
    static const std::pair<const char*, char> kMarks[] = {
        {"[8E]", '\x8E'}, {"[8F]", '\x8F'}, {"[90]", '\x90'}, {"[0E]", '\x0E'},
        {"[0F]", '\x0F'}, {"[10]", '\x10'}, {"[01]", '\x01'}, {"[02]", '\x02'},
        {"[03]", '\x03'}, {"[04]", '\x04'}, {"[05]", '\x05'}, {"[06]", '\x06'},
        {"[08]", '\x08'}, {"[09]", '\x09'}};
    for (const auto& [mark, byte] : kMarks) {
        // The search starts over after a replacement and still ends, because four characters
        // become one byte that cannot form a new mark. "f[8F]1[90]" shrinks from ten characters to
        // four bytes. In "&a[[0E]&i" the first bracket belongs to the element and stays.
        for (std::size_t p; (p = s.find(mark)) != std::string::npos;) s.replace(p, 4, 1, byte);
    }
    return s;
}

struct Row {
    // Becomes part of the test name, so it may hold just letters, digits and underscores and must
    // not repeat within one instantiation.
    const char* name;
    std::string source;
    std::string compiled;  // target prefix included as "&t="
};

class CompileExact : public ::testing::TestWithParam<Row> {};

TEST_P(CompileExact, Bytes) {
    const Row& r = GetParam();
    std::string out;
    // Stops here on an error code, since the bytes are worth comparing only after a successful
    // compile.
    ASSERT_EQ(compile_source_line(r.source, out), kCompiled) << r.name;
    EXPECT_EQ(out, B(r.compiled)) << r.name;
}

// In "if(&n > 5)" the blanks go, > becomes 03, &n is wrapped in 0E and 0F, and the whole condition
// sits between 0E 10 and 0F. An assignment turns into a call of s. The names in for(&i and
// function.twice(&v) lose their & and get no marks, because they name a variable to set and not a
// value to read.
INSTANTIATE_TEST_SUITE_P(
    Worked, CompileExact,
    ::testing::Values(
        Row{"quoted_title", "window.1.title(\"My Window\")", "window[8E]1[8E]title[8F]My Window[90]"},
        Row{"embedded_call", "&t = window.1.title()", "&t=s[8F][0E]window[8E]1[8E]title[8F][90][0F][90]"},
        Row{"if_condition", "if(&n > 5)", "if[8F][0E][10][0E]&n[0F][03]5[0F][90]"},
        Row{"for_variable", "for(&i, 0, 10)", "for[8F]i[8E]0[8E]10[90]"},
        Row{"block_end", "event.end", "event[8E]end[8F][90]"},
        Row{"function_params", "function.twice(&v)", "function[8E]twice[8F]v[90]"},
        Row{"return_expression", "return(&v*2)", "return[8F][0E]&v[0F]*2[90]"},
        Row{"element_target", "&a[&i] = 0", "&a[[0E]&i[0F]]=s[8F]0[90]"},
        Row{"setter_form", "window.1.title = Hi", "window[8E]1[8E]title[8F]hi[90]"},
        Row{"choice", "&r = ?(&n > 0, yes, no)",
            "&r=s[8F][0E]?[8F][0E][10][0E]&n[0F][03]0[0F][8E]yes[8E]no[90][0F][90]"}),
    [](const auto& row) { return std::string(row.param.name); });

// A dot outside quotes separates arguments, so 3.5 gives 3 and 5. Keywords are replaced as whole
// arguments: true gives 1, null gives nothing, trueish stays. With two arguments, while gets no
// condition mark and < stays as text. The literal with \x0C is split because the hex escape would
// otherwise take in the b.
INSTANTIATE_TEST_SUITE_P(
    Forms, CompileExact,
    ::testing::Values(
        Row{"dot_splits_argument", "&x = 3.5", "&x=s[8F]3[8E]5[90]"},
        Row{"quoted_dot_kept", "&x = \"3.5\"", "&x=s[8F]3.5[90]"},
        Row{"unquoted_text_lowered", "window.1.title(Hello World)", "window[8E]1[8E]title[8F]helloworld[90]"},
        Row{"division_is_not_comment", "&a = 10/2 // half", "&a=s[8F]10/2//half[90]"},
        Row{"comment_cut", "&a = 1 // one", "&a=s[8F]1[90]"},
        Row{"and_condition", "if(&a == 1 && &b == 2)",
            "if[8F][0E][10][0E]&a[0F][04]1[08][0E]&b[0F][04]2[0F][90]"},
        Row{"or_and_ops", "while(&i<=3 || &i<>9)",
            "while[8F][0E][10][0E]&i[0F][05]3[09][0E]&i[0F][01]9[0F][90]"},
        Row{"while_condition", "while(&i<10)", "while[8F][0E][10][0E]&i[0F][02]10[0F][90]"},
        Row{"while_two_args_plain", "while(&i<10, x)", "while[8F][0E]&i[0F]<10[8E]x[90]"},
        Row{"reference_in_name_word", "window.&w.close()", "window[8E][0E]&w[0F][8E]close[8F][90]"},
        Row{"joined_references", "&c = &a&b", "&c=s[8F][0E]&a[0F][0E]&b[0F][90]"},
        Row{"element_read", "&c = &a[&i]", "&c=s[8F][0E]&a[[0E]&i[0F]][0F][90]"},
        Row{"keywords", "f(true, false, null, trueish)", "f[8F]1[8E]0[8E][8E]trueish[90]"},
        Row{"quoted_keywords_kept", "f(\"true\")", "f[8F]true[90]"},
        Row{"nested_calls", "&x = f(g(1, 2), 3)", "&x=s[8F][0E]f[8F][0E]g[8F]1[8E]2[90][0F][8E]3[90][0F][90]"},
        Row{"literal_quote_byte", "&q = \"a\x0C" "b\"", "&q=s[8F]a\"b[90]"},
        Row{"no_argument_list", "if.end", "if[8E]end[8F][90]"},
        Row{"function_call_statement", "greet(Ann)", "greet[8F]ann[90]"},
        Row{"tabs_in_arguments_skipped", "f(a,\tb)", "f[8F]a[8E]b[90]"}),
    [](const auto& row) { return std::string(row.param.name); });

struct ErrorRow {
    const char* name;
    std::string source;
    int code;
};

class CompileErrors : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(CompileErrors, Code) {
    const ErrorRow& r = GetParam();
    std::string out;
    EXPECT_EQ(compile_source_line(r.source, out), r.code) << r.name;
}

// Parentheses inside quotes are not counted. "a)b(" has one of each, so it passes the balance
// check and fails later for want of an argument list.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileErrors,
    ::testing::Values(ErrorRow{"odd_quotes", "f(\"abc)", kUnclosedQuote},
                      ErrorRow{"open_paren", "f((1)", kUnbalancedParens},
                      ErrorRow{"close_paren", "f(1))", kUnbalancedParens},
                      ErrorRow{"quoted_paren_ignored", "f(\"(\")", kCompiled},
                      ErrorRow{"comma_in_name_words", "print,x(1)", kCompiled},
                      ErrorRow{"close_before_open", "a)b(", kNoArgumentList},
                      ErrorRow{"if_two_args", "if(1, 2)", kBadIf},
                      ErrorRow{"if_no_args", "if", kBadIf},
                      ErrorRow{"if_else_fine", "if.else", kCompiled},
                      ErrorRow{"for_no_args", "for()", kForWithoutArgs},
                      ErrorRow{"for_bare", "for", kForWithoutArgs}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CompileLine, EmptyAndCommentLinesLeaveElementUnchanged) {
    std::string out;
    EXPECT_EQ(compile_source_line("   ", out), kCompiled);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(compile_source_line("// only a comment", out), kCompiled);
    EXPECT_TRUE(out.empty());
}

TEST(CompileLine, CompilesArrayElementInPlace) {
    Engine e;
    // The array must exist beforehand; compiling a line does not create it.
    ASSERT_EQ(compile_line(e, "src", 0), kNoSuchArray);
    int pos = e.vars.find_or_create("src");
    e.vars.set_element(pos, 0, "event.end");
    e.vars.set_element(pos, 1, "f(\"x)");
    EXPECT_EQ(compile_line(e, "src", 0), kCompiled);
    EXPECT_EQ(e.vars.at(pos).elements[0], B("event[8E]end[8F][90]"));
    // A failing line keeps its source text.
    EXPECT_EQ(compile_line(e, "src", 1), kUnclosedQuote);
    EXPECT_EQ(e.vars.at(pos).elements[1], "f(\"x)");
}

// Whole sources: line ends of both kinds, indentation, blank and comment lines left out,
// failures numbered by source line while the other lines still compile.
TEST(CompileSource, LinesAreNumberedAndBlankOnesLeftOut) {
    std::string code;
    auto errors = compile_source_text("event.go\r\n\t  &x = 1\n\n// note\n  f(\"x)\r\nevent.end", code);
    EXPECT_EQ(code, B("event[8E]go[8F][90]\n&x=s[8F]1[90]\nevent[8E]end[8F][90]\n"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 5);
    EXPECT_EQ(errors[0].code, kUnclosedQuote);

    code.clear();
    EXPECT_TRUE(compile_source_text("", code).empty());
    EXPECT_TRUE(compile_source_text("\n\n", code).empty());
    EXPECT_EQ(code, "");
    auto last = compile_source_text("a\nb\nfor", code);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].line, 3);
}

TEST(CompileLine, HugeLineDoesNotHang) {
    std::string src = "&x = ";
    for (int i = 0; i < 60000; ++i) src += "&a+";
    // The source is about 180,000 bytes and has 60,000 references. No time is measured: a compiler
    // that rescanned the line for each reference would show up as a test that hardly finishes.
    src += "1";
    std::string out;
    EXPECT_EQ(compile_source_line(src, out), kCompiled);
    EXPECT_GT(out.size(), src.size());
}

}  // namespace
