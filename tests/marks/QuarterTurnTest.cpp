/*
 * Pins down quarter turns in three places that have to agree: composeOrientation on EXIF
 * orientation values, rotateCGImage on pixels, and Photo, which derives its displayed size, its
 * marks and its sidecar values from the metadata and a rotation count. Positive turns are
 * clockwise throughout.
 */
#include "MarksTestSupport.h"

#include "imaging/QuarterTurn.h"
#include "marks/Orientation.h"

#include <gtest/gtest.h>

#include <QColorSpace>

TEST(QuarterTurn, OneClockwiseTurnFollowsTheExifTable)
{
    // The pairs form two rings of four, 1-6-3-8 without mirroring and 2-7-4-5 with it; a turn
    // moves one step along its own ring.
    const std::pair<int, int> table[]
        = { { 1, 6 }, { 6, 3 }, { 3, 8 }, { 8, 1 }, { 2, 7 }, { 7, 4 }, { 4, 5 }, { 5, 2 } };
    for (const auto &[before, after] : table) {
        SCOPED_TRACE(before);
        EXPECT_EQ(composeOrientation(before, 1), after);
        // Three more turns bring it back; a turn to the left undoes one to the right.
        EXPECT_EQ(composeOrientation(after, 3), before);
        EXPECT_EQ(composeOrientation(after, -1), before);
        EXPECT_EQ(composeOrientation(before, 2), composeOrientation(after, 1));
    }
}

TEST(QuarterTurn, OrientationsOutsideTheRangeStartFromOneAndFullTurnsChangeNothing)
{
    // Values out of range count as 1 before the turn is applied, so 9 with one turn gives 6 and -3
    // with two gives 3.
    EXPECT_EQ(composeOrientation(1, -1), 8);
    EXPECT_EQ(composeOrientation(0, 0), 1);
    EXPECT_EQ(composeOrientation(9, 1), 6);
    EXPECT_EQ(composeOrientation(-3, 2), 3);
    for (const int orientation : { 1, 2, 3, 4, 5, 6, 7, 8 }) {
        EXPECT_EQ(composeOrientation(orientation, 4), orientation);
        EXPECT_EQ(composeOrientation(orientation, -4), orientation);
        EXPECT_EQ(composeOrientation(orientation, 0), orientation);
    }
}

TEST(QuarterTurn, ImagesTurnWithoutResampling)
{
    // 4 x 2, red at the top left, blue at the bottom right.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Two corners in different colours show the direction as well as the size: one clockwise turn
    // takes (x, y) to (1 - y, x), so red goes from (0, 0) to (1, 0) and blue from (3, 1) to (0,
    // 3).
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(3, 1, Qt::blue);
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));

    struct Case
    {
        int turns;
        QSize size;
        QPoint red;
        QPoint blue;
    };
    const Case cases[] = {
        { 1, QSize(2, 4), QPoint(1, 0), QPoint(0, 3) },
        { 2, QSize(4, 2), QPoint(3, 1), QPoint(0, 0) },
        { 3, QSize(2, 4), QPoint(0, 3), QPoint(1, 0) },
        { -1, QSize(2, 4), QPoint(0, 3), QPoint(1, 0) },
        { 5, QSize(2, 4), QPoint(1, 0), QPoint(0, 3) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.turns);
        const QImage turned = rotateCGImage(image, c.turns);
        EXPECT_EQ(turned.size(), c.size);
        EXPECT_EQ(turned.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(turned.pixelColor(c.red), QColor(Qt::red));
        EXPECT_EQ(turned.pixelColor(c.blue), QColor(Qt::blue));
        EXPECT_EQ(turned.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        int white = 0;
        for (int y = 0; y < turned.height(); ++y) {
            for (int x = 0; x < turned.width(); ++x)
                white += turned.pixelColor(x, y) == QColor(Qt::white);
        }
        // Eight pixels less the two marked ones; any blending between neighbours would lower the
        // count.
        EXPECT_EQ(white, 6);
    }
    for (const int none : { 0, 4, -4 }) {
        const QImage same = rotateCGImage(image, none);
        // An equal cache key means that the result shares the original's data: full turns return
        // the image itself, without conversion to the RGBA format.
        EXPECT_EQ(same.cacheKey(), image.cacheKey());
    }
}

TEST(QuarterTurn, GreyImagesComeBackAsSrgbWithAlpha)
{
    // No colour space is set here, so the sRGB expected below comes from the turn, which still has
    // to keep the grey level at 128.
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(128);
    const QImage turned = rotateCGImage(grey, 1);
    EXPECT_EQ(turned.width(), 20);
    EXPECT_EQ(turned.height(), 30);
    EXPECT_TRUE(turned.hasAlphaChannel());
    EXPECT_EQ(turned.colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(qGray(turned.pixel(5, 5)), 128);
}

TEST(QuarterTurn, OrientedSizeSwapsForTransposedOrientationsAndOddTurns)
{
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("/f/IMG_1.JPG") });
    EXPECT_EQ(photo->orientedSize(), std::nullopt);
    PhotoMeta meta;
    meta.width = 6000;
    meta.height = 4000;
    // Orientation 6 lies on its side, so 6000 x 4000 shows as 4000 x 6000, and a rotation of 1 or
    // 3 swaps it back.
    meta.orientation = 6;
    photo->setMeta(meta);
    struct Case
    {
        int rotation;
        QSize size;
    };
    const Case cases[] = { { 0, QSize(4000, 6000) }, { 1, QSize(6000, 4000) },
        { 2, QSize(4000, 6000) }, { 3, QSize(6000, 4000) }, { -1, QSize(4000, 6000) } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rotation);
        photo->setRotation(c.rotation);
        EXPECT_EQ(photo->orientedSize(), c.size);
    }
    meta.orientation = 1;
    meta.height = 0;
    photo->setMeta(meta);
    EXPECT_EQ(photo->orientedSize(), std::nullopt);
}

TEST(QuarterTurn, PhotoMarksCarryTheReducedTurnAndSidecarsTheTurnedOrientation)
{
    const std::shared_ptr<Photo> photo = photoOf({ QStringLiteral("/f/IMG_1.JPG") });
    photo->setRotation(5);
    photo->setRating(3);
    photo->setCrop(CropSpec { 0, 0, 1, 1, 0.005 });
    EXPECT_EQ(photo->marks().o, 1);
    EXPECT_FALSE(photo->marks().k);
    // The sidecar values carry the rotation unreduced, as 5, while the marks get 5 modulo 4.
    EXPECT_EQ(photo->xmpValues().rotation, 5);
    // Until the metadata is known the image's orientation is not.
    EXPECT_EQ(photo->xmpValues().orientation, std::nullopt);
    PhotoMeta meta;
    meta.orientation = 6;
    photo->setMeta(meta);
    EXPECT_EQ(photo->xmpValues().orientation, 3);
    // Four turns are none, so the marks drop o and the orientation is again the metadata's 6.
    photo->setRotation(4);
    EXPECT_FALSE(photo->marks().o);
    EXPECT_EQ(photo->xmpValues().orientation, 6);
}
