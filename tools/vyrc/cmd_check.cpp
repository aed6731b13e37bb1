// vyrc check: the mistakes a script author wants to hear about before running a script.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "script/compiler.h"
#include "script/expr.h"
#include "script/family.h"
#include "script/family_members.h"
#include "source.h"

namespace vyrc {

namespace {

namespace fs = std::filesystem;
namespace code = vyr::code;

// Checks script files without running them and prints what it finds as "file:line: message". Each
// source line is compiled, and its compiled form is split into name words and embedded calls. The
// checks then work on those, so they see what the compiler produced and not the raw text.
// Definitions are gathered from all given files before any statement is checked, since a call may
// reach a function in a later file. Findings pile up in one list, which is sorted and printed at
// the end. They point at files by index, so the file list must not change during a run.
struct Finding {
    std::size_t file; // index into the checked files
    // Script lines count from 1; 0 is used for a file that could not be read.
    int line;
    // A note is printed with "note: " and does not make the command fail.
    bool note;
    std::string message;
};

// A name found at a line: a handled or fired event, a called function.
struct Use {
    std::size_t file;
    int line;
    std::string name;
};

// Events the engine fires by itself (names with ":" are window, mouse and keyboard events
// and are never reported).
constexpr std::string_view kEngineEvents[] = {
    "load",    "initialize", "_initialize", "terminate", "unload",
    "error",   "exception",  "memoryfull",  "move",      "resize",
    "winmove", "minimize",   "restore",     "gotfocus",  "lostfocus",
};

// The match is exact and case-sensitive: "Load" is not "load".
bool fired_by_engine(std::string_view name) {
    if (name.find(':') != std::string_view::npos) return true;
    return std::find(std::begin(kEngineEvents), std::end(kEngineEvents), name) !=
           std::end(kEngineEvents);
}

// A name made at run time (it holds a variable or a call) cannot be checked.
bool is_static(std::string_view name) {
    // An empty name holds no marker and so counts as static; a caller that cares must test for
    // empty itself.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == code::kElemOpen || c == code::kElemClose || c == code::kArgOpen ||
               c == code::kArgClose || c == code::kCondition;
    });
}

// Returns at least one word, even for an empty header, so callers may read words[0] unchecked.
// Empty words are kept: a header ending in a separator gives a last word "".
std::vector<std::string> split_words(std::string_view header) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        std::size_t sep = header.find(code::kWordSep, start);
        words.emplace_back(header.substr(start, sep == std::string_view::npos ? sep : sep - start));
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return words;
}

// The function a statement or call of these name words reaches: words joined by ":".
std::string user_command_name(const std::vector<std::string>& words) {
    std::string name = words[0];
    // At most three words follow the first, and an empty word ends the name: "a", "b", "", "c"
    // gives "a:b", while "a", "b", "c", "d", "e" gives "a:b:c:d".
    for (std::size_t k = 1; k < words.size() && k <= 3 && !words[k].empty(); ++k)
        name.append(":").append(words[k]);
    return name;
}

// A compiled name word as written: "&w" for a variable reference.
std::string readable(std::string_view word) {
    // For messages only; lookups need the word with its markers still in place.
    std::string out;
    for (char c : word)
        if (c != code::kElemOpen && c != code::kElemClose && c != code::kCondition) out += c;
    return out;
}

bool is_family_word(std::string_view word) {
    // Family::Count stands for "no such family".
    return vyr::family_of(word) != vyr::Family::Count;
}

// One compiled statement.
struct Statement {
    std::vector<std::string> words; // the name words (just "s" for an assignment)
    std::vector<std::string> calls; // embedded calls of user functions
    // Kept as separate words, not joined, because check_member looks at each word by its place.
    std::vector<std::vector<std::string>> family_calls; // embedded calls of family commands
};

Statement read_statement(const std::string& line) {
    Statement st;
    std::size_t body = 0;
    // An assignment has no name words in front, so body stays 0 and the whole line is searched for
    // calls.
    if (!line.empty() && line[0] == '&') {
        st.words = {"s"};
    } else {
        std::size_t open = line.find(code::kArgOpen);
        st.words = split_words(std::string_view(line).substr(0, open));
        // A statement without an argument list has nothing to search: body at the end of the line
        // skips the loop below.
        body = open == std::string::npos ? line.size() : open;
    }
    // An element opening on a letter is a call; its name runs to its argument list.
    for (std::size_t i = body; i + 1 < line.size(); ++i) {
        if (line[i] != code::kElemOpen) continue;
        char c = line[i + 1];
        if (!((c >= 'a' && c <= 'z') || c == '_')) continue;
        // The name is a call only if the first of these bytes to follow is the one that opens an
        // argument list; otherwise the element is passed over.
        std::size_t end = line.find_first_of("\x8F\x0E\x0F", i + 1);
        if (end == std::string::npos || line[end] != code::kArgOpen) continue;
        std::vector<std::string> words =
            split_words(std::string_view(line).substr(i + 1, end - i - 1));
        if (is_family_word(words[0])) {
            // The scan goes on just one character further, not past the call, so calls nested in
            // its arguments are found too.
            st.family_calls.push_back(std::move(words));
            continue;
        }
        std::string name = user_command_name(words);
        // A name made at run time is dropped here, as no lookup could settle it. Family calls are
        // kept even then, and check_member handles their unknown words.
        if (is_static(name)) st.calls.push_back(std::move(name));
    }
    return st;
}

