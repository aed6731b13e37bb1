#include "script/engine.h"

#include <chrono>
#include <thread>

#include "script/expr.h"

namespace vyr {

// The steady clock has an arbitrary starting point but never runs backwards, so the value is
// useful only for differences.
std::uint64_t HostServices::tick_ms() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
std::string HostServices::window_group(int) { return {}; }
void HostServices::sleep_ms(std::uint64_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
void HostServices::show_message(std::string_view) {}
void HostServices::on_error(const ErrorRecord&) {}
FileDialogResult HostServices::file_dialog(const FileDialogRequest&) { return {}; }
void HostServices::on_event(std::string_view, int, EventOutcome) {}

// null_host_ takes the place of a null host, so host_ points at an object either way.
Engine::Engine(HostServices* host)
    : random(static_cast<std::uint32_t>(
          std::chrono::system_clock::now().time_since_epoch().count())),
      host_(host ? host : &null_host_) {
    install_core_families(*this);
}

void Engine::set_host(HostServices* host) { host_ = host ? host : &null_host_; }

// The returned function refers to the engine and must not outlive it. The mask clears the top bit,
// so the int is never negative: 0xFFFFFFFF becomes 2147483647.
RandomSource random_source(Engine& e) {
    return [&e] { return static_cast<int>(e.random() & 0x7FFFFFFF); };
}

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// "the text after <word> and one byte begins with <what>"
bool after_word(std::string_view s, std::string_view word, std::string_view what) {
    // The length test must come before the second substr, which throws when its position lies past
    // the end.
    return starts_with(s, word) && s.size() > word.size() &&
           starts_with(s.substr(word.size() + 1), what);
}

BlockRole classify(std::string_view s) {
    if (after_word(s, "while", "end")) return BlockRole::WhileClose;
    if (starts_with(s, "while\x8F")) return BlockRole::WhileOpen;
    if (after_word(s, "for", "next")) return BlockRole::ForClose;
    if (starts_with(s, "for\x8F")) return BlockRole::ForOpen;
    // The "end" and "else" forms must be tested first, since whatever remains is taken as an
    // opener.
    if (starts_with(s, "if")) {
        if (after_word(s, "if", "end")) return BlockRole::IfClose;
        if (after_word(s, "if", "else")) return BlockRole::IfMiddle;
        return BlockRole::IfOpen;
    }
    return BlockRole::None;
}

}  // namespace

void Engine::load_code(std::string_view text) {
    code_.clear();
    roles_.clear();
    plans_.clear();
    event_name_list_.clear();
    event_handlers_.clear();
    functions_.clear();
    fire_cache_.clear();
    load_warnings.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\b' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(i, end - i);
        i = end;
        if (line.size() > limits::kCodeLine) {
            load_warnings.push_back("line " + std::to_string(code_.size()) +
                                    " is longer than the longest line the engine runs; cut");
            line = line.substr(0, limits::kCodeLine);
        }
        int index = line_count();
        register_line(index, line);
        CodeLine cl;
        if (!line.empty() && line[0] == '&') {
            std::size_t eq = line.find('=');
            if (eq == std::string_view::npos) {
                cl.target.assign(line.substr(1));
            } else {
                cl.target.assign(line.substr(1, eq - 1));
                cl.text.assign(line.substr(eq + 1));
            }
        } else {
            cl.text.assign(line);
        }
        roles_.push_back(classify(cl.text));
        cl.plain = cl.text.find(code::kElemOpen) == std::string::npos &&
                   cl.text.find(code::kElemClose) == std::string::npos;
        // Expansion splices at and after an element's 0x0E, so a first word that ends
        // before any element is the word the statement will have.
        constexpr char kWordEnds[] = {code::kWordSep, code::kArgOpen, code::kElemOpen,
                                      code::kElemClose};
        std::size_t word_end = cl.text.find_first_of(kWordEnds, 0, sizeof kWordEnds);
        if (word_end != std::string::npos &&
            (cl.text[word_end] == code::kWordSep || cl.text[word_end] == code::kArgOpen))
            cl.family = family_of(std::string_view(cl.text).substr(0, word_end));
        LinePlan plan = make_line_plan(cl.text);
        plan.plain_target = plain_reference(cl.target);
        plans_.push_back(std::move(plan));
        code_.push_back(std::move(cl));
    }
    for (auto& cache : scan_cache_) cache.assign(code_.size(), -2);
}

