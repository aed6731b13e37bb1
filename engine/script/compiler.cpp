/*
 * Translates script source lines into a compact form in which marker bytes show argument lists,
 * separators, variables, nested calls and conditions. compile_source_line drives the steps: the
 * raw text is checked and normalised, split into name words and arguments, and put together again
 * with its variables marked. Each step works on the output of the one before, so their order
 * matters; double quotes have to survive until finish_quotes, because the earlier steps use them
 * to leave quoted text alone. compile_source_text applies this to a whole text, compile_line to
 * one element of an engine array. Failures come back as result codes.
 */
#include "script/compiler.h"

#include <vector>

#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

constexpr char kOpen = code::kArgOpen, kClose = code::kArgClose;

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_lower(c) || is_digit(c); }

// ---- steps on the raw text ----

std::string_view cut_comment(std::string_view s) {
    // Slashes inside quotes are passed over: `f("a//b")//c` is cut to `f("a//b")`.
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        else if (!quoted && s[i] == '/') {
            // Only the first unquoted "/" decides: after a division, "//" is not a comment.
            if (i + 1 < s.size() && s[i + 1] == '/') return s.substr(0, i);
            return s;
        }
    }
    return s;
}

int check_raw(std::string_view s) {
    bool quoted = false;
    // Only the totals are compared, not the order. `)(` passes here and is turned down later with
    // kNoArgumentList, because a closing mark then stands where a name word should end.
    int parens = 0;
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == '(') ++parens;
        else if (!quoted && c == ')') --parens;
    }
    if (quoted) return kUnclosedQuote;
    if (parens != 0) return kUnbalancedParens;
    return kCompiled;
}

// Unquoted parentheses become list marks while quoted ones stay plain. Once finish_quotes has
// dropped the quotes, that difference alone tells a list from a parenthesis in a text. Tabs are
// kept here, so later steps drop them where they would disturb.
std::string normalise(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool quoted = false;
    for (char c : s) {
        if (c == '"') {
            quoted = !quoted;
            out += c;
        } else if (quoted) {
            out += c;
        } else if (c == ' ' || c == '\b') {
        } else if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == '(') {
            out += kOpen;
        } else if (c == ')') {
            out += kClose;
        } else {
            out += c;
        }
    }
    return out;
}

// For the keyword step a double quote right after an apostrophe opens nothing.
bool toggles_quote(const std::string& s, std::size_t i) {
    return s[i] == '"' && !(i > 0 && s[i - 1] == '\'');
}

// `&&` has to be replaced in a pass of its own before mark_variables runs, which would otherwise
// take each `&` for the start of a variable.
void replace_keywords(std::string& s) {
    std::string out;
    out.reserve(s.size());
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (toggles_quote(s, i)) quoted = !quoted;
        if (!quoted && s[i] == '&' && i + 1 < s.size() && s[i + 1] == '&') {
            out += code::kAnd;
            ++i;
        } else {
            out += s[i];
        }
    }
    s.swap(out);
    out.clear();
    quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (toggles_quote(s, i)) quoted = !quoted;
        // A word is tested only from its first character, so `untrue` keeps its ending. `null` is
        // replaced by nothing, which turns `f(null)` into `f()`.
        if (!quoted && is_lower(s[i]) && (i == 0 || !is_alnum(s[i - 1]))) {
            std::size_t j = i;
            while (j < s.size() && is_alnum(s[j])) ++j;
            std::string_view word(s.data() + i, j - i);
            if (word == "false" || word == "true" || word == "null") {
                if (word == "false") out += '0';
                else if (word == "true") out += '1';
                i = j - 1;
                continue;
            }
        }
        out += s[i];
    }
    s.swap(out);
}

bool is_ref_char(char c) {
    return is_alnum(c) || c == '_' || c == ':' || c == '@' || c == '[' || c == ']';
}
bool is_inner_ref_char(char c) { return is_alnum(c) || c == '@' || c == '_' || c == ':'; }

// Encloses each variable reference in element marks. Written with < and > for the marks,
// `&a[&i+1]*2` becomes `<&a[<&i>+1]>*2`: an index may hold references of its own, and the first
// character that cannot belong to a name ends the outer one.
std::string mark_variables(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    bool quoted = false;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '"') quoted = !quoted;
        if (quoted || c != '&') {
            out += c;
            ++i;
            continue;
        }
        out += code::kElemOpen;
        out += '&';
        ++i;
        while (i < s.size()) {
            c = s[i];
            // A second `&` ends the current reference and starts the next: `&a&b` becomes
            // `<&a><&b>`.
            if (c == '&') {
                out += code::kElemClose;
                out += code::kElemOpen;
                out += '&';
                ++i;
            } else if (c == '[') {
                out += '[';
                ++i;
                while (i < s.size() && s[i] != ']') {
                    if (s[i] == '&') {
                        out += code::kElemOpen;
                        out += '&';
                        ++i;
                        while (i < s.size() && is_inner_ref_char(s[i])) out += s[i++];
                        out += code::kElemClose;
                    } else {
                        out += s[i++];
                    }
                }
            } else if (is_ref_char(c)) {
                out += c;
                ++i;
            } else {
                break;
            }
        }
        out += code::kElemClose;
    }
    return out;
}

