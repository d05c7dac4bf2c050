/*
 * Writes numbers as text with a full stop between groups of three digits and a comma before the
 * decimals, whatever the system locale; both functions group by the same loop.
 */
#include "model/GroupedNumber.h"

#include "model/FacetFormat.h"

#include <algorithm>
#include <cmath>

QString groupedNumber(qint64 number)
{
    // The magnitude as unsigned, so that the smallest qint64 has one too.
    const quint64 magnitude = number < 0 ? quint64(-(number + 1)) + 1 : quint64(number);
    const QString digits = QString::number(magnitude);
    QString text;
    text.reserve(digits.size() + digits.size() / 3 + 1);
    if (number < 0)
        text.append(QLatin1Char('-'));
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so groups form from the right: 1234567 gets a stop
        // before the 2 and the 5, giving "1.234.567". The test on i keeps a stop from leading
        // "123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.append(QLatin1Char('.'));
        text.append(digits.at(i));
    }
    return text;
}

QString groupedDecimal(double value, int decimals)
{
    // NaN and the infinities have no digits to group, so they leave here as a dash.
    if (!std::isfinite(value))
        return QStringLiteral("—");
    // The digits with a full stop and no groups.
    const QString fixed = formatFixed(value, std::clamp(decimals, 0, 16));
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    const bool negative = fixed.startsWith(QLatin1Char('-'));
    // The whole part without its sign, which would otherwise count as a digit: "-1234.50" gives
    // "1234". Without a point, -1 takes everything that is left.
    const QString digits = fixed.mid(negative ? 1 : 0, point < 0 ? -1 : point - (negative ? 1 : 0));
    QString text;
    text.reserve(fixed.size() + digits.size() / 3);
    if (negative)
        text.append(QLatin1Char('-'));
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.append(QLatin1Char('.'));
        text.append(digits.at(i));
    }
    // Decimals are copied ungrouped, so "-1234.50" ends as "-1.234,50".
    if (point >= 0)
        text += QLatin1Char(',') + fixed.mid(point + 1);
    return text;
}
