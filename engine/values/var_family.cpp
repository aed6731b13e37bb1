// The "var" family: direct access to the variable store.
#include <algorithm>

#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

using R = ResultText;

// An unknown name counts as 0 and is not created. With ex, an array whose element 0 is empty also
// counts as 0, whatever follows it.
R array_count(Engine& e, bool ex) {
    int pos = e.vars.find(e.args[0]);
    if (pos < 0) return "0";
    const Variable& v = e.vars.at(pos);
    if (ex && v.elements[0].empty()) return "0";
    return std::to_string(v.highest + 1);
}

R array_getstring(Engine& e) {
    // Asking for an unknown name creates the variable, which then yields empty text.
    int pos = e.vars.find_or_create(e.args[0]);
    const Variable& v = e.vars.at(pos);
    const std::string& sep = e.args[1];
    std::string out = v.elements[0];
    // The length is tested before each append, so the text can overshoot by one separator and one
    // element; the resize below cuts it to the limit.
    for (std::int64_t k = 1; k <= v.highest && out.size() < limits::kArrayString; ++k) {
        out += sep;
        out += v.elements[static_cast<std::size_t>(k)];
    }
    if (out.size() > limits::kArrayString) out.resize(limits::kArrayString);
    return out;
}

R array_clear(Engine& e) {
    int pos = e.vars.find(e.args[0]);
    if (pos < 0) return std::nullopt;
    Variable& v = e.vars.at(pos);
    // This is the number of leading elements to keep.
    std::int32_t keep = eval_int(e.args[1], 0);
    // A negative keep count is read as 0: clear everything.
    if (keep <= 0) {
        v.elements.resize(1);
        v.elements[0].clear();
        // An array that had elements ends with one empty element and a count of 1, while an empty
        // array (highest -1) stays empty.
        if (v.highest >= 1) v.highest = 0;
    } else {
        // Elements are dropped but not added here. Keeping 2 of 5 leaves two elements and highest
        // 1; keeping 9 of 5 changes nothing.
        if (v.elements.size() > static_cast<std::size_t>(keep)) v.elements.resize(static_cast<std::size_t>(keep));
        if (v.highest >= keep) v.highest = keep - 1;
    }
    return std::nullopt;
}

R array_remove(Engine& e) {
    int pos = e.vars.find_or_create(e.args[0]);
    Variable& v = e.vars.at(pos);
    std::int32_t n = eval_int(e.args[1], 0);
    // An empty array has highest -1, so any n from 0 up is refused here and the erase below has an
    // element to work on.
    if (n < 0 || n > v.highest) return std::nullopt;
    v.elements.erase(v.elements.begin() + n);
    --v.highest;
    // Removing the last counted element leaves one empty element rather than an empty array, so
    // the count reads 1 afterwards.
    if (v.highest < 0) {
        v.elements.assign(1, std::string());
        v.highest = 0;
    }
    if (v.elements.empty()) v.elements.emplace_back();
    return std::nullopt;
}

R array_insert(Engine& e) {
    int pos = e.vars.find_or_create(e.args[0]);
    std::int32_t n = eval_int(e.args[1], 0);
    if (n < 0) return std::nullopt;
    // Taken after find_or_create, because adding a variable can move the whole vector and
    // invalidate earlier references.
    Variable& v = e.vars.at(pos);
    // Inside the counted range the later elements move up: inserting x at 1 into a, b, c gives a,
    // x, b, c and highest 3. The resize drops spare elements beyond the count.
    if (n <= v.highest) {
        v.elements.insert(v.elements.begin() + n, e.args[2]);
        ++v.highest;
        v.elements.resize(static_cast<std::size_t>(v.highest) + 1);
    } else if (!e.vars.set_element(pos, n, e.args[2])) {
        e.report_script_error(
            "Invalid variable index, index out of bound or unknown variable command.");
    }
    return std::nullopt;
}

R array_sort(Engine& e) {
    int pos = e.vars.find(e.args[0]);
    if (pos < 0) return std::nullopt;
    Variable& v = e.vars.at(pos);
    auto key_less = [](const std::string& a, const std::string& b) {
        // Folding to upper case decides where the signs between Z and a go: "_" (95) sorts after
        // the letters (65..90). Bytes from 128 up compare as unsigned and come last.
        auto up = [](char c) {
            auto u = static_cast<unsigned char>(c);
            return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 32) : u;
        };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return up(x) < up(y); });
    };
    // Spare elements beyond highest stay out of the sort, and highest -1 gives an empty range.
    auto end = v.elements.begin() + (v.highest + 1);
    // Texts differing just in ASCII case compare equal, so stability keeps them in their previous
    // order.
    std::stable_sort(v.elements.begin(), end, key_less);
    return std::nullopt;
}