void replace_outside_quotes(std::string& s, std::string_view from, char to) {
    std::string out;
    out.reserve(s.size());
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (!quoted && s.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size() - 1;
        } else {
            out += s[i];
        }
    }
    s.swap(out);
}

std::string compile_condition(std::string_view text) {
    std::string s(text);
    s += code::kElemClose;
    // Longer operators come before their own beginnings. With `<` first, `a<=b` would turn into a
    // less-than mark followed by an equals mark.
    static constexpr std::pair<std::string_view, char> kOps[] = {
        {"<=", code::kLessEqual}, {">=", code::kGreaterEqual}, {"<>", code::kNotEqual},
        {"!=", code::kNotEqual},  {"<", code::kLess},          {">", code::kGreater},
        {"&&", code::kAnd},       {"||", code::kOr},           {"==", code::kEqual},
        {"=", code::kEqual},
    };
    for (const auto& [from, to] : kOps) replace_outside_quotes(s, from, to);
    std::string out;
    out += code::kElemOpen;
    out += code::kCondition;
    out += s;
    return out;
}

// ---- arguments: finding embedded calls ----

bool blocks_word_start(char prev) {
    return is_alnum(prev) || prev == '.' || prev == '_' || prev == '&' || prev == '@' ||
           prev == ':' || prev == code::kElemOpen || prev == code::kElemClose ||
           (prev >= 'A' && prev <= 'Z');
}

// `before` stands for the character ahead of s[0], which the view cannot show. `?` counts as a
// word start so that a choice statement inside an argument is wrapped like any other call.
bool word_starts(std::string_view s, std::size_t i, char before) {
    char c = s[i];
    if (!is_lower(c) && c != '?') return false;
    return !blocks_word_start(i == 0 ? before : s[i - 1]);
}

std::size_t skip_quoted(std::string_view s, std::size_t i) {
    std::size_t j = s.find('"', i + 1);
    // Without a closing quote this gives the last index, so a caller that continues one past it
    // ends its loop. `s` must not be empty.
    return j == std::string_view::npos ? s.size() - 1 : j;
}

// The 0x90 that closes the list opened at `open`, or the last byte when there is none.
std::size_t matching_close(std::string_view s, std::size_t open) {
    int depth = 0;
    for (std::size_t k = open; k < s.size(); ++k) {
        if (s[k] == '"') k = skip_quoted(s, k);
        else if (s[k] == kOpen) ++depth;
        else if (s[k] == kClose && --depth == 0) return k;
    }
    return s.size() - 1;
}

void copy_word_or_call(std::string_view s, std::size_t& i, std::string& out);

// Copies a call's text, wrapping the calls nested in its arguments as well.
void copy_call(std::string_view call, std::string& out) {
    out += code::kElemOpen;
    // The first character is copied without a word test; testing it would find this same call
    // again and recurse without end. With < and > for the marks, `f(g(1))` becomes `<f(<g(1)>)>`.
    out += call[0];
    for (std::size_t k = 1; k < call.size();) {
        char c = call[k];
        if (c == '"') {
            std::size_t q = skip_quoted(call, k);
            out.append(call.substr(k, q - k + 1));
            k = q + 1;
        } else if (word_starts(call, k, '\0')) {
            copy_word_or_call(call, k, out);
        } else {
            out += c;
            ++k;
        }
    }
    out += code::kElemClose;
}

// At a word start: a plain word is copied as text, a word followed by an argument list
// is a call.
void copy_word_or_call(std::string_view s, std::size_t& i, std::string& out) {
    // The scan passes over dots, so `a.b(1)` is wrapped as one call and not as `b(1)` alone. On
    // return `i` stands behind what was copied, which is how the callers advance.
    std::size_t j = i;
    while (j < s.size() && s[j] != kOpen && s[j] != ',' && s[j] != kClose) ++j;
    if (j < s.size() && s[j] == kOpen) {
        std::size_t k = matching_close(s, j);
        copy_call(s.substr(i, k - i + 1), out);
        i = k + 1;
    } else {
        out.append(s.substr(i, j - i));
        i = j;
    }
}

