// The dispatcher: one table from a statement's first word to its family, in the order
// the words are tried, and the statements that belong to no family.
#include <array>
#include <utility>

#include "script/engine.h"
#include "script/expr.h"
#include "script/family_members.h"

namespace vyr {

namespace {

// The array length is tied to Family::Count, so one entry too many does not compile. Each word
// must be non-empty, because WordIndex reads its first byte.
constexpr std::array<std::pair<std::string_view, Family>, static_cast<std::size_t>(Family::Count)>
    kFamilyWords{{
        {"s", Family::Value},        {"?", Family::Choice},      {"for", Family::For},
        {"if", Family::If},          {"doevent", Family::DoEvent}, {"event", Family::Event},
        {"function", Family::Function}, {"return", Family::Return}, {"while", Family::While},
        {"time", Family::Time},      {"num", Family::Num},       {"draw", Family::Draw},
        {"var", Family::Var},        {"window", Family::Window}, {"str", Family::Str},
        {"mouse", Family::Mouse},    {"rs232", Family::Rs232},   {"robot", Family::Robot},
        {"screen", Family::Screen},  {"keyboard", Family::Keyboard}, {"path", Family::Path},
        {"browser", Family::Browser}, {"sci", Family::Sci},      {"menu", Family::Menu},
        {"disk", Family::Disk},      {"http", Family::Http},     {"inet", Family::Inet},
        {"sound", Family::Sound},    {"udp", Family::Udp},       {"ftp", Family::Ftp},
        {"extern", Family::Extern},  {"app", Family::App},       {"system", Family::System},
        {"vyr", Family::Vyr},        {"anim", Family::Anim},     {"reg", Family::Reg},
        {"shortcut", Family::Shortcut}, {"inputbox", Family::InputBox},
        {"treeview", Family::TreeView},
    }};

// Buckets by first byte so a lookup compares against one or two words.
struct WordIndex {
    // A row holds table positions for one first byte, with -1 for a free slot, since 0 is the
    // position of "s". Eight slots is a hard limit: the constructor leaves out a ninth word with
    // the same initial without notice, and the letter s already uses seven.
    std::array<std::array<std::int8_t, 8>, 128> bucket{};
    WordIndex() {
        for (auto& b : bucket) b.fill(-1);
        for (std::size_t i = 0; i < kFamilyWords.size(); ++i) {
            auto& b = bucket[static_cast<unsigned char>(kFamilyWords[i].first[0])];
            for (auto& slot : b)
                if (slot < 0) {
                    slot = static_cast<std::int8_t>(i);
                    break;
                }
        }
    }
};
const WordIndex kIndex;

ResultText value_statement(Engine& e) {
    const std::string& a0 = e.args[0];
    if (canonical_int(a0)) return a0;  // already the text its value would be written as
    if (is_int_expression(a0)) return int_to_text(eval_int(a0, 0));
    return a0;
}

// Only the first character of the condition counts: "1", "yes", "no" gives "yes", while "0" or an
// empty condition gives "no". With both alternatives empty, the condition itself is the result.
ResultText choice_statement(Engine& e) {
    if (e.args[1].empty() && e.args[2].empty()) return e.args[0];
    return (!e.args[0].empty() && e.args[0][0] == '1') ? e.args[1] : e.args[2];
}

// An installed handler that yields nothing keeps "http" statements from falling through to
// call_user_command, as they would with a null handler.
ResultText http_statement(Engine&) { return std::nullopt; }

}  // namespace

Family family_of(std::string_view word) {
    if (word.empty() || static_cast<unsigned char>(word[0]) >= 128) return Family::Count;
    // The bucket has matched the first byte; the words are a few bytes long, shorter to
    // compare in place than through a library call.
    for (std::int8_t i : kIndex.bucket[static_cast<unsigned char>(word[0])]) {
        if (i < 0) break;
        std::string_view w = kFamilyWords[static_cast<std::size_t>(i)].first;
        if (w.size() != word.size()) continue;
        std::size_t k = 1;
        while (k < w.size() && w[k] == word[k]) ++k;
        if (k == w.size()) return kFamilyWords[static_cast<std::size_t>(i)].second;
    }
    return Family::Count;
}

std::string_view family_word(Family f) {
    for (const auto& [word, family] : kFamilyWords)
        if (family == f) return word;
    return {};
}

void install_control_flow(Engine& e);
void install_event_statements(Engine& e);
void install_var_family(Engine& e);
void install_str_family(Engine& e);
void install_num_family(Engine& e);
void install_time_family(Engine& e);
void install_vyr_family(Engine& e);
void install_disk_family(Engine& e);

// A family that ends up without a handler is still recognized by family_of, but dispatch_statement
// sends its statements to call_user_command.
void install_core_families(Engine& e) {
    e.set_family(Family::Value, value_statement);
    e.set_family(Family::Choice, choice_statement);
    e.set_family(Family::Http, http_statement);
    install_control_flow(e);
    install_event_statements(e);
    install_var_family(e);
    install_str_family(e);
    install_num_family(e);
    install_time_family(e);
    install_vyr_family(e);
    install_disk_family(e);
}

// A caller that already knows the family can pass it and save the lookup; Family::Count asks for
// one by header[0]. Once closing is set, no statement runs.
ResultText Engine::dispatch_statement(Family family) {
    if (closing) return std::nullopt;
    Family f = family != Family::Count ? family : family_of(header[0]);
    if (f != Family::Count) {
        if (FamilyHandler h = families_[static_cast<std::size_t>(f)]) return h(*this);
    }
    return call_user_command();
}

ResultText Engine::call_user_command() {
    // A one-word name is the first word itself; the call reads it before anything can
    // change the header.
    if (header[1].empty()) {
        call_function(std::string_view(header[0]).substr(0, limits::kUserCommandName), args);
        return std::nullopt;
    }
    std::string name = header[0];
    for (int k = 1; k <= 3 && !header[static_cast<std::size_t>(k)].empty(); ++k)
        name.append(":").append(header[static_cast<std::size_t>(k)]);
    if (name.size() > limits::kUserCommandName) name.resize(limits::kUserCommandName);
    call_function(name, args);
    return std::nullopt;
}

// A problem is reported but does not stop the caller: the value from the evaluation is returned
// either way.
bool Engine::eval_condition(std::string_view text) {
    ConditionProblem problem;
    bool r = eval_condition_checked(text, problem);
    if (problem != ConditionProblem::None)
        report_script_error(
            "Cannot evaluate conditional expression. Check syntaxe and parenthesis.");
    return r;
}

// Header, args and the current line are copied into local text first, because the "error" event
// fired at the end may run statements that overwrite them. Errors during "_initialize" are
// dropped, reaching neither last_error nor the host.
void Engine::report_script_error(std::string_view message) {
    if (cur_event == "_initialize") return;
    static constexpr std::string_view kSep = "^\xA8~^~";

    std::string statement = header[0];
    for (std::size_t k = 1; k < header.size() && !header[k].empty(); ++k)
        statement.append(".").append(header[k]);
    // The first argument is written even when empty, and later ones stop at the first empty one,
    // so "for.next" without arguments becomes "for.next()".
    statement.append("(").append(args[0]);
    for (std::size_t k = 1; k < args.size() && !args[k].empty(); ++k)
        statement.append(",").append(args[k]);
    statement.append(")");

    std::string place;
    if (!cur_event.empty()) place = "event." + cur_event;
    else if (!cur_function.empty()) place = "function." + cur_function;

    std::string line_view;
    // cur_line may lie outside the code, for instance at -1 after if_missing_end, and line_view
    // then stays empty.
    if (cur_line >= 0 && cur_line < line_count()) {
        const CodeLine& cl = code()[static_cast<std::size_t>(cur_line)];
        if (!cl.target.empty()) line_view.append(cl.target).append("=");
        line_view.append(cl.text);
        for (char& c : line_view) {
            switch (c) {
            case code::kArgOpen: c = '('; break;
            case code::kArgClose: c = ')'; break;
            case code::kElemOpen: c = '['; break;
            case code::kElemClose: c = ']'; break;
            case code::kCondition: c = ' '; break;
            case code::kWordSep: c = '.'; break;
            default: break;
            }
        }
    }

    std::string record;
    record.append(place).append(kSep);
    record.append(std::to_string(cur_line)).append(kSep);
    record.append(message).append(kSep);
    record.append(statement).append(kSep);
    record.append(line_view).append(kSep);
    // Set before the host and the "error" event are called, so both can already read it.
    last_error = record;
    host().on_error(ErrorRecord{place, cur_line, message, statement, line_view, record});
    // The destructor lowers the depth on every way out, including an exception from fire_event.
    struct Sharing {
        int& depth;
        explicit Sharing(int& d) : depth(d) { ++depth; }
        ~Sharing() { --depth; }
    } sharing(budget_shared_);
    fire_event("error", true, 0, false);
}

}  // namespace vyr
