#pragma once
// The one engine-wide table of script variables. Every value is text and every variable
// is an array of element texts; a variable's position is its script-visible number.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vyr {

struct Variable {
    std::string name;
    std::vector<std::string> elements{std::string()};  // never empty
    std::int64_t highest = 0;  // counted elements minus one; -1 marks an empty array
};

class VariableStore {
public:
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
    Variable& at(int pos) { return vars_[static_cast<std::size_t>(pos)]; }
    const Variable& at(int pos) const { return vars_[static_cast<std::size_t>(pos)]; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<Variable> vars_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> index_;
};

}  // namespace vyr
