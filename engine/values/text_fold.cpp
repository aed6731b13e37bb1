/*
 * Builds four 256-entry byte tables at start-up and folds texts by looking up each byte in one of
 * them. The public accessors hand out references to these shared constant tables, so callers can
 * keep pointers to them. For the locale folding, locale_fold_for first validates both texts and
 * picks a mode, which must then be passed to locale_fold for each of the two. The Utf8 mode relies
 * on that validation, since it treats the byte after C3 as a continuation byte without checking
 * its structure.
 */
#include "values/text_fold.h"

namespace vyr {

namespace {

ByteMap make_identity() {
    ByteMap m{};
    for (unsigned i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(i);
    return m;
}

// Both directions start from the identity, so bytes outside the letters map to themselves; upper
// and lower case lie 32 apart.
ByteMap make_ascii(bool to_lower) {
    ByteMap m = make_identity();
    for (unsigned c = 'A'; c <= 'Z'; ++c) {
        if (to_lower) m[c] = static_cast<unsigned char>(c + 32);
        else m[c + 32] = static_cast<unsigned char>(c);
    }
    return m;
}

ByteMap make_latin1_lower() {
    ByteMap m = make_ascii(true);
    for (unsigned c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) m[c] = static_cast<unsigned char>(c + 0x20);
    return m;
}

// These are set up during static initialisation, so initialisers of globals in other source files
// must not rely on them.
const ByteMap kIdentity = make_identity();
const ByteMap kAsciiLower = make_ascii(true);
const ByteMap kAsciiUpper = make_ascii(false);
const ByteMap kLatin1Lower = make_latin1_lower();

bool is_cont(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

const ByteMap& identity_bytes() { return kIdentity; }
const ByteMap& ascii_lower_bytes() { return kAsciiLower; }
const ByteMap& ascii_upper_bytes() { return kAsciiUpper; }

std::string map_bytes(std::string_view text, const ByteMap& map) {
    std::string out(text.size(), '\0');
    // The index goes through unsigned char because a plain char from 0x80 up may be negative.
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
    return out;
}

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte: no overlong forms,
        // no surrogates, nothing above U+10FFFF.
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // E0 followed by a byte below A0 would encode a value under U+0800, which fits in two
            // bytes.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // Reached by a stray continuation byte (80..BF), by C0 and C1, and by F5..FF.
            return false;
        }
        // This must come before p[i + 1] is read: a text ending in a lone C3 has one byte left,
        // needs two, and is rejected here.
        if (n - i < len) return false;
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if (!is_cont(p[i + k])) return false;
        i += len;
    }
    return true;
}

// One invalid text puts both into Latin1. Pure ASCII counts as valid UTF-8 and folds the same
// either way.
LocaleFold locale_fold_for(std::string_view a, std::string_view b) {
    return is_valid_utf8(a) && is_valid_utf8(b) ? LocaleFold::Utf8 : LocaleFold::Latin1;
}

std::string locale_fold(std::string_view text, LocaleFold mode) {
    if (mode == LocaleFold::Latin1) return map_bytes(text, kLatin1Lower);
    std::string out = map_bytes(text, kAsciiLower);
    // Valid UTF-8: every C3 is a lead byte followed by its continuation byte.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) != 0xC3) continue;
        auto c = static_cast<unsigned char>(out[i + 1]);
        // For example C3 89 (É) becomes C3 A9 (é). C3 97 is the multiplication sign, and C3 9F (ß)
        // lies past the range.
        if (c >= 0x80 && c <= 0x9E && c != 0x97) out[i + 1] = static_cast<char>(c + 0x20);
        ++i;
    }
    return out;
}

}  // namespace vyr
