#pragma once
#include <span>
#include <string_view>

#include "script/family.h"

namespace vyr {

// The statements each family answers, as the name words after the family word joined by ".".
// A word in capitals stands for a name the script chooses (a window, an image, an event, a
// function); "" is the family word alone, as in `if(...)`. The reference for script authors
// has an entry for every one, and `vyrc check` holds statements against them to spot typos.
struct FamilyMembers {
    Family family;
    bool keyword; // a statement of the language itself, not a command family
    std::span<const std::string_view> members;
};

// The family word of a family ("str" for Family::Str); empty for Family::Count.
std::string_view family_word(Family f);

// The members of a family.
const FamilyMembers& family_members(Family f);

// True when a member's name word is a placeholder for a name chosen by the script.
bool is_placeholder_word(std::string_view word);

// Checks the name words that follow a family word against the family's members: the place
// (from 0) of the first word no member has there, or -1 when the words can be a member. A
// member's capitals take any word; a word made at run time is passed as the empty text and
// fits anything.
int unknown_member_word(Family f, std::span<const std::string_view> words);

} // namespace vyr
