#pragma once
// The one place where script byte texts become Qt strings and back. Scripts hold UTF-8;
// bytes that are not valid UTF-8 read as Latin-1 so that nothing is lost or garbled.
#include <QString>
#include <string>
#include <string_view>

namespace vyr::qt {

QString to_qt(std::string_view bytes);
std::string from_qt(const QString& text);
// Cuts a script text to at most `max` bytes without splitting a UTF-8 character.
std::string cut_text(std::string text, std::size_t max);

}  // namespace vyr::qt
