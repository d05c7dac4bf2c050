// Check boxes and radio buttons stand out on the dark window and lists: an empty one has a light
// rim, fainter when it is disabled.

#include "app/KavloStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

TEST(KavloStyle, EmptyCheckBoxesAndRadioButtonsHaveALightRimOnTheDarkWindow)
{
    const std::unique_ptr<QStyle> style(KavloStyle::create());
    const QColor window(0x1a, 0x1a, 0x1a);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, QColor(0x16, 0x16, 0x16));
    palette.setColor(QPalette::Button, QColor(0x2d, 0x2d, 0x2d));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    for (const auto element : { QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton }) {
        for (const bool enabled : { true, false }) {
            SCOPED_TRACE(testing::Message() << "element " << element << " enabled " << enabled);
            const int side = style->pixelMetric(element == QStyle::PE_IndicatorCheckBox
                    ? QStyle::PM_IndicatorWidth
                    : QStyle::PM_ExclusiveIndicatorWidth);
            QImage image(side, side, QImage::Format_RGB32);
            image.fill(window);
            QStyleOptionButton option;
            option.rect = image.rect();
            option.palette = palette;
            option.state
                = QStyle::State_Off | (enabled ? QStyle::State_Enabled : QStyle::State_None);
            {
                QPainter painter(&image);
                style->drawPrimitive(element, &option, &painter);
            }
            // An empty indicator holds only its fill and its rim: the lightest pixel is the rim.
            int lightest = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    lightest = std::max(lightest, image.pixelColor(x, y).lightness());
            EXPECT_GE(lightest, enabled ? 100 : 50);
            EXPECT_LE(lightest, enabled ? 160 : 90);
        }
    }
}
