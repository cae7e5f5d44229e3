#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace kv {

// The engine keeps a group's title and units as the logger keeps them: Latin-1, one byte a
// character, so that a title read is sent back and saved byte for byte. Texts built around them
// (the graph's title, the report, the equation heading) are ASCII besides, so Latin-1 reads them
// whole. Every other text of the engine is UTF-8.
inline QString FromLoggerText(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Typed text for a title or units: each character the logger can keep as its Latin-1 byte, any
// other as "?".
inline std::string ToLoggerText(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace kv
