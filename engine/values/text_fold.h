#pragma once
// Case folding of byte texts for comparisons "without regard to case".
//
// Two foldings exist. The ASCII folding maps A-Z to a-z and nothing else. The locale
// folding (str:replace) also folds accented letters; since a script's texts are UTF-8 or
// single-byte, it is decided per comparison:
//  - when both texts are valid UTF-8, ASCII letters fold, and so do the Latin-1 Supplement
//    capitals U+00C0..U+00DE except U+00D7 (the multiplication sign), to U+00E0..U+00FE.
//    In UTF-8 these are C3 80..C3 9E -> C3 A0..C3 BE: only the second byte changes.
//  - otherwise both texts are read as Latin-1: ASCII letters fold, and so do the bytes
//    C0..DE except D7, to E0..FE.
// No other letters fold (no Greek, Cyrillic, Latin Extended; no ß/ẞ or ÿ/Ÿ). Both foldings
// keep every text at its length, so a position found in folded texts is a position in
// the original ones.
#include <array>
#include <string>
#include <string_view>

namespace vyr {

using ByteMap = std::array<unsigned char, 256>;

const ByteMap& identity_bytes();
const ByteMap& ascii_lower_bytes();
const ByteMap& ascii_upper_bytes();

// Every byte of text replaced through map.
std::string map_bytes(std::string_view text, const ByteMap& map);

bool is_valid_utf8(std::string_view text);

enum class LocaleFold { Utf8, Latin1 };

// The folding to apply when a and b are compared.
LocaleFold locale_fold_for(std::string_view a, std::string_view b);
std::string locale_fold(std::string_view text, LocaleFold mode);

}  // namespace vyr