struct Block {
    std::string kind; // "if", "while" or "for"
    int line;
};

// Anything but "if" and "while" is taken for "for", so only the three kinds of Block may be
// passed.
std::string_view closer_of(std::string_view kind) {
    if (kind == "if") return "if.end";
    if (kind == "while") return "while.end";
    return "for.next";
}

class Checker {
  public:
    explicit Checker(std::vector<std::string> files) : files_(std::move(files)) {}

    int run() {
        // One list per file, in the order of files_; an unreadable file leaves its list empty.
        std::vector<std::vector<std::pair<int, Statement>>> all(files_.size());
        for (std::size_t f = 0; f < files_.size(); ++f)
            all[f] = read_file_statements(f);
        for (std::size_t f = 0; f < files_.size(); ++f)
            for (const auto& [line, st] : all[f])
                collect_definitions(f, line, st);
        for (std::size_t f = 0; f < files_.size(); ++f)
            check_file(f, all[f]);
        // Needs the fired and handled names of all files, so an event handled in one file and
        // fired in another is not reported.
        report_events();
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const Finding& a, const Finding& b) {
                             return a.file != b.file ? a.file < b.file : a.line < b.line;
                         });
        bool errors = false;
        for (const auto& fd : findings_) {
            std::printf("%s:%d: %s%s\n", files_[fd.file].c_str(), fd.line, fd.note ? "note: " : "",
                        fd.message.c_str());
            errors = errors || !fd.note;
        }
        return errors ? 1 : 0;
    }

  private:
    void error(std::size_t f, int line, std::string message) {
        findings_.push_back({f, line, false, std::move(message)});
    }

    std::vector<std::pair<int, Statement>> read_file_statements(std::size_t f) {
        std::vector<std::pair<int, Statement>> out;
        std::string text;
        if (!read_file(files_[f], text)) {
            error(f, 0, "cannot read the file");
            return out;
        }
        std::string compiled;
        std::size_t pos = 0;
        for (int number = 1; pos <= text.size(); ++number) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            // A view into text, trimmed below without copying; pos has to be set from end, not
            // from the trimmed length.
            std::string_view line(text.data() + pos, end - pos);
            pos = end + 1;
            // Files with CR LF line ends leave a CR here once the line feed is cut off.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            // A line that fails is reported and not passed on. The later passes do not know it, so
            // a "while" that fails to compile can also leave its "while.end" without a partner.
            // Lines that compile to nothing are dropped, but still counted in number.
            int r = vyr::compile_source_line(line, compiled);
            if (r != vyr::kCompiled)
                error(f, number, std::string(vyr::compile_result_message(r)));
            else if (!compiled.empty())
                out.emplace_back(number, read_statement(compiled));
        }
        return out;
    }

    void collect_definitions(std::size_t f, int line, const Statement& st) {
        const auto& w = st.words;
        // "end" and "exit" close or leave a body, so they must not be recorded as names of
        // functions or events.
        if (w.size() < 2 || w[1] == "end" || w[1] == "exit") {
            if (!w.empty() && w[0] == "doevent" && w.size() >= 2 && !is_static(w[1]))
                dynamic_fire_ = true;
            return;
        }
        if (w[0] == "function")
            functions_.insert(w[1]);
        else if (w[0] == "event" && is_static(w[1]))
            handled_.push_back({f, line, w[1]});
        else if (w[0] == "doevent") {
            // One fired name made at run time is enough to switch off the event notes for all
            // files.
            if (is_static(w[1]))
                fired_.insert(w[1]);
            else
                dynamic_fire_ = true;
        }
    }

    // Reports the blocks still open and forgets them.
    void close_open_blocks(std::size_t f) {
        // Each block is reported at the line that opened it, not where the body ended.
        for (const auto& b : blocks_)
            error(f, b.line,
                  "\"" + b.kind + "\" has no \"" + std::string(closer_of(b.kind)) + "\"");
        blocks_.clear();
    }

    // The event being read (if any) runs into `what` without its event.end.
    void end_event_without_end(std::size_t f, const std::string& what) {
        // event_line_ doubles as the flag: above 0 an event is open, and event_name_ is its name.
        if (event_line_ > 0)
            error(f, event_line_,
                  "event \"" + event_name_ + "\" has no event.end: it runs into " + what);
        event_line_ = 0;
    }

    void closer(std::size_t f, int line, const std::string& kind, std::string_view word) {
        // Searches from the innermost block outwards, so a closer pairs with the nearest block of
        // its kind. The reverse iterator is turned into a forward one by std::prev(it.base()) for
        // the erase.
        auto it = std::find_if(blocks_.rbegin(), blocks_.rend(),
                               [&](const Block& b) { return b.kind == kind; });
        if (it == blocks_.rend()) {
            error(f, line,
                  "\"" + std::string(word) + "\" without " + (kind == "if" ? "an" : "a") + " \"" +
                      kind + "\"");
            return;
        }
        if (it != blocks_.rbegin()) {
            const Block& inner = blocks_.back();
            error(f, line,
                  "\"" + std::string(word) + "\" of the \"" + kind + "\" at line " +
                      std::to_string(it->line) + " crosses the \"" + inner.kind +
                      "\" opened at line " + std::to_string(inner.line));
        }
        // The blocks it crosses stay open: their own closers still come.
        if (word != "if.else") blocks_.erase(std::prev(it.base()));
    }

    void check_file(std::size_t f, const std::vector<std::pair<int, Statement>>& statements) {
        // Events and blocks do not carry over from one file to the next.
        blocks_.clear();
        event_line_ = 0;
        for (const auto& [line, st] : statements) {
            const auto& w = st.words;
            // Empty for a statement of one word, so the tests below need not check the size before
            // looking at it.
            const std::string second = w.size() > 1 ? w[1] : std::string();
            if (w[0] == "event" || w[0] == "function") {
                const bool ends = second == "end";
                // Leaving early does not end the body: open blocks stay open and their closers are
                // still expected.
                if (second == "exit") {
                } else if (ends) {
                    close_open_blocks(f);
                    if (w[0] == "event") {
                        if (event_line_ == 0) error(f, line, "\"event.end\" without an event");
                        event_line_ = 0;
                    } else if (event_line_ > 0) {
                        // Nothing returns here: it reports an error and the event runs on.
                        error(f, line,
                              "\"function.end\" inside event \"" + event_name_ +
                                  "\": an event ends with \"event.end\"");
                    }
                } else {
                    // A new header ends whatever came before it, so blocks left open are reported
                    // now and cannot pair with closers in the new body.
                    close_open_blocks(f);
                    end_event_without_end(f, w[0] + " \"" + second + "\" at line " +
                                                 std::to_string(line));
                    if (w[0] == "event") {
                        // Only an event is remembered as open. After a "function" header
                        // event_line_ is 0, which lets the following "function.end" pass.
                        event_line_ = line;
                        event_name_ = second;
                    }
                }
            } else if (w.size() == 1 && (w[0] == "if" || w[0] == "while" || w[0] == "for")) {
                // Only the bare keyword opens a block; the same keyword with further words goes on
                // to the branches below.
                blocks_.push_back({w[0], line});
            } else if (w[0] == "if" && (second == "else" || second == "end")) {
                closer(f, line, "if", second == "else" ? "if.else" : "if.end");
            } else if (w[0] == "while" && second == "end") {
                closer(f, line, "while", "while.end");
            } else if (w[0] == "for" && second == "next") {
                closer(f, line, "for", "for.next");
            } else if ((w[0] == "while" || w[0] == "for") && second == "exit" && w.size() == 2) {
                // All open blocks are searched, not just the innermost, since an exit commonly
                // sits in an "if" inside the loop.
                if (std::none_of(blocks_.begin(), blocks_.end(),
                                 [&](const Block& b) { return b.kind == w[0]; }))
                    error(f, line,
                          "\"" + w[0] + ".exit\" outside a \"" + w[0] +
                              "\" loop: it would leave a loop further down or fail");
            } else if (is_family_word(w[0])) {
                check_member(f, line, w);
            } else if (is_static(w[0]) && !w[0].empty()) {
                // Neither keyword nor family word, so it can only be a function of the script,
                // defined in any of the files.
                std::string name = user_command_name(w);
                if (!functions_.contains(name))
                    error(f, line,
                          "unknown word \"" + w[0] +
                              "\": no family word, keyword or function of that name");
            }
            // Runs whichever branch above took the statement, so calls in the arguments of an "if"
            // are checked as well.
            for (const auto& words : st.family_calls)
                check_member(f, line, words);
            for (const auto& call : st.calls)
                if (!functions_.contains(call))
                    error(f, line, "call of function \"" + call + "\", which is defined nowhere");
        }
        close_open_blocks(f);
        end_event_without_end(f, "the end of the file");
    }

    // A member word no command of the family has at its place is a likely typo: the statement
    // would call the script's function of that name, which does not exist.
    void check_member(std::size_t f, int line, const std::vector<std::string>& w) {
        std::vector<std::string_view> after;
        bool dynamic = false;
        for (std::size_t k = 1; k < w.size() && !w[k].empty(); ++k) {
            // A word made at run time is handed over as an empty view, which keeps the places of
            // the words after it.
            const bool known = is_static(w[k]);
            dynamic = dynamic || !known;
            after.emplace_back(known ? std::string_view(w[k]) : std::string_view());
        }
        // The index counts from the word after the family word: 0 means w[1], hence the "+ 1"
        // below. A negative result means no word is unknown.
        const int at = vyr::unknown_member_word(vyr::family_of(w[0]), after);
        if (at < 0) return;
        const std::string name = user_command_name(w);
        if (dynamic) {
            // The function it would call has a name made at run time: any of the family's.
            const std::string prefix = w[0] + ":";
            // One function whose name starts with the family word and ":" is enough to keep
            // silent, since the call might reach it.
            if (std::any_of(functions_.begin(), functions_.end(),
                            [&](const std::string& fn) { return fn.starts_with(prefix); }))
                return;
        } else if (functions_.contains(name)) {
            return;
        }
        const std::string& word = w[static_cast<std::size_t>(at) + 1];
        std::string message = "unknown member \"" + word + "\" ";
        if (at == 0) {
            message += "of the \"" + w[0] + "\" family";
        } else {
            std::string shown = w[0];
            // Shows the path up to and including the unknown word: for "a", "b", "c" with at = 1
            // it gives "a.b.c".
            for (std::size_t k = 1; k <= static_cast<std::size_t>(at) + 1; ++k)
                shown += "." + readable(w[k]);
            message += "in \"" + shown + "\"";
        }
        message += ": no command is written so";
        // With a word made at run time there is no fixed function name to quote.
        if (!dynamic) message += " and no function \"" + name + "\" is defined";
        error(f, line, std::move(message));
    }

    void report_events() {
        if (dynamic_fire_) return; // a name made at run time may fire any of them
        // An event handled in several places gets a note at each of them.
        for (const auto& h : handled_)
            if (!fired_.contains(h.name) && !fired_by_engine(h.name))
                findings_.push_back({h.file, h.line, true,
                                     "event \"" + h.name + "\" is handled but nothing fires it"});
    }

    std::vector<std::string> files_;
    std::vector<Finding> findings_;
    // Shared by all files and filled by collect_definitions; check_file and report_events only
    // read them.
    std::set<std::string> functions_, fired_;
    std::vector<Use> handled_;
    bool dynamic_fire_ = false;
    // The innermost block is last.
    std::vector<Block> blocks_;
    int event_line_ = 0;
    // Has a meaning only while event_line_ is above 0; it is not cleared when the event ends.
    std::string event_name_;
};

} // namespace

