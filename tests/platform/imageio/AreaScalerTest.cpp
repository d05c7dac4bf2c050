// AreaScaler gives, from rows handed to it one at a time, the pixels QImage::scaled gives with
// Qt::SmoothTransformation from the whole picture, for reductions along both sides; it takes
// no other sizes.

#include "platform/imageio/AreaScaler.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace {

// Noise: every source pixel weighs in its own value, so that any weight or row out of place
// shows in the result.
QImage areaNoise(QSize size, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = QRgb(random()) | 0xff000000u;
    }
    return image;
}

struct AreaScaleCase
{
    QSize source;
    QSize target;
};

class AreaScaling : public testing::TestWithParam<AreaScaleCase>
{
};

TEST_P(AreaScaling, RowByRowGivesThePixelsOfTheWholePictureScaled)
{
    const AreaScaleCase &entry = GetParam();
    const QImage source
        = areaNoise(entry.source, unsigned(entry.source.width() + entry.target.width()));
    ASSERT_TRUE(AreaScaler::handles(entry.source, entry.target));
    AreaScaler scaler(entry.source, entry.target);
    for (int y = 0; y < entry.source.height(); ++y) {
        EXPECT_TRUE(scaler.result().isNull()) << "a result before the last row, at row " << y;
        scaler.addRow(reinterpret_cast<const QRgb *>(source.constScanLine(y)));
    }
    const QImage scaled = scaler.result();
    ASSERT_EQ(scaled.size(), entry.target);
    ASSERT_EQ(scaled.format(), QImage::Format_RGB32);
    const QImage expected
        = source.scaled(entry.target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(expected.format(), QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < entry.target.height(); ++y) {
        for (int x = 0; x < entry.target.width(); ++x)
            differing += scaled.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AreaScaling,
    testing::Values(
        // A 6/8 decode of a 6000-pixel frame to the sharpness pass's analysis size.
        AreaScaleCase { QSize(1125, 750), QSize(1050, 700) },
        // A 7/8 decode whose short side rounds up.
        AreaScaleCase { QSize(1094, 730), QSize(1050, 701) },
        // One pixel fewer along each side: every output pixel spans two source pixels.
        AreaScaleCase { QSize(640, 480), QSize(639, 479) },
        // Large reductions, different along each side.
        AreaScaleCase { QSize(2000, 1500), QSize(400, 300) },
        AreaScaleCase { QSize(1000, 10), QSize(3, 1) },
        AreaScaleCase { QSize(37, 1000), QSize(36, 7) }, AreaScaleCase { QSize(3, 3), QSize(1, 1) },
        // Odd sizes that do not divide.
        AreaScaleCase { QSize(101, 77), QSize(50, 33) }));

TEST(AreaScaler, TakesOnlyReductionsAlongBothSides)
{
    EXPECT_TRUE(AreaScaler::handles(QSize(100, 80), QSize(99, 79)));
    EXPECT_FALSE(AreaScaler::handles(QSize(100, 80), QSize(100, 50)));
    EXPECT_FALSE(AreaScaler::handles(QSize(100, 80), QSize(50, 80)));
    EXPECT_FALSE(AreaScaler::handles(QSize(100, 80), QSize(120, 90)));
    EXPECT_FALSE(AreaScaler::handles(QSize(100, 80), QSize(0, 40)));
    EXPECT_FALSE(AreaScaler::handles(QSize(100, 80), QSize()));
}

} // namespace
