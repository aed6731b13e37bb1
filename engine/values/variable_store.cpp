#include "values/variable_store.h"

#include <atomic>

namespace vyr {

namespace {

// Names are a few bytes long; a call to memcmp costs more than comparing them here.
inline bool same_name(const std::string& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const char* p = a.data();
    for (std::size_t i = 0; i < b.size(); ++i)
        if (p[i] != b[i]) return false;
    return true;
}

}  // namespace

// Unique across stores, so a position kept for one store never passes for another's.
std::uint64_t VariableStore::next_layout() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

int VariableStore::find(std::string_view name) const {
    const std::uint64_t h = hash(name);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    const std::size_t mask = slots_.size() - 1;
    // The mask works as a modulo because the table size is a power of two. The table is at most
    // half full, so the walk reaches a free slot and ends even for an unknown name.
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.pos < 0) return -1;
        if (s.tag == tag && same_name(vars_[static_cast<std::size_t>(s.pos)].name, name))
            return s.pos;
    }
}

// Doesn't look for duplicates, so the caller must know that the name is not indexed yet and that a
// slot is free.
void VariableStore::insert_slot(std::uint64_t h, int pos) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].pos >= 0) i = (i + 1) & mask;
    slots_[i] = Slot{static_cast<std::uint32_t>(h >> 32), pos};
}

void VariableStore::rebuild_index() {
    // Twice the variable count plus two leaves room for the next insertion: 9 variables need 20
    // slots and get 32.
    std::size_t cap = 16;
    while (cap < vars_.size() * 2 + 2) cap *= 2;
    slots_.assign(cap, Slot{});
    for (std::size_t p = 0; p < vars_.size(); ++p)
        insert_slot(hash(vars_[p].name), static_cast<int>(p));
}

int VariableStore::find_or_create(std::string_view name) {
    int found = find(name);
    if (found >= 0) return found;
    int pos = count();
    // This may move all variables in memory, so references obtained from at() before the call must
    // not be used after it.
    vars_.emplace_back();
    vars_.back().name.assign(name);
    // The new variable is already in the vector, so a rebuild indexes it too and insert_slot must
    // not run as well.
    if (vars_.size() * 2 > slots_.size()) rebuild_index();
    else insert_slot(hash(name), pos);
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
    // Text after the last separator counts if there is any: "a^^b" gives two elements, "^^a" gives
    // an empty one and a, but "a^^" gives just a, and empty text gives none.
    if (start < joined.size()) put(joined.substr(start));
    // An empty array still holds element 0 with whatever text it had.
    v.elements.resize(parts == 0 ? 1 : parts);
    v.highest = static_cast<std::int64_t>(parts) - 1;
}

// An empty last element does not survive a round trip: a followed by an empty element gives "a^^",
// which set_whole reads as one element.
std::string VariableStore::whole_text(int pos) const {
    const Variable& v = at(pos);
    std::string out;
    for (std::int64_t k = 0; k <= v.highest; ++k) {
        if (k > 0) out += "^^";
        out += v.elements[static_cast<std::size_t>(k)];
    }
    return out;
}

// Later variables move down by one, so every position changes: rebuild.
void VariableStore::remove(int pos) {
    vars_.erase(vars_.begin() + pos);
    layout_ = next_layout();
    rebuild_index();
}

void VariableStore::clear() {
    vars_.clear();
    layout_ = next_layout();
    rebuild_index();
}

}  // namespace vyr