void Engine::register_line(int index, std::string_view line) {
    if (!line.empty() && line[0] == '&') {
        std::size_t eq = line.find('=');
        line = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    }
    // First two fields, split at 0x8E, stopping at 0x8F, "=" or the end.
    std::string_view fields[2];
    int n = 0;
    std::size_t start = 0;
    // The loop runs one step past the last byte so that the end of the line closes a field too:
    // "event", 0x8E, "click" yields "event" and "click".
    for (std::size_t k = 0; k <= line.size() && n < 2; ++k) {
        char c = k < line.size() ? line[k] : '\0';
        if (k == line.size() || c == '\x8E' || c == '\x8F' || c == '=') {
            fields[n++] = line.substr(start, k - start);
            if (k == line.size() || c != '\x8E') break;
            start = k + 1;
        }
    }
    if (n < 2 || fields[1] == "end" || fields[1] == "exit") return;
    if (fields[0] == "event") {
        if (static_cast<int>(event_handlers_.size()) >= limits::kEventHandlers) {
            load_warnings.push_back("more than 5000 event handlers; \"" + std::string(fields[1]) +
                                    "\" at line " + std::to_string(index) + " is not registered");
            return;
        }
        event_name_list_.append(fields[1]).append("--");
        // Handlers that share a name are all kept, in line order, unlike functions.
        event_handlers_.emplace_back(std::string(fields[1]), index);
    } else if (fields[0] == "function") {
        if (static_cast<int>(functions_.size()) >= limits::kFunctions) {
            load_warnings.push_back("more than 6000 functions; \"" + std::string(fields[1]) +
                                    "\" at line " + std::to_string(index) + " is not registered");
            return;
        }
        functions_.emplace(std::string(fields[1]), index);  // the first definition wins
    }
}

// Clearing the memo would invalidate references handed out earlier, so it waits until run_nesting_
// is 0.
const Engine::FireInfo& Engine::fire_info(std::string_view full_name) {
    auto it = fire_cache_.find(full_name);
    if (it != fire_cache_.end()) return it->second;
    // Scripts may fire names they make up at run time; keep the memo bounded.
    if (fire_cache_.size() > 4096 && run_nesting_ == 0) fire_cache_.clear();
    FireInfo info;
    // This is a substring test on the joined names, so part of a name also counts as listed, while
    // lines takes exact matches only.
    info.listed = event_name_list_.find(full_name) != std::string::npos;
    if (info.listed)
        for (const auto& [name, line] : event_handlers_)
            if (name == full_name) info.lines.push_back(line);
    return fire_cache_.emplace(std::string(full_name), std::move(info)).first->second;
}

bool Engine::is_registered_event(std::string_view name) { return fire_info(name).listed; }

int Engine::scan_forward(Scan kind, int from_line) {
    auto& cache = scan_cache_[static_cast<std::size_t>(kind)];
    if (from_line < 0 || from_line >= line_count()) return -1;
    int& memo = cache[static_cast<std::size_t>(from_line)];
    if (memo != -2) return memo;
    BlockRole open = BlockRole::IfOpen, close = BlockRole::IfClose;
    if (kind == Scan::While) open = BlockRole::WhileOpen, close = BlockRole::WhileClose;
    if (kind == Scan::For) open = BlockRole::ForOpen, close = BlockRole::ForClose;
    int depth = 1;
    int found = -1;
    for (int k = from_line + 1; k < line_count(); ++k) {
        BlockRole r = roles_[static_cast<std::size_t>(k)];
        if (r == open) {
            ++depth;
        } else if (r == close) {
            if (--depth == 0) {
                found = k;
                break;
            }
        } else if (kind == Scan::IfFalse && r == BlockRole::IfMiddle && depth == 1) {
            found = k;
            break;
        }
    }
    // A failed search is stored as well, so a missing end costs one scan per line and kind.
    memo = found;
    return found;
}

}  // namespace vyr
