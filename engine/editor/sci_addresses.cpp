#include "editor/sci_addresses.h"

#include <algorithm>
#include <array>

namespace vyr::gui::sci {

namespace {

using enum Use;

// Every message of the component that takes an address. Keep it sorted by number.
constexpr std::array kRules = {
    AddressRule{2001, Number, Counted},         // ADDTEXT
    AddressRule{2002, Number, Counted},         // ADDSTYLEDTEXT
    AddressRule{2003, Number, Text},            // INSERTTEXT
    AddressRule{2015, Refused, Refused},        // GETSTYLEDTEXT: a structure
    AddressRule{2027, Number, SizedBuffer},     // GETCURLINE
    AddressRule{2049, Refused, Refused},        // MARKERDEFINEPIXMAP: an image read unchecked
    AddressRule{2056, Number, Text},            // STYLESETFONT
    AddressRule{2073, Number, Counted},         // SETSTYLINGEX
    AddressRule{2077, Number, Text},            // SETWORDCHARS
    AddressRule{2100, Number, Text},            // AUTOCSHOW
    AddressRule{2105, Number, Text},            // AUTOCSTOPS
    AddressRule{2108, Number, Text},            // AUTOCSELECT
    AddressRule{2112, Number, Text},            // AUTOCSETFILLUPS
    AddressRule{2117, Number, Text},            // USERLISTSHOW
    AddressRule{2150, Refused, Refused},        // FINDTEXT: a structure
    AddressRule{2151, Refused, Refused},        // FORMATRANGE: a structure
    AddressRule{2153, Number, Buffer},          // GETLINE
    AddressRule{2161, Number, Buffer},          // GETSELTEXT
    AddressRule{2162, Refused, Refused},        // GETTEXTRANGE: a structure
    AddressRule{2170, Number, Text},            // REPLACESEL
    AddressRule{2181, Number, Text},            // SETTEXT
    AddressRule{2182, Number, SizedBuffer},     // GETTEXT
    AddressRule{2194, Number, CountedOrText},   // REPLACETARGET
    AddressRule{2195, Number, CountedOrText},   // REPLACETARGETRE
    AddressRule{2197, Number, Counted},         // SEARCHINTARGET
    AddressRule{2200, Number, Text},            // CALLTIPSHOW
    AddressRule{2276, Number, Text},            // TEXTWIDTH
    AddressRule{2282, Number, Counted},         // APPENDTEXT
    AddressRule{2358, Refused, Refused},        // SETDOCPOINTER: a document
    AddressRule{2367, Number, Text},            // SEARCHNEXT
    AddressRule{2368, Number, Text},            // SEARCHPREV
    AddressRule{2376, Refused, Refused},        // ADDREFDOCUMENT
    AddressRule{2377, Refused, Refused},        // RELEASEDOCUMENT
    AddressRule{2405, Refused, Refused},        // REGISTERIMAGE: an image read unchecked
    AddressRule{2420, Number, Counted},         // COPYTEXT
    AddressRule{2443, Number, Text},            // SETWHITESPACECHARS
    AddressRule{2447, Number, Buffer},          // TARGETASUTF8
    AddressRule{2449, Text, Buffer},            // ENCODEDFROMUTF8
    AddressRule{2486, Number, Buffer},          // STYLEGETFONT
    AddressRule{2530, Number, Text},            // MARGINSETTEXT
    AddressRule{2531, Number, Buffer},          // MARGINGETTEXT
    AddressRule{2534, Refused, Refused},        // MARGINSETSTYLES: read as long as the line's text
    AddressRule{2535, Number, Buffer},          // MARGINGETSTYLES
    AddressRule{2540, Number, Text},            // ANNOTATIONSETTEXT
    AddressRule{2541, Number, Buffer},          // ANNOTATIONGETTEXT
    AddressRule{2544, Refused, Refused},        // ANNOTATIONSETSTYLES: the same
    AddressRule{2545, Number, Buffer},          // ANNOTATIONGETSTYLES
    AddressRule{2610, Number, Buffer},          // AUTOCGETCURRENTTEXT
    AddressRule{2616, Number, Buffer},          // GETTAG
    AddressRule{2626, Refused, Refused},        // MARKERDEFINERGBAIMAGE: pixels read unchecked
    AddressRule{2627, Refused, Refused},        // REGISTERRGBAIMAGE
    AddressRule{2646, Number, Buffer},          // GETWORDCHARS
    AddressRule{2647, Number, Buffer},          // GETWHITESPACECHARS
    AddressRule{2648, Number, Text},            // SETPUNCTUATIONCHARS
    AddressRule{2649, Number, Buffer},          // GETPUNCTUATIONCHARS
    AddressRule{2665, Text, Text},              // SETREPRESENTATION
    AddressRule{2666, Text, Buffer},            // GETREPRESENTATION
    AddressRule{2667, Text, Number},            // CLEARREPRESENTATION
    AddressRule{2672, Number, Counted},         // CHANGEINSERTION
    AddressRule{2687, Number, Buffer},          // GETTARGETTEXT
    AddressRule{2700, Number, Text},            // TOGGLEFOLDSHOWTEXT
    AddressRule{4004, Text, Text},              // SETPROPERTY
    AddressRule{4005, Number, Text},            // SETKEYWORDS
    AddressRule{4006, Number, Text},            // SETLEXERLANGUAGE
    AddressRule{4007, Number, Text},            // LOADLEXERLIBRARY
    AddressRule{4008, Text, Buffer},            // GETPROPERTY
    AddressRule{4009, Text, Buffer},            // GETPROPERTYEXPANDED
    AddressRule{4010, Text, Number},            // GETPROPERTYINT
    AddressRule{4012, Number, Buffer},          // GETLEXERLANGUAGE
    AddressRule{4013, Refused, Refused},        // PRIVATELEXERCALL: a pointer of the lexer's
    AddressRule{4014, Number, Buffer},          // PROPERTYNAMES
    AddressRule{4015, Text, Number},            // PROPERTYTYPE
    AddressRule{4016, Text, Buffer},            // DESCRIBEPROPERTY
    AddressRule{4017, Number, Buffer},          // DESCRIBEKEYWORDSETS
    AddressRule{4024, Number, Text},            // SETIDENTIFIERS
    AddressRule{4026, Number, Buffer},          // GETSUBSTYLEBASES
    AddressRule{4030, Number, Buffer},          // NAMEOFSTYLE
    AddressRule{4031, Number, Buffer},          // TAGSOFSTYLE
    AddressRule{4032, Number, Buffer},          // DESCRIPTIONOFSTYLE
};

static_assert(std::is_sorted(kRules.begin(), kRules.end(),
                             [](const AddressRule& a, const AddressRule& b) { return a.message < b.message; }));

bool counted_fits(const Param& w, const Param& l, bool zero_ended_allowed) {
    if (!l.is_text || w.is_text) return false;
    if (zero_ended_allowed && w.number == -1) return true;
    return w.number >= 0 && static_cast<std::uint64_t>(w.number) <= l.text.size();
}

}  // namespace

AddressRule address_rule(unsigned int message) {
    auto it = std::lower_bound(kRules.begin(), kRules.end(), message,
                               [](const AddressRule& r, unsigned int m) { return r.message < m; });
    if (it != kRules.end() && it->message == message) return *it;
    return {message, Number, Number};
}

bool may_send(unsigned int message, const Param& w, const Param& l) {
    const AddressRule rule = address_rule(message);
    auto fits = [&](Use use, const Param& p) {
        switch (use) {
        case Number: return true;  // a text there passes its address as a plain number
        case Text: return p.is_text;
        case Counted: return counted_fits(w, l, false);
        case CountedOrText: return counted_fits(w, l, true);
        // A buffer to fill is only getstring's own; 0 asks the component for the length.
        case Buffer:
        case SizedBuffer: return !p.is_text && p.number == 0;
        case Refused: return false;
        }
        return false;
    };
    return fits(rule.w, w) && fits(rule.l, l);
}

}  // namespace vyr::gui::sci
