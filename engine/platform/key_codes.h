#pragma once
// Key codes as scripts know them (the virtual-key codes of the original platform): one
// table from the toolkit's keys and from X11 key symbols, shared by the host window's key
// events, the keyboard family and messages from other programs.
#include <QString>
#include <cstdint>
#include <vector>

namespace vyr::platform {

// The script key code of a toolkit key; a key outside the table gives the code of its
// text's first character in capitals, 0 without text.
int script_key_code(int qt_key, const QString& text);
// The X11 key symbols that produce a script key code (both sides for the modifiers).
std::vector<std::uint32_t> keysyms_of(int code);

} // namespace vyr::platform
