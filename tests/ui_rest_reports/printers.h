/*
 * Overloads GoogleTest picks up to print Qt strings, string lists and byte arrays as readable text
 * in failure messages, with line breaks in bytes escaped.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(" | ").toStdString() << '}';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << QString::fromUtf8(bytes).replace("\r", "\\r").replace("\n", "\\n").toStdString() << '"';
}
