// The badge over a folder a drag is offered to: white bold letters of the desktop's UI font at
// 10 points on an accent capsule, 6 points of room left and right and 2 above and below.

#include "views/folders/DropBadge.h"

#include "settings/Palette.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

TEST(DropBadge, BoldTenPointLettersOnTheAccentCapsule)
{
    const QFont font = DropBadge::font();
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 10);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_EQ(font.family(), QGuiApplication::font().family());

    const QFontMetricsF metrics(font);
    for (const bool move : { true, false }) {
        const QString text = DropBadge::text(move);
        SCOPED_TRACE(text.toStdString());
        const QSizeF size = DropBadge::size(text);
        EXPECT_DOUBLE_EQ(size.width(), std::ceil(metrics.horizontalAdvance(text)) + 12);
        EXPECT_DOUBLE_EQ(size.height(), std::ceil(metrics.height()) + 4);

        QImage image(size.toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            DropBadge::paint(painter, QPointF(2, 2), text);
        }
        const int middle = 2 + int(size.height() / 2);
        // Inside the left margin: the capsule's fill, no letter.
        EXPECT_EQ(image.pixelColor(2 + 3, middle).rgb(), Palette::accent().rgb());
        // Outside the capsule: nothing drawn.
        EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::black).rgb());

        // The letters are white; the first one, a capital, is as tall as the capitals of the
        // 10-point font.
        const int first = 2 + 6;
        const int last = first + int(std::ceil(metrics.horizontalAdvance(text.left(1))));
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = first; x < last; ++x) {
                if (qRed(image.pixel(x, y)) > 160) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(bottom, top) << "no white letters drawn";
        EXPECT_NEAR(bottom - top + 1, metrics.capHeight(), 2.0);
    }
}
