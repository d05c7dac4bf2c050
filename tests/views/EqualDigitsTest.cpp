// Digits of one width: the desktop's UI font already draws them at every size and weight the
// windows use, and a font whose digits differ in width gives way to the fixed-pitch family.

#include "views/common/EqualDigits.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

TEST(EqualDigitsTest, desktopFontKeepsItsOwnFaceAtEverySizeAndWeight)
{
    for (const qreal points : { 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 30.0 }) {
        for (const QFont::Weight weight :
            { QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold }) {
            SCOPED_TRACE(testing::Message() << points << " pt, weight " << weight);
            QFont font = QApplication::font();
            font.setPointSizeF(points);
            font.setWeight(weight);
            EXPECT_TRUE(EqualDigits::holds(font)) << QFontInfo(font).family().toStdString();
            EXPECT_EQ(EqualDigits::font(font), font);
        }
    }
}

// The dingbats face maps each digit to a symbol of its own width.
TEST(EqualDigitsTest, fontWithDigitsOfManyWidthsGivesWayToTheFixedPitchFamily)
{
    QFont uneven(QStringLiteral("D050000L"));
    uneven.setPointSizeF(13);
    uneven.setWeight(QFont::DemiBold);
    ASSERT_TRUE(QFontInfo(uneven).family().startsWith(QStringLiteral("D050000L")))
        << "fonts-urw-base35 (tools/deps.sh) is not installed";
    ASSERT_FALSE(EqualDigits::holds(uneven));

    const QFont digits = EqualDigits::font(uneven);
    EXPECT_TRUE(EqualDigits::holds(digits));
    EXPECT_TRUE(QFontInfo(digits).fixedPitch());
    EXPECT_DOUBLE_EQ(digits.pointSizeF(), 13);
    EXPECT_EQ(digits.weight(), QFont::DemiBold);
}

} // namespace
