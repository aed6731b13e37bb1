#pragma once
// Which parameters of the editor component's messages it uses as memory addresses. A
// script gives addresses only as its own texts or through getstring's buffer: a number
// in such a place would let a script read or write any memory of the engine.
#include <cstdint>
#include <string_view>

namespace vyr::gui::sci {

enum class Use : std::uint8_t {
    Number,         // not an address
    Text,           // reads a text up to its terminating zero
    Counted,        // reads as many bytes as the word parameter says
    CountedOrText,  // the same, or up to the terminating zero when the count is -1
    Buffer,         // writes a text of the length it answers when given 0
    SizedBuffer,    // writes at most as many bytes as the word parameter says, and a zero
    Refused,        // a structure, an image or a document: never from a script
};

struct AddressRule {
    unsigned int message;
    Use w;
    Use l;
};

// The rule of a message; both parameters are numbers for a message not listed.
AddressRule address_rule(unsigned int message);

// One parameter of sendmessage as the script gave it.
struct Param {
    bool is_text = false;
    std::string_view text;  // when is_text
    std::int64_t number = 0;  // otherwise
};

// Whether sendmessage may hand these parameters to the component.
bool may_send(unsigned int message, const Param& w, const Param& l);

}  // namespace vyr::gui::sci
