#pragma once

#include <QString>
#include <string>

namespace numbox {

// The core speaks UTF-8 byte strings; Qt widgets speak QString. Every crossing goes here.
inline QString to_qt(const std::string& text) {
    return QString::fromUtf8(text);
}

} // namespace numbox
