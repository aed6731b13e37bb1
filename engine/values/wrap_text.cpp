/*
 * Two separate passes over a text, each building a new string. One rewrites line ends as it meets
 * them. The other scans ahead while remembering where the current line began and the last place it
 * could end; once the column passes the limit, or a break already in the text is met, it copies
 * the line out and starts the next one right after that place.
 */
#include "values/wrap_text.h"

#include "values/text_fold.h"

namespace vyr {

std::string adjust_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            out += "\r\n";
        } else if (c == '\r') {
            out += "\r\n";
            // CR LF is taken as one break; otherwise its LF would add a second one.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

bool is_break_char(char c) { return c == ' ' || c == ',' || c == '-' || c == '.'; }
bool is_quote(char c) { return c == '"' || c == '\''; }

// b must be at least as long as a, which the caller's length test ensures.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    const ByteMap& fold = ascii_lower_bytes();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold[static_cast<unsigned char>(a[i])] != fold[static_cast<unsigned char>(b[i])])
            return false;
    return true;
}

}  // namespace

std::string wrap_text(std::string_view text, std::string_view brk, std::int32_t max_column) {
    std::string out;
    if (brk.empty()) return std::string(text);
    out.reserve(text.size() + text.size() / 8);
    const std::size_t n = text.size();
    std::size_t pos = 0, line_start = 0, opportunity = 0;
    std::int64_t column = 1;
    char quote = 0;
    bool existing = false;
    while (pos < n) {
        const char c = text[pos];
        // A byte that begins a break but does not complete one is still looked at as a
        // break character or a quote.
        if (quote == 0 && c == brk[0] && n - pos >= brk.size() &&
            same_ignoring_case(text.substr(pos, brk.size()), brk)) {
            pos += brk.size() - 1;
            opportunity = pos;
            existing = true;
        } else if (quote == 0 && is_break_char(c)) {
            opportunity = pos;
        } else if (is_quote(c)) {
            if (quote == c) quote = 0;
            else if (quote == 0) quote = c;
        }
        ++pos;
        ++column;
        // An open quote puts off breaking but the column keeps counting, so an over-long line is
        // ended after the closing quote, at the last opportunity before it.
        if (quote != 0 || !(existing || (column > max_column && opportunity > line_start)))
            continue;
        column = static_cast<std::int64_t>(pos) - static_cast<std::int64_t>(opportunity);
        out.append(text.substr(line_start, opportunity - line_start + 1));
        // Only the scan moves on here. The skipped bytes are still copied, because the next line
        // starts at opportunity + 1.
        if (!is_quote(text[pos - 1]))
            while (pos < n && (is_break_char(text[pos]) || text[pos] == '\r' || text[pos] == '\n'))
                ++pos;
        // A break found in the text was copied with its line, so it is not inserted again.
        if (!existing && n - pos > 1) out.append(brk);
        line_start = opportunity + 1;
        existing = false;
    }
    if (line_start < n) out.append(text.substr(line_start));
    return out;
}

}  // namespace vyr
