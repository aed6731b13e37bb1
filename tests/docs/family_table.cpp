// Prints the families and their member statements, one line each:
// WORD<TAB>keyword|family<TAB>MEMBER (MEMBER empty for the family word alone).
#include <cstdio>
#include <string>

#include "script/family_members.h"

int main() {
    for (int i = 0; i < static_cast<int>(vyr::Family::Count); ++i) {
        const auto f = static_cast<vyr::Family>(i);
        const vyr::FamilyMembers& fm = vyr::family_members(f);
        const std::string word(vyr::family_word(f));
        // Each family has its own word that the dispatcher routes back to it, and a row.
        if (word.empty() || vyr::family_of(word) != f || fm.family != f || fm.members.empty()) {
            std::fprintf(stderr, "family %d: no word of its own, or no members\n", i);
            return 1;
        }
        for (std::string_view m : fm.members)
            std::printf("%s\t%s\t%.*s\n", word.c_str(), fm.keyword ? "keyword" : "family",
                        static_cast<int>(m.size()), m.data());
    }
    return 0;
}
