// Arrays loaded from and saved to files, their elements cut at a separator byte.
#include <algorithm>
#include <string_view>

#include "files/disk_internal.h"
#include "script/code_file.h"
#include "script/engine.h"

namespace vyr::disk {

namespace {

constexpr std::string_view kStoreLimit =
    "Invalid variable index, index out of bound or unknown variable command.";

R load_array(Engine& e, bool append) {
    const std::string path = script_path(e.args[0]);
    const std::string name = e.args[1];
    const char sep = separator_of(e.args[2]);
    // The whole text is read before the array is touched, so a read that fails leaves it
    // as it was. A file that cannot be opened reads as the empty text, as for a load:
    // one empty part.
    std::string text;
    if (read_text(path, text) == Io::Failed) {
        e.report_script_error(kCannotRead);
        return std::nullopt;
    }
    const int pos = e.vars.find_or_create(name);
    Variable& v = e.vars.at(pos);
    const std::int64_t start = append ? v.highest + 1 : 0;
    const std::string_view all(text);
    const auto parts = static_cast<std::int64_t>(std::count(all.begin(), all.end(), sep)) + 1;
    const std::int64_t end = std::min(start + parts, VariableStore::kMaxElement + 1);
    if (end > static_cast<std::int64_t>(v.elements.size()))
        v.elements.reserve(static_cast<std::size_t>(end));

    // Element by element, as set_element stores them: elements that already exist keep
    // their room for the new text.
    std::int64_t n = start;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = all.find(sep, from);
        const std::string_view part =
            all.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (!e.vars.set_element(pos, n, part)) {
            e.report_script_error(kStoreLimit);
            break;
        }
        ++n;
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return std::nullopt;
}

R save_array(Engine& e, bool encode) {
    const std::string path = script_path(e.args[0]);
    const std::string name = e.args[1];
    const char sep = separator_of(e.args[2]);
    const Variable& v = e.vars.at(e.vars.find_or_create(name));
    std::string out;
    try {
        // Element 0 is written even when the array is empty (highest index -1), as its
        // text is still held.
        std::size_t total = v.elements[0].size();
        for (std::int64_t k = 1; k <= v.highest; ++k)
            total += 1 + v.elements[static_cast<std::size_t>(k)].size();
        out.reserve(total);
        out += v.elements[0];
        for (std::int64_t k = 1; k <= v.highest; ++k) {
            out += sep;
            out += v.elements[static_cast<std::size_t>(k)];
        }
    } catch (const std::exception&) {
        e.report_script_error(kCannotWrite);
        return std::nullopt;
    }
    if (encode) complement_bytes(out);
    if (write_file(path, out) == Io::Failed) e.report_script_error(kCannotWrite);
    return std::nullopt;
}

}  // namespace

R file_load_array(Engine& e) { return load_array(e, false); }
R file_load_array_append(Engine& e) { return load_array(e, true); }
R file_save_array(Engine& e) { return save_array(e, false); }
R file_save_array_encode(Engine& e) { return save_array(e, true); }

}  // namespace vyr::disk