// Returns 2 for missing arguments or a bad path, otherwise the result of the check: 1 with errors,
// 0 with none or only notes.
int cmd_check(const std::vector<std::string>& args) {
    if (args.empty()) {
        print_usage("check");
        return 2;
    }
    std::vector<std::string> files;
    for (const auto& a : args) {
        std::error_code ec;
        // With an error code these calls do not throw; a path that cannot be looked up counts as
        // neither folder nor file and ends in the last branch.
        if (fs::is_directory(a, ec)) {
            std::vector<std::string> in_dir;
            for (const auto& entry : fs::directory_iterator(a, ec))
                if (entry.is_regular_file(ec) && entry.path().extension() == ".vys")
                    in_dir.push_back(entry.path().string());
            // A directory is listed in no particular order; sorting makes the output the same on
            // each run. Subfolders are not entered.
            std::sort(in_dir.begin(), in_dir.end());
            files.insert(files.end(), in_dir.begin(), in_dir.end());
        } else if (fs::is_regular_file(a, ec)) {
            // A file named directly is taken whatever its extension.
            files.push_back(a);
        } else {
            std::fprintf(stderr, "vyrc check: %s is neither a file nor a folder\n", a.c_str());
            // One bad path stops the command before any file is checked.
            return 2;
        }
    }
    // A folder without scripts gives an empty list, which yields no findings and returns 0.
    return Checker(std::move(files)).run();
}

} // namespace vyrc