R inc_dec(Engine& e, bool dec) {
    const std::string name = e.args[0];
    const std::string a1 = e.args[1], a2 = e.args[2], a3 = e.args[3];
    int pos = e.vars.find(name);
    // A missing variable starts at "0"; if it can't be set, there is no result.
    if (pos < 0 && e.set_variable(name, "0") < 0) return std::nullopt;
    pos = e.vars.find(name);
    std::int32_t current = pos >= 0 ? eval_int(e.vars.at(pos).elements[0], 0) : 0;
    // Held in 64 bits so that negating the lowest 32-bit number doesn't overflow.
    std::int64_t step = eval_int(a1, 1);
    if (dec) step = -step;
    // Unsigned addition makes the sum wrap: 2147483647 plus 1 gives -2147483648.
    auto value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(current) + static_cast<std::uint32_t>(step));
    if (!a2.empty()) {
        std::int32_t limit = eval_int(a2, 0);
        // Reaching the limit is enough, and the sign of the step tells which side to test, so dec
        // with a negative step counts upward. With value 9, step 1, limit 10 and a3 "0", the sum
        // 10 meets the limit and 0 is stored. The limit itself is the default for a3.
        if ((step >= 1 && value >= limit) || (step < 1 && value <= limit))
            value = eval_int(a3, limit);
    }
    std::string text = int_to_text(value);
    e.set_variable(name, text);
    return text;
}

R var_get(Engine& e) {
    // The default of -1 makes a missing variable number fail the range check instead of meaning
    // variable 0.
    std::int32_t vn = eval_int(e.args[0], -1), en = eval_int(e.args[1], 0);
    if (vn < 0 || vn >= e.vars.count()) return std::nullopt;
    const Variable& v = e.vars.at(vn);
    if (en < 0 || en > v.highest) return std::nullopt;
    return v.elements[static_cast<std::size_t>(en)];
}

R var_set(Engine& e) {
    std::int32_t vn = eval_int(e.args[0], -1), en = eval_int(e.args[1], 0);
    // Unlike var_get, there is no check against highest, since writing past the end extends the
    // array.
    if (vn < 0 || vn >= e.vars.count() || en < 0) return std::nullopt;
    if (!e.vars.set_element(vn, en, e.args[2]))
        e.report_script_error(
            "Invalid variable index, index out of bound or unknown variable command.");
    return std::nullopt;
}

R var_family(Engine& e) {
    const std::string& w = e.header[1];
    if (w == "array") {
        const std::string& m = e.header[2];
        if (m == "count") return array_count(e, false);
        if (m == "countex") return array_count(e, true);
        if (m == "getstring") return array_getstring(e);
        if (m == "clear") return array_clear(e);
        if (m == "remove") return array_remove(e);
        if (m == "insert") return array_insert(e);
        if (m == "sort") return array_sort(e);
        return e.call_user_command();
    }
    if (w == "inc") return inc_dec(e, false);
    if (w == "dec") return inc_dec(e, true);
    if (w == "free") {
        int pos = e.vars.find(e.args[0]);
        // Removal moves later variables down by one, so numbers a script got earlier from getindex
        // may then name other variables.
        if (pos >= 0) e.vars.remove(pos);
        return std::nullopt;
    }
    if (w == "exists") return bool_to_text(e.vars.find(e.args[0]) >= 0);
    if (w == "count") return std::to_string(e.vars.count());
    if (w == "get") return var_get(e);
    if (w == "set") return var_set(e);
    if (w == "getname") {
        std::int32_t vn = eval_int(e.args[0], -1);
        if (vn < 0 || vn >= e.vars.count()) return std::nullopt;
        return e.vars.at(vn).name;
    }
    if (w == "getindex") {
        int pos = e.vars.find(e.args[0]);
        if (pos < 0) return std::nullopt;
        return std::to_string(pos);
    }
    return e.call_user_command();
}

}  // namespace

void install_var_family(Engine& e) { e.set_family(Family::Var, var_family); }

}  // namespace vyr
