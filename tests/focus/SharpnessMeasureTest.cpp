// The tile measure and its grey copy, the eye threshold, eye openness and the frontal limit.

#include "focus/Sharpness.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the numeric side of the sharpness measure on images painted in memory and on plain
// numbers. The tile tests send an image through the grey copy and then the tile measure, and
// compare the score and the focus, which is the centre of the winning tile as a fraction of the
// image. The other tests call the threshold, openness, frontal and downscale functions directly,
// mostly with values at or just past a limit. The tests share no state, so their order does not
// matter.
QImage grey(int w, int h, int level)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(level, level, level));
    return image;
}

Sharpness::TileScore tilesOf(const QImage &image)
{
    return Sharpness::measureBitmap(Sharpness::grayBitmap(image));
}

} // namespace

TEST(SharpnessMeasure, GreyCopySizes)
{
    // The longer side is cut to 1600 and each side is raised to at least 16. 5000 x 20 shrinks by
    // 0.32 to a height of 6.4, which becomes 16.
    const struct
    {
        QSize image;
        QSize grey;
    } cases[] = { { { 4000, 3000 }, { 1600, 1200 } }, { { 1200, 800 }, { 1200, 800 } },
        { { 3000, 4000 }, { 1200, 1600 } }, { { 10, 12 }, { 16, 16 } },
        { { 5000, 20 }, { 1600, 16 } } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image.width());
        const Sharpness::GrayBitmap bitmap
            = Sharpness::grayBitmap(grey(c.image.width(), c.image.height(), 90));
        EXPECT_EQ(QSize(bitmap.width, bitmap.height), c.grey);
        EXPECT_EQ(bitmap.image.size(), c.grey);
        EXPECT_GE(bitmap.bytesPerRow, bitmap.width);
    }
    // A null image stays null with width 0; the minimum of 16 does not apply to it.
    EXPECT_TRUE(Sharpness::grayBitmap(QImage()).image.isNull());
    EXPECT_EQ(Sharpness::grayBitmap(QImage()).width, 0);
}

TEST(SharpnessMeasure, TileScoreAndFocus)
{
    // Uniform: nothing sharp, and the upper-left tile wins the tie.
    const Sharpness::TileScore flat = tilesOf(grey(600, 400, 120));
    EXPECT_EQ(flat.score, 0);
    // The grid has 12 tiles a side, so the first tile's centre is 0.5 / 12 = 1 / 24.
    EXPECT_DOUBLE_EQ(flat.focusX, 1.0 / 24);
    EXPECT_DOUBLE_EQ(flat.focusY, 1.0 / 24);
    // A tiny image is drawn into 16 x 16, where every tile is too narrow to measure.
    QImage tiny(8, 8, QImage::Format_RGB32);
    // Alternating black and white is strong detail, so a score of 0 can only come from the tile
    // size.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tiny.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    EXPECT_EQ(tilesOf(tiny).score, 0);

    // A checkerboard only in the lower-right tile: the focus lands there, and the score is the
    // tile's variance over 3.
    QImage detail = grey(240, 240, 128);
    // Tiles are 20 pixels here and the last one starts at 220. Starting at 222 keeps the pattern
    // away from the neighbouring tiles.
    for (int y = 222; y < 238; ++y)
        for (int x = 222; x < 238; ++x)
            detail.setPixel(x, y, (x + y) % 2 ? qRgb(200, 200, 200) : qRgb(56, 56, 56));
    const Sharpness::TileScore corner = tilesOf(detail);
    EXPECT_DOUBLE_EQ(corner.focusX, 23.0 / 24);
    EXPECT_DOUBLE_EQ(corner.focusY, 23.0 / 24);
    EXPECT_GT(corner.score, 0);
}

