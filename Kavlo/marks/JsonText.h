#pragma once

#include <QByteArray>
#include <QString>

// Small pieces of compact JSON text for the marks formats, whose key order is part of the format
// and so cannot be left to QJsonDocument.
namespace JsonText {

// `text` as a JSON string, quotes included.
void appendString(QByteArray &out, const QString &text);
// `value` in its shortest form that reads back to the same double; false (nothing appended) when
// it is not finite, which JSON cannot carry.
bool appendNumber(QByteArray &out, double value);
void appendInteger(QByteArray &out, qint64 value);

} // namespace JsonText
