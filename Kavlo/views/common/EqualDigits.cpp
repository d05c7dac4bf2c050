/*
 * Measures the digits 1 to 9 of a font against the width of its zero and, when one differs,
 * returns a copy switched to the families of the system's fixed-pitch font.
 */
#include "views/common/EqualDigits.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

namespace EqualDigits {

bool holds(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // Advances are floating-point numbers, so they are compared with a tolerance.
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero))
            return false;
    }
    return true;
}

QFont font(const QFont &font)
{
    if (holds(font))
        return font;
    QFont fixed = font;
    fixed.setFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
    return fixed;
}

} // namespace EqualDigits