TEST(SharpnessMeasure, TileScoreByHand)
{
    // 48 x 48 gives tiles of 4 x 4 pixels. One bright pixel in the upper-left tile.
    QImage image = grey(48, 48, 0);
    // All four neighbours of (2, 2) also lie inside 1 ..< 4, so the whole response falls in this
    // one tile.
    image.setPixel(2, 2, qRgb(40, 40, 40));
    const Sharpness::TileScore score = tilesOf(image);
    // Tile (0, 0) covers x, y in 1 ..< 4: 9 pixels. L is 160 at (2, 2) and -40 at its four
    // neighbours: sum 0, squares 160² + 4 x 40² = 32000; variance 32000 / 9.
    EXPECT_NEAR(score.score, 32000.0 / 9 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(score.focusX, 1.0 / 24);
    EXPECT_DOUBLE_EQ(score.focusY, 1.0 / 24);
}

TEST(SharpnessMeasure, SharperImageScoresHigher)
{
    QImage sharp = grey(800, 600, 128);
    {
        QPainter painter(&sharp);
        painter.setPen(Qt::black);
        for (int x = 0; x < 800; x += 7)
            painter.drawLine(x, 0, x, 599);
    }
    // Going down to a quarter and back blurs the lines but keeps 800 x 600, so both images are
    // measured on equal tiles.
    const QImage soft = sharp.scaled(200, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(tilesOf(sharp).score, 2 * tilesOf(soft).score);
}

TEST(SharpnessMeasure, EyeThreshold)
{
    // Widths up to 160 share the floor of 1.596. Above it the expected values grow with the
    // logarithm of the width: 600 to 2400 adds 0.392.
    const struct
    {
        double width;
        double threshold;
    } cases[] = { { 600, 1.9698 }, { 160, 1.596 }, { 100, 1.596 }, { 0, 1.596 }, { 1000, 2.1142 },
        { 2400, 2.3618 } };
    for (const auto &c : cases)
        EXPECT_NEAR(Sharpness::eyeThreshold(c.width), c.threshold, 5e-4) << c.width;
}

TEST(SharpnessMeasure, EyeOpenness)
{
    // Openness is the points' height over their width: (18 - 2) / (30 - 10) = 0.8.
    const struct
    {
        const char *name;
        QList<QPointF> points;
        std::optional<double> openness;
    } cases[] = {
        { "three points", { { 0, 0 }, { 20, 0 }, { 10, 5 } }, std::nullopt },
        { "narrower than 12 px", { { 0, 0 }, { 11.9, 0 }, { 4, -3 }, { 8, 3 } }, std::nullopt },
        { "12 px", { { 0, 0 }, { 12, 0 }, { 4, -3 }, { 8, 3 } }, 0.5 },
        { "wide open", { { 10, 10 }, { 30, 10 }, { 15, 2 }, { 25, 2 }, { 25, 18 }, { 15, 18 } },
            0.8 },
        { "shut", { { 10, 10 }, { 30, 10 }, { 15, 9 }, { 25, 9 }, { 25, 11 }, { 15, 11 } }, 0.1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> openness = Sharpness::eyeOpenness(c.points);
        // Stops here on a mismatch, so the expected value read below is present.
        ASSERT_EQ(openness.has_value(), c.openness.has_value());
        if (openness) {
            EXPECT_DOUBLE_EQ(*openness, *c.openness);
        }
    }
}

TEST(SharpnessMeasure, FrontalLimit)
{
    EXPECT_TRUE(Sharpness::isFrontal(std::nullopt, std::nullopt));
    // The limit itself still counts as frontal, in both directions; a missing value never rules a
    // face out.
    EXPECT_TRUE(Sharpness::isFrontal(0.35, -0.35));
    EXPECT_FALSE(Sharpness::isFrontal(0.36, std::nullopt));
    EXPECT_FALSE(Sharpness::isFrontal(std::nullopt, -0.36));
}

TEST(SharpnessMeasure, DownscaleNeverEnlarges)
{
    EXPECT_EQ(Sharpness::downscale(grey(400, 300, 1), 200).size(), QSize(200, 150));
    EXPECT_EQ(Sharpness::downscale(grey(400, 300, 1), 800).size(), QSize(400, 300));
    // 3 x 100 / 4000 is below half a pixel; the short side is held at 1.
    EXPECT_EQ(Sharpness::downscale(grey(4000, 3, 1), 100).size(), QSize(100, 1));
}
