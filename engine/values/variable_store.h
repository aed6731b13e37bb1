#pragma once
// The one engine-wide table of script variables. Every value is text and every variable
// is an array of element texts; a variable's position is its script-visible number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

struct Variable {
    std::string name;
    std::vector<std::string> elements{std::string()};  // never empty
    std::int64_t highest = 0;  // counted elements minus one; -1 marks an empty array
};

class VariableStore {
public:
    VariableStore() = default;
    // A copy is a layout of its own: positions cached against the original stay theirs.
    VariableStore(const VariableStore& o) : vars_(o.vars_), slots_(o.slots_) {}
    VariableStore& operator=(const VariableStore& o) {
        vars_ = o.vars_;
        slots_ = o.slots_;
        layout_ = next_layout();
        return *this;
    }

    // Writes beyond this element number are refused: one script line could otherwise ask
    // for billions of elements and take the machine's memory.
    static constexpr std::int64_t kMaxElement = 10'000'000;

    int find(std::string_view name) const;
    int find_or_create(std::string_view name);
    // False when the element number is beyond kMaxElement.
    bool set_element(int pos, std::int64_t n, std::string_view text);
    void set_whole(int pos, std::string_view joined);
    std::string whole_text(int pos) const;
    void remove(int pos);
    void clear();

    int count() const { return static_cast<int>(vars_.size()); }
    // Changes whenever variables may have moved to other positions (a variable removed,
    // the store cleared or replaced); new variables only join at the end. A position kept
    // with the layout it was found in stays right while the layout is the same.
    std::uint64_t layout() const { return layout_; }
    Variable& at(int pos) { return vars_[static_cast<std::size_t>(pos)]; }
    const Variable& at(int pos) const { return vars_[static_cast<std::size_t>(pos)]; }

    static std::uint64_t hash(std::string_view s) noexcept {
        // Names are short: FNV-1a is quick on them.
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return h ^ (h >> 29);
    }

private:
    // Open addressing over positions; the names live in the variables themselves.
    struct Slot {
        std::uint32_t tag = 0;  // upper hash bits, to skip most name comparisons
        std::int32_t pos = -1;
    };
    void insert_slot(std::uint64_t h, int pos);
    void rebuild_index();
    static std::uint64_t next_layout();
    std::vector<Variable> vars_;
    std::vector<Slot> slots_ = std::vector<Slot>(16);
    std::uint64_t layout_ = next_layout();
};

}  // namespace vyr
