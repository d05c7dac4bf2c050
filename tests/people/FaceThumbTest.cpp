// The face square of the people window: its shape at 40 and 41 points, the picture filling it,
// and the fallback symbol for missing or unreadable data.

#include "PeopleWindowSupport.h"

#include "people/ui/FaceThumb.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The square drawn alone on a transparent image of its own size.
QImage rendered(const QByteArray &data, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FaceThumb::paint(painter, QRectF(0, 0, size, size), data, QStringLiteral("person.crop.circle"));
    painter.end();
    return image;
}

bool isRed(QRgb pixel)
{
    return qAlpha(pixel) > 250 && qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

} // namespace

TEST(FaceThumbTest, aCircleUpToFortyPointsARoundedSquareAbove)
{
    EXPECT_EQ(FaceThumb::cornerRadius(40), 20);
    EXPECT_EQ(FaceThumb::cornerRadius(26), 13);
    EXPECT_EQ(FaceThumb::cornerRadius(41), 10);
    EXPECT_EQ(FaceThumb::cornerRadius(78), 10);

    const QByteArray red = PeopleTest::jpegOf(Qt::red);
    // (4, 4) lies outside a circle of diameter 40 but inside a square with 10-point corners.
    const QImage circle = rendered(red, 40);
    EXPECT_EQ(qAlpha(circle.pixel(4, 4)), 0);
    EXPECT_TRUE(isRed(circle.pixel(20, 20)));
    EXPECT_TRUE(isRed(circle.pixel(20, 1)));
    const QImage square = rendered(red, 41);
    EXPECT_TRUE(isRed(square.pixel(4, 4)));
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 0);
    EXPECT_TRUE(isRed(square.pixel(20, 20)));
}

TEST(FaceThumbTest, aWidePictureFillsTheSquare)
{
    // A wide picture, red in its middle third and blue at the sides: filled, the square shows
    // only the red middle; letterboxed it would leave its top and bottom empty.
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QPainter painter(&wide);
    painter.fillRect(100, 0, 100, 100, Qt::red);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    const QImage square = rendered(bytes, 60);
    EXPECT_TRUE(isRed(square.pixel(30, 3)));
    EXPECT_TRUE(isRed(square.pixel(30, 56)));
    EXPECT_TRUE(isRed(square.pixel(12, 30)));
    EXPECT_TRUE(isRed(square.pixel(48, 30)));
}

TEST(FaceThumbTest, emptyOrUnreadableDataShowsTheInsetSymbol)
{
    const QImage symbolOnly = rendered(QByteArray(), 50);
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    const Case cases[] = {
        { "absent", QByteArray() },
        { "not an image", QByteArray("jpeg") },
        { "a cut JPEG", PeopleTest::jpegOf(Qt::red).left(20) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = rendered(c.data, 50);
        EXPECT_EQ(image, symbolOnly);
        int drawn = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 50; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                ++drawn;
                EXPECT_FALSE(isRed(pixel));
                // The symbol keeps 12 % of the side (6 points) free on every edge.
                EXPECT_TRUE(x >= 6 && x < 44 && y >= 6 && y < 44) << x << "," << y;
                // In the secondary colour: grey-white, partly transparent.
                EXPECT_EQ(qRed(pixel), qGreen(pixel));
                EXPECT_LT(qAlpha(pixel), 160);
            }
        }
        EXPECT_GT(drawn, 100);
    }
}

TEST(FaceThumbTest, theWidgetTakesItsSize)
{
    FaceThumb thumb(PeopleTest::jpegOf(Qt::red), 44, QStringLiteral("person.crop.circle"));
    EXPECT_EQ(thumb.size(), QSize(44, 44));
    const QImage grabbed = thumb.grab().toImage();
    EXPECT_TRUE(isRed(grabbed.pixel(grabbed.width() / 2, grabbed.height() / 2)));
}
