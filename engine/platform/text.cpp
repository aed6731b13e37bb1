/*
 * Converts script bytes to Qt strings and back, and shortens byte texts at a character boundary.
 */
#include "platform/text.h"

#include <QStringDecoder>

namespace vyr::qt {

QString to_qt(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return s;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string from_qt(const QString& text) {
    QByteArray b = text.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

std::string cut_text(std::string text, std::size_t max) {
    if (text.size() <= max) return text;
    // text[n] is the first byte dropped, so a continuation byte there moves the cut back: C3 A9
    // with `max` 1 becomes empty.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.resize(n);
    return text;
}

}  // namespace vyr::qt
