#include "values/variable_store.h"

namespace vyr {

int VariableStore::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

int VariableStore::find_or_create(std::string_view name) {
    auto it = index_.find(name);
    if (it != index_.end()) return it->second;
    int pos = count();
    vars_.emplace_back();
    vars_.back().name.assign(name);
    index_.emplace(std::string(name), pos);
    return pos;
}

bool VariableStore::set_element(int pos, std::int64_t n, std::string_view text) {
    if (n < 0 || n > kMaxElement) return false;
    Variable& v = at(pos);
    auto idx = static_cast<std::size_t>(n);
    if (n > v.highest) {
        if (v.elements.size() <= idx) v.elements.resize(idx + 1);
        // Elements between the old end and n read as empty even if they once held text.
        for (auto k = static_cast<std::size_t>(v.highest + 1); k < idx; ++k) v.elements[k].clear();
        v.highest = n;
    }
    v.elements[idx].assign(text);
    return true;
}

void VariableStore::set_whole(int pos, std::string_view joined) {
    Variable& v = at(pos);
    std::size_t parts = 0;
    auto put = [&](std::string_view part) {
        if (v.elements.size() <= parts) v.elements.emplace_back();
        v.elements[parts].assign(part);
        ++parts;
    };
    std::size_t start = 0;
    for (;;) {
        std::size_t sep = joined.find("^^", start);
        if (sep == std::string_view::npos) break;
        put(joined.substr(start, sep - start));
        start = sep + 2;
    }
    if (start < joined.size()) put(joined.substr(start));
    // An empty array still holds element 0 with whatever text it had.
    v.elements.resize(parts == 0 ? 1 : parts);
    v.highest = static_cast<std::int64_t>(parts) - 1;
}

std::string VariableStore::whole_text(int pos) const {
    const Variable& v = at(pos);
    std::string out;
    for (std::int64_t k = 0; k <= v.highest; ++k) {
        if (k > 0) out += "^^";
        out += v.elements[static_cast<std::size_t>(k)];
    }
    return out;
}

void VariableStore::remove(int pos) {
    index_.erase(at(pos).name);
    vars_.erase(vars_.begin() + pos);
    for (auto& [name, p] : index_)
        if (p > pos) --p;
}

void VariableStore::clear() {
    vars_.clear();
    index_.clear();
}

}  // namespace vyr
