// Reading and writing variables by reference: plain names, elements, whole arrays and
// dynamic names.
#include "script/engine.h"
#include "script/expr.h"

namespace vyr {

namespace {

constexpr std::string_view kBadIndex =
    "Invalid variable index, index out of bound or unknown variable command.";
constexpr std::string_view kBadDynamic =
    "Invalid dynamic name. Dynamic naming variable does not exists.";

}  // namespace

// References longer than the store has room for, and index texts over 48 bytes, are
// refused as invalid indexes; this also bounds how deep dynamic names can nest.
int Engine::set_variable(std::string_view ref, std::string_view text) {
    // Checked before anything is parsed, so an over-long reference neither evaluates its index nor
    // touches the store.
    if (ref.size() > limits::kVariableRef) {
        report_script_error(kBadIndex);
        return -1;
    }
    enum { Plain, Element, Whole } kind = Plain;
    std::int32_t element = 0;
    // The search starts at the second byte, so a leading '[' counts as part of the name.
    std::size_t open = ref.size() > 1 ? ref.find('[', 1) : std::string_view::npos;
    if (open != std::string_view::npos) {
        if (open + 1 < ref.size() && ref[open + 1] == ']') {
            kind = Whole;
        } else {
            std::string_view expr;
            // The test guards an unsigned subtraction: for "a[" the size is 2 and open is 1, so 2
            // - 1 - 2 would wrap around. For "a[12]" this yields "12".
            if (ref.size() >= open + 2) expr = ref.substr(open + 1, ref.size() - open - 2);
            // -1 stands for over-long text and is also the fallback given to eval_int, so the one
            // test below refuses both together with real negative indexes.
            element = expr.size() > limits::kIndexExpr ? -1 : eval_int(expr, -1);
            if (element < 0) {
                report_script_error(kBadIndex);
                return -1;
            }
            kind = Element;
        }
        ref = ref.substr(0, open);
    }
    // Declared outside the block because ref becomes a view of it and is used further down. The
    // index has been cut off by then, so "_a[2]" reads a to get the name and sets element 2 of the
    // variable so named.
    std::string dynamic_name;
    if (!ref.empty() && ref[0] == '_') {
        ResultText name = get_variable(ref.substr(1));
        if (!name) {
            report_script_error(kBadDynamic);
            return -1;
        }
        dynamic_name = std::move(*name);
        ref = dynamic_name;
    }
    // The variable is created only once index and dynamic name are settled, so a failure in either
    // leaves no new variable behind.
    int pos = vars.find_or_create(ref);
    switch (kind) {
    case Plain: vars.at(pos).elements[0].assign(text); break;
    case Element:
        if (!vars.set_element(pos, element, text)) {
            report_script_error(kBadIndex);
            return -1;
        }
        break;
    case Whole: vars.set_whole(pos, text); break;
    }
    return pos;
}

ResultText Engine::get_variable(std::string_view ref) {
    if (ref.size() > limits::kVariableRef) {
        report_script_error(kBadIndex);
        return std::nullopt;
    }
    enum { Plain, Element, Whole } kind = Plain;
    std::int32_t element = 0;
    if (!ref.empty() && ref.back() == ']') {
        std::size_t open = ref.size() > 1 ? ref.find('[', 1) : std::string_view::npos;
        if (open != std::string_view::npos) {
            if (ref[open + 1] == ']') {
                kind = Whole;
            } else {
                std::string_view expr = ref.substr(open + 1, ref.size() - open - 2);
                // -1 is a legal index when reading and means the whole array, as "[]" does, so
                // failure needs another value. An index that works out to -100 is refused in the
                // same way.
                element = expr.size() > limits::kIndexExpr ? -100 : eval_int(expr, -100);
                if (element == -100) {
                    report_script_error(kBadIndex);
                    return std::nullopt;
                }
                kind = element == -1 ? Whole : Element;
            }
            ref = ref.substr(0, open);
        }
    }
    std::string dynamic_name;
    if (!ref.empty() && ref[0] == '_') {
        ResultText name = get_variable(ref.substr(1));
        if (!name) {
            report_script_error(kBadDynamic);
            return std::nullopt;
        }
        dynamic_name = std::move(*name);
        ref = dynamic_name;
    }
    // Reading does not create: an unknown name gives nothing, and no error is reported here.
    int pos = vars.find(ref);
    if (pos < 0) return std::nullopt;
    const Variable& v = vars.at(pos);
    switch (kind) {
    case Plain: return v.elements[0];
    case Whole: return vars.whole_text(pos);
    case Element:
        if (element < 0) return std::nullopt;
        // With highest at 3, a[5] reads as empty text, while a[-2] was turned away above and has
        // no value.
        if (element > v.highest) return std::string();
        return v.elements[static_cast<std::size_t>(element)];
    }
    return std::nullopt;
}

}  // namespace vyr
