/*
 * Copies the text one UTF-16 unit at a time with "_" in place of each listed character, so the
 * result has as many units as the input.
 */
#include "marks/UnsafeScalars.h"

namespace {

bool isUnsafe(char32_t scalar)
{
    return scalar < 0x20 || scalar == 0x7F || scalar == 0x200E || scalar == 0x200F
        || (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069);
}

} // namespace

QString replacingUnsafeScalars(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is copied whole, as isUnsafe() lists nothing above U+FFFF; a lone
        // surrogate is kept too.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.append(ch);
            result.append(text.at(++i));
            continue;
        }
        if (isUnsafe(ch.unicode()))
            result.append(QLatin1Char('_'));
        else
            result.append(ch);
    }
    return result;
}
