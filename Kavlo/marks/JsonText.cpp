#include "marks/JsonText.h"

#include <QLocale>

#include <cmath>

void JsonText::appendString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + utf8.size() + 2);
    out.append('"');
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xf]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}

bool JsonText::appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value))
        return false;
    if (value == 0) {
        out.append('0');
        return true;
    }
    out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    return true;
}

void JsonText::appendInteger(QByteArray &out, qint64 value)
{
    out.append(QByteArray::number(value));
}
