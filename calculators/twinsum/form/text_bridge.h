#pragma once

#include <QString>
#include <string>

namespace twinsum {

// The core speaks UTF-8 byte strings; Qt widgets speak QString. Every crossing goes here.
inline QString to_qt(const std::string& text) {
    return QString::fromUtf8(text);
}
inline std::string from_qt(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace twinsum
