/*
 * Pins the text groupedDecimal gives for a value and a number of decimals, including signs,
 * rounding and values that are not finite.
 */
#include "model/GroupedNumber.h"

#include <gtest/gtest.h>

#include <limits>

TEST(GroupedDecimal, DecimalCommaAndFullStopsForThousands)
{
    struct Case
    {
        double value;
        int decimals;
        QString text;
    };
    // Rounding comes before grouping: 999.95 with one decimal turns into 1000.0 first and so gains
    // a full stop, as 1.000,0. NaN and infinity give a dash whatever the decimals.
    const QList<Case> cases {
        { 1.51, 2, QStringLiteral("1,51") },
        { 12, 1, QStringLiteral("12,0") },
        { 0.35, 2, QStringLiteral("0,35") },
        { 1450, 0, QStringLiteral("1.450") },
        { 1234.5, 1, QStringLiteral("1.234,5") },
        { 1234567.891, 2, QStringLiteral("1.234.567,89") },
        { 999.95, 1, QStringLiteral("1.000,0") },
        { -1234.25, 2, QStringLiteral("-1.234,25") },
        { -0.25, 2, QStringLiteral("-0,25") },
        // Exact halves round to even, as printf does.
        { 7.25, 1, QStringLiteral("7,2") },
        { 0.125, 2, QStringLiteral("0,12") },
        { std::numeric_limits<double>::quiet_NaN(), 2, QStringLiteral("—") },
        { std::numeric_limits<double>::infinity(), 1, QStringLiteral("—") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(groupedDecimal(c.value, c.decimals), c.text);
    }
}
