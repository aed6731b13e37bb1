/*
 * Maps script words and window pointers to slot indices, -1 meaning no match.
 */
#include "windows/window_table.h"

#include "script/expr.h"

namespace vyr::gui {

int WindowTable::resolve(std::string_view word) const {
    if (word.empty()) return -1;
    // Skips the occupied() check, so 0 comes back even while that slot is empty.
    if (word == "main") return 0;
    int i = eval_int(word, -1);
    return occupied(i) ? i : -1;
}

int WindowTable::count() const {
    int n = 0;
    for (const auto& s : entries)
        if (s.window) ++n;
    return n;
}

int WindowTable::index_of(const HostWindow* w) const {
    // A null w yields the first empty slot.
    for (int i = 0; i < kSize; ++i)
        if (entries[static_cast<std::size_t>(i)].window == w) return i;
    return -1;
}

}  // namespace vyr::gui
