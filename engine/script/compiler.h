#pragma once
// The source line compiler: readable script lines into the compiled line form.
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

class Engine;

enum CompileResult : int {
    kCompiled = 1,
    kNoSuchArray = 2,
    kUnclosedQuote = 100,
    kUnbalancedParens = 101,
    kNoArgumentList = 200,
    kBadIf = 201,
    kForWithoutArgs = 202,
};

// Compiles one source line. On kCompiled, `out` holds the compiled line, or is empty when
// the source held nothing but blanks or a comment.
int compile_source_line(std::string_view source, std::string& out);

// A line of a source text that failed to compile: its number (from 1) and result code.
struct SourceLineError {
    int line;
    int code;
};

// Compiles a whole source text, line by line, appending each compiled line and a line feed
// to `code`; lines that hold nothing are left out. Returns the lines that failed.
std::vector<SourceLineError> compile_source_text(std::string_view text, std::string& code);

// Compiles element `index` of the array variable `array` in place.
int compile_line(Engine& e, std::string_view array, std::int64_t index);

// A sentence naming the problem behind a result code.
std::string_view compile_result_message(int code);

}  // namespace vyr