std::vector<std::string> split_arguments(std::string_view a) {
    std::vector<std::string> args;
    std::string cur;
    // The caller has already consumed the opening mark, so depth starts at 1. The mark that brings
    // it to 0 ends the list, and text behind it is ignored.
    int depth = 1;
    bool ended = false;
    std::size_t i = 0;
    while (i < a.size()) {
        char c = a[i];
        if (c == '"') {
            std::size_t q = skip_quoted(a, i);
            cur.append(a.substr(i, q - i + 1));
            i = q + 1;
        } else if (c == kOpen) {
            ++depth;
            cur += c;
            ++i;
        } else if (c == kClose) {
            ++i;
            if (--depth == 0) {
                ended = true;
                break;
            }
            cur += c;
        } else if (c == ',') {
            args.push_back(std::move(cur));
            cur.clear();
            ++i;
        } else if (c == ' ' || c == '\t') {
            ++i;
        } else if (word_starts(a, i, kOpen)) {
            // A nested call is taken whole, so its commas do not split the outer list: `1,g(2,3)`
            // gives two arguments, `1` and the wrapped `g(2,3)`.
            copy_word_or_call(a, i, cur);
        } else {
            cur += c;
            ++i;
        }
    }
    (void)ended;
    // The last argument has no comma behind it and is added here. An empty list therefore yields
    // one empty argument, not none.
    args.push_back(std::move(cur));
    return args;
}

// ---- assembling ----

void separators_to_marks(std::string& s) {
    // Besides the separators set during assembly, this converts the commas inside nested calls,
    // which split_arguments left in their text. Quoted dots and commas stay as they are.
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        else if (!quoted && i > 0 && (s[i] == '.' || s[i] == ',')) s[i] = code::kWordSep;
    }
}

// The first argument of every choice statement becomes a condition.
void compile_choices(std::string& s) {
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (quoted || s[i] != '?' || s[i + 1] != kOpen) continue;
        std::size_t start = i + 2;
        // A first argument that already starts with these two bytes is left unchanged.
        if (s.compare(start, 2, "\x0E\x10") == 0) continue;
        std::size_t end = start;
        int depth = 0;
        bool q = false;
        // Finds the end of the first argument: an unquoted separator, or the closing mark of the
        // choice's own list when it has a single argument.
        for (; end < s.size(); ++end) {
            char c = s[end];
            if (c == '"') q = !q;
            if (q) continue;
            if (c == code::kWordSep) break;
            if (c == kOpen) ++depth;
            else if (c == kClose && depth-- == 0) break;
        }
        std::string cond = compile_condition(std::string_view(s).substr(start, end - start));
        // The replacement lies entirely behind `i`, so the scan goes on into the new condition and
        // also finds choices nested in it.
        s.replace(start, end - start, cond);
    }
}

void finish_quotes(std::string& s) {
    // Delimiting quotes disappear, and byte 0x0C becomes a real double quote. A text can thus
    // contain a quote without upsetting the quote tracking of the earlier steps, which is why this
    // runs last.
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '"') continue;
        out += (c == '\x0C') ? '"' : c;
    }
    s.swap(out);
}

}  // namespace

