// The label circle beside the preview: what it shows stands at the middle of the widget, so
// that the preview, which centres the widget at half its height, centres the disc and the pill.

#include "ViewsTestSupport.h"

#include "views/preview/LabelCircle.h"

#include <QFontMetricsF>
#include <QImage>

#include <optional>

namespace {

class LabelCircleTest : public ViewsTest
{
};

// The first and last rows of the widget's centre column that the disc paints: the disc and its
// number are bright over a black ground, the shadow stays dark.
std::optional<std::pair<int, int>> paintedDiscRows(LabelCircle &circle)
{
    QImage image(circle.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    circle.render(&image);
    const int x = image.width() / 2;
    std::optional<std::pair<int, int>> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::max({ pixel.red(), pixel.green(), pixel.blue() }) < 100)
            continue;
        if (!rows)
            rows = std::pair(y, y);
        rows->second = y;
    }
    return rows;
}

} // namespace

TEST_F(LabelCircleTest, WhatItShowsStandsAtTheMiddle)
{
    struct Case
    {
        const char *name;
        ColorClass color;
        int rating;
        double size;
    };
    const Case cases[] = {
        { "disc alone", ColorClass::c3, 0, 110 },
        { "small disc alone", ColorClass::c5, 0, 40 },
        { "large disc alone", ColorClass::c1, 0, 200 },
        { "disc and stars", ColorClass::c3, 4, 110 },
        { "stars alone", ColorClass::none, 5, 110 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LabelCircle circle;
        circle.setCircleSize(c.size);
        circle.setPhoto(photo(QStringLiteral("a.jpg"), c.color, c.rating));
        circle.resize(circle.sizeHint());
        ASSERT_EQ(circle.showsDisc(), c.color != ColorClass::none);
        ASSERT_EQ(circle.showsPill(), c.rating > 0);

        const QRectF shown = circle.discRect().united(circle.pillRect());
        EXPECT_NEAR(shown.center().y(), circle.height() / 2.0, 0.5);
        EXPECT_NEAR(shown.center().x(), circle.width() / 2.0, 0.5);
        if (circle.showsDisc()) {
            EXPECT_DOUBLE_EQ(circle.discRect().width(), c.size);
            EXPECT_GE(circle.width(), std::max(60.0, c.size));
        }
        if (!circle.showsDisc() || circle.showsPill())
            continue;
        // The disc as painted: its own diameter, at the middle of the widget.
        const std::optional<std::pair<int, int>> rows = paintedDiscRows(circle);
        ASSERT_TRUE(rows.has_value());
        EXPECT_NEAR(rows->second - rows->first + 1, c.size, 2);
        EXPECT_NEAR((rows->first + rows->second + 1) / 2.0, circle.height() / 2.0, 1.5);
    }
}

// The label's number is white, semibold, at 0.46 of the disc's size in points of the UI font:
// the rows of white it paints are as many as the ink of that digit at that size.
TEST_F(LabelCircleTest, TheNumberIsSetAtItsPointSize)
{
    for (const double size : { 60.0, 110.0, 200.0 }) {
        SCOPED_TRACE(size);
        LabelCircle circle;
        circle.setCircleSize(size);
        circle.setPhoto(photo(QStringLiteral("a.jpg"), ColorClass::c5, 0));
        circle.resize(circle.sizeHint());
        QImage image(circle.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        circle.render(&image);
        int first = -1;
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::min({ pixel.red(), pixel.green(), pixel.blue() }) > 235) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
            }
        }
        ASSERT_GE(first, 0);
        QFont number = circle.font();
        number.setPointSizeF(LabelCircle::numberPoints(size));
        number.setWeight(QFont::DemiBold);
        const double ink = QFontMetricsF(number).tightBoundingRect(QStringLiteral("5")).height();
        EXPECT_NEAR(last - first + 1, ink, 2);
    }
}
