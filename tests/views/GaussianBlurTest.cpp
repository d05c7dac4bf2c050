// The shared Gaussian blur: a sharp edge comes out as the Gaussian's own ramp, colour and alpha
// alike, and the image keeps its size and pixel ratio.

#include "views/common/SoftShadow.h"

#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The share of a step that a Gaussian of deviation `sigma` has carried `distance` pixels past it,
// for the pixel whose centre lies `distance` + 0.5 from the edge.
double carried(int distance, double sigma)
{
    return 0.5 * std::erfc((distance + 0.5) / (sigma * std::sqrt(2.0)));
}

TEST(GaussianBlurTest, ASharpEdgeTakesTheRampOfTheDeviation)
{
    QImage image(200, 40, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    {
        QPainter painter(&image);
        painter.fillRect(QRect(100, 0, 100, 40), QColor(255, 0, 0));
    }
    image.setDevicePixelRatio(2);
    for (const double sigma : { 2.0, 3.0, 5.0 }) {
        SCOPED_TRACE(sigma);
        const QImage blurred = gaussianBlurred(image, sigma);
        EXPECT_EQ(blurred.size(), image.size());
        EXPECT_EQ(blurred.devicePixelRatio(), 2);
        for (const int distance : { 0, 1, 2, 3, 5, 8, 15 }) {
            SCOPED_TRACE(distance);
            const double share = carried(distance, sigma);
            const QRgb left = blurred.pixel(99 - distance, 20);
            const QRgb right = blurred.pixel(100 + distance, 20);
            EXPECT_NEAR(qRed(left), 255 * share, 1);
            EXPECT_NEAR(qBlue(left), 255 * (1 - share), 1);
            EXPECT_NEAR(qRed(right), 255 * (1 - share), 1);
            EXPECT_NEAR(qBlue(right), 255 * share, 1);
            // Far from the image's own borders nothing turns transparent.
            EXPECT_EQ(qAlpha(left), 255);
            EXPECT_EQ(qAlpha(right), 255);
        }
    }
}

TEST(GaussianBlurTest, BeyondTheBordersCountsAsTransparent)
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QImage blurred = gaussianBlurred(image, 2);
    for (const int distance : { 0, 1, 3, 6, 10 }) {
        SCOPED_TRACE(distance);
        const double alpha = 255 * (1 - carried(distance, 2));
        EXPECT_NEAR(qAlpha(blurred.pixel(distance, 30)), alpha, 1);
        EXPECT_NEAR(qAlpha(blurred.pixel(30, 59 - distance)), alpha, 1);
        // Premultiplied white stays white where it shows.
        EXPECT_EQ(qRed(blurred.pixel(distance, 30)), qAlpha(blurred.pixel(distance, 30)));
    }
    // No blur leaves the image as it was.
    EXPECT_EQ(gaussianBlurred(image, 0), image);
}

} // namespace