// Compiles one line. `out` is empty after an error and also after a blank or comment-only line,
// which counts as compiled, so callers need both the result and `out`.
int compile_source_line(std::string_view source, std::string& out) {
    out.clear();
    // The cut comes before the checks, so a line shortened in the middle of a quoted text is
    // reported as kUnclosedQuote.
    if (source.size() > limits::kCodeLine) source = source.substr(0, limits::kCodeLine);
    std::string_view raw = cut_comment(source);
    if (int r = check_raw(raw); r != kCompiled) return r;
    std::string s = normalise(raw);
    if (s.empty()) return kCompiled;
    replace_keywords(s);

    std::string target;
    std::vector<std::string> words;
    std::string_view arg_text;
    std::string arg_storage;
    bool has_args = false;
    // An assignment is compiled as a call of `s` with the target in front: `&x=5` becomes
    // `&x=s(5)`, with list marks for the parentheses.
    if (s[0] == '&') {
        std::size_t eq = s.find('=');
        std::string raw_target;
        for (char c : std::string_view(s).substr(1, eq == std::string::npos ? std::string::npos : eq - 1))
            if (c != '\t') raw_target += c;
        // The final `]` is set aside while variables are marked. mark_variables accepts `]` as
        // part of a name, so in `a[&i]` it would otherwise end up inside the element of `&i`.
        bool bracket = !raw_target.empty() && raw_target.back() == ']';
        if (bracket) raw_target.pop_back();
        target = mark_variables(raw_target);
        if (bracket) target += ']';
        words.emplace_back("s");
        if (eq != std::string::npos) {
            arg_storage = s.substr(eq + 1);
            arg_storage += kClose;
            has_args = true;
        }
    } else {
        std::size_t p = 0;
        for (;;) {
            std::size_t q = p;
            while (q < s.size() && s[q] != '.' && s[q] != kOpen && s[q] != '=' && s[q] != kClose)
                ++q;
            words.emplace_back(s.substr(p, q - p));
            if (q < s.size() && s[q] == '.') {
                p = q + 1;
                continue;
            }
            // Name words without a list are valid and get an empty one during assembly.
            if (q >= s.size()) break;
            if (s[q] == '=') {
                // `name=value` is treated as `name(value)`; the added closing mark gives
                // split_arguments the end it looks for.
                arg_storage = s.substr(q + 1);
                arg_storage += kClose;
            } else if (s[q] == kOpen) {
                arg_storage = s.substr(q + 1);
            } else {
                return kNoArgumentList;
            }
            has_args = true;
            break;
        }
    }
    // The view is taken only after arg_storage has its final content, since changing the string
    // later could leave it dangling.
    arg_text = arg_storage;

    std::vector<std::string> args;
    if (has_args) args = split_arguments(arg_text);

    const bool only_word = words.size() == 1;
    // A bare `if` has no arguments and `if(a,b)` has two, so both fail. `if.else` and `if.end` are
    // exempt.
    if (words[0] == "if" && !(words.size() >= 2 && (words[1] == "else" || words[1] == "end")) &&
        args.size() != 1)
        return kBadIf;
    if (only_word && (words[0] == "if" || words[0] == "while") && args.size() == 1)
        args[0] = compile_condition(args[0]);
    if (only_word && words[0] == "for") {
        // An empty list arrives as one empty argument, so checking for an empty vector alone would
        // miss `for()`.
        if (args.empty() || (args.size() == 1 && args[0].empty())) return kForWithoutArgs;
        // The loop variable is passed by name, not by value: `for(&i,1,9)` gets `i` as its first
        // argument. The `&` has to go before mark_variables below would wrap it.
        if (!args[0].empty() && args[0][0] == '&') args[0].erase(0, 1);
    }
    // Parameters in a function's heading are names as well and lose their `&`; the arguments of
    // `function.exit` and `function.end` keep it.
    if (words[0] == "function" && words.size() >= 2 && words[1] != "exit" && words[1] != "end")
        for (auto& a : args)
            if (!a.empty() && a[0] == '&') a.erase(0, 1);

    std::string line;
    if (!target.empty() || s[0] == '&') line.append("&").append(target).append("=");
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (k > 0) line += code::kWordSep;
        line += mark_variables(words[k]);
    }
    line += kOpen;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (k > 0) line += code::kWordSep;
        line += mark_variables(args[k]);
    }
    line += kClose;
    // Separators are converted before the choices, because compile_choices recognises the end of a
    // first argument by the separator mark.
    separators_to_marks(line);
    compile_choices(line);
    finish_quotes(line);
    out = std::move(line);
    return kCompiled;
}

// Appends the good lines to `code` and goes on after a bad one, so one run reports the errors of
// the whole text. An empty result means that each line compiled.
std::vector<SourceLineError> compile_source_text(std::string_view text, std::string& code) {
    std::vector<SourceLineError> errors;
    std::string out;
    std::size_t pos = 0;
    // Blank and comment lines are counted too, so the reported numbers match the source. A final
    // line feed only adds one empty line, which produces nothing.
    for (int number = 1; pos <= text.size(); ++number) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Indentation with tabs is common in source files; the compiled form would
        // otherwise keep a tab in front of the first name word.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        const int r = compile_source_line(line, out);
        if (r != kCompiled) {
            errors.push_back({number, r});
        } else if (!out.empty()) {
            code += out;
            code += '\n';
        }
    }
    return errors;
}

// Replaces an array element holding source with its compiled form.
int compile_line(Engine& e, std::string_view array, std::int64_t index) {
    int pos = e.vars.find(array);
    if (pos < 0) return kNoSuchArray;
    Variable& v = e.vars.at(pos);
    std::string source;
    // An index outside the array leaves the source empty, which compiles to nothing and reports
    // success.
    if (index >= 0 && index <= v.highest) source = v.elements[static_cast<std::size_t>(index)];
    std::string compiled;
    int r = compile_source_line(source, compiled);
    // On an error, or when nothing was produced, the element keeps its source text.
    if (r == kCompiled && !compiled.empty()) e.vars.set_element(pos, index, compiled);
    return r;
}

std::string_view compile_result_message(int code) {
    switch (code) {
    case kCompiled: return "compiled";
    case kNoSuchArray: return "no array variable of that name";
    case kUnclosedQuote: return "a double quote is not closed";
    case kUnbalancedParens: return "the parentheses are unbalanced";
    case kNoArgumentList: return "the name words are not followed by an argument list";
    case kBadIf: return "an \"if\" needs exactly one condition";
    case kForWithoutArgs: return "a \"for\" needs its arguments";
    default: return "unknown compiler result";
    }
}

}  // namespace vyr
