// The eye-region measure: kernels, edge-extended convolution, the region and its no-result cases,
// and that a sharp eye region measures higher than the same region blurred.

#include "BurstTestSupport.h"
#include "focus/EyeSharpness.h"

#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// The convolution written the slow, obvious way: every tap reads the nearest edge sample when it
// falls outside the plane.
GrayPlane naiveConvolve(const Kernel &horizontal, const Kernel &vertical, const GrayPlane &plane)
{
    // Kernels have an odd number of taps: 9 taps give a radius of 4, and i + rh runs from 0 to 8
    // with the middle tap at 4.
    const int rh = int(horizontal.size() / 2);
    const int rv = int(vertical.size() / 2);
    GrayPlane across(plane.width, plane.height);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            // Summed in double and rounded to float once per sample, so the reference adds little
            // error of its own.
            double sum = 0;
            for (int i = -rh; i <= rh; ++i)
                sum += horizontal[size_t(i + rh)]
                    * plane.at(std::clamp(x + i, 0, plane.width - 1), y);
            across.samples[size_t(y * plane.width + x)] = float(sum);
        }
    GrayPlane result(plane.width, plane.height);
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            // The second pass reads the rows already convolved, not the input, and clamps y in the
            // same way.
            double sum = 0;
            for (int i = -rv; i <= rv; ++i)
                sum += vertical[size_t(i + rv)]
                    * across.at(x, std::clamp(y + i, 0, plane.height - 1));
            result.samples[size_t(y * plane.width + x)] = float(sum);
        }
    return result;
}

// The seed fixes the samples, so a failure can be repeated. They are whole numbers from 0 to 255,
// as bounded excludes its limit.
GrayPlane randomPlane(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    GrayPlane plane(w, h);
    for (float &sample : plane.samples)
        sample = float(random.bounded(256));
    return plane;
}

// Shrinking averages fine detail away and enlarging cannot bring it back. The size ends up
// unchanged, so the same eye points fit both pictures.
QImage blurred(const QImage &image, int factor)
{
    return image.scaled(image.size() / factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Six points around the eye: the left corner, two on the upper lid, the right corner, two on the
// lower lid. For a width of 60 the corners lie 30 px from the centre and the lid points 10 px
// across and 10 px up or down. The offsets cancel out, so the mean of the points is the centre, on
// which the region tests rely.
QList<QPointF> eyeAt(QPointF centre, double width)
{
    const double w = width / 2;
    return { centre + QPointF(-w, 0), centre + QPointF(-w / 3, -w / 3),
        centre + QPointF(w / 3, -w / 3), centre + QPointF(w, 0), centre + QPointF(w / 3, w / 3),
        centre + QPointF(-w / 3, w / 3) };
}

} // namespace

TEST(SharpnessEye, KernelTapsFollowTheScale)
{
    // The radius is four sigmas brought to a whole number, and the taps are twice that plus one:
    // 2.8 gives 11.2, so 11, and 23 taps.
    const struct
    {
        float sigma;
        size_t taps;
    } cases[] = { { 1.0f, 9 }, { 2.5f, 21 }, { 2.8f, 23 }, { 4.0f, 33 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sigma);
        const Kernel gaussian = gaussianKernel(c.sigma);
        const Kernel derivative = gaussianDerivativeKernel(c.sigma);
        EXPECT_EQ(gaussian.size(), c.taps);
        EXPECT_EQ(derivative.size(), c.taps);
        // The starting value 0.0 makes accumulate add in double; with 0.0f it would round at every
        // step.
        EXPECT_NEAR(std::accumulate(gaussian.begin(), gaussian.end(), 0.0), 1.0, 1e-5);
        const size_t r = c.taps / 2;
        EXPECT_GT(gaussian[r], gaussian[r + 1]);
        EXPECT_FLOAT_EQ(derivative[r], 0.0f);
        // Odd: tap i is -i/σ² times the Gaussian's tap.
        EXPECT_FLOAT_EQ(derivative[r + 1], -gaussian[r + 1] / (c.sigma * c.sigma));
        EXPECT_FLOAT_EQ(derivative[r - 1], -derivative[r + 1]);
    }
}

TEST(SharpnessEye, ConvolutionExtendsEdges)
{
    // Planes smaller than the kernel too, where every tap near the middle reaches an edge.
    for (const QSize size : { QSize(40, 30), QSize(5, 7), QSize(1, 1) }) {
        SCOPED_TRACE(size.width());
        const GrayPlane plane = randomPlane(size.width(), size.height(), 3);
        // The two kernels differ in length and shape, 21 taps down and 9 across, so swapping the
        // axes would show.
        const Kernel g = gaussianKernel(2.5f);
        const Kernel d = gaussianDerivativeKernel(1.0f);
        const GrayPlane fast = convolveSeparable(d, g, plane);
        const GrayPlane slow = naiveConvolve(d, g, plane);
        // The sizes are asserted first because the loop below indexes both planes by the same
        // position.
        ASSERT_EQ(fast.width, plane.width);
        ASSERT_EQ(fast.height, plane.height);
        for (size_t i = 0; i < fast.samples.size(); ++i)
            ASSERT_NEAR(fast.samples[i], slow.samples[i], 1e-3) << i;
    }
    // A flat plane stays flat through a Gaussian and has no derivative, edges included.
    GrayPlane flat(20, 20);
    std::fill(flat.samples.begin(), flat.samples.end(), 100.0f);
    const GrayPlane smooth = convolveSeparable(gaussianKernel(4.0f), gaussianKernel(4.0f), flat);
    // The derivative's taps cancel in pairs on equal samples, so a slope near the border would
    // mean that the edge is not extended.
    const GrayPlane slope
        = convolveSeparable(gaussianDerivativeKernel(2.5f), gaussianKernel(2.5f), flat);
    for (size_t i = 0; i < flat.samples.size(); ++i) {
        ASSERT_NEAR(smooth.samples[i], 100.0f, 1e-3);
        ASSERT_NEAR(slope.samples[i], 0.0f, 1e-3);
    }
}

TEST(SharpnessEye, BoxDownsampleAveragesBlocksAndDropsTheRest)
{
    // Each sample holds its own index: the first row is 0 to 4 and the second 5 to 9. Blocks of 2
    // x 2 average to 3 and 5; the fifth column and the third row fill no block and are dropped.
    GrayPlane plane(5, 3);
    for (int i = 0; i < 15; ++i)
        plane.samples[size_t(i)] = float(i);
    const GrayPlane half = boxDownsample(2, plane);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_FLOAT_EQ(half.at(0, 0), (0 + 1 + 5 + 6) / 4.0f);
    EXPECT_FLOAT_EQ(half.at(1, 0), (2 + 3 + 7 + 8) / 4.0f);
    EXPECT_EQ(boxDownsample(1, plane).samples, plane.samples);
    // A factor larger than the plane still leaves one column instead of an empty plane.
    EXPECT_EQ(boxDownsample(9, plane).width, 1);
}

TEST(SharpnessEye, RegionScaleMarginAndMaskFactor)
{
    const QSize image(2000, 2000);
    const QList<QPointF> eye = eyeAt({ 1000, 1000 }, 100);
    // The scale is faceWidth / 150 but at least 2, so 150 and 300 agree. The margins fit 4 · scale
    // + 30, brought up to a whole pixel: 2800 gives 18.67, then 104.67, so 105. The mask factor is
    // a third of the scale as a whole number, at least 1: 6 gives 2 and 18.67 gives 6.
    const struct
    {
        double faceWidth;
        double scale;
        int margin;
        int factor;
    } cases[] = { { 150, 2.0, 38, 1 }, { 300, 2.0, 38, 1 }, { 600, 4.0, 46, 1 },
        { 900, 6.0, 54, 2 }, { 2800, 2800 / 150.0, 105, 6 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.faceWidth);
        const std::optional<EyeRegion> region = eyeRegion(image, eye, c.faceWidth);
        ASSERT_TRUE(region);
        EXPECT_DOUBLE_EQ(region->scale, c.scale);
        EXPECT_EQ(region->margin, c.margin);
        // Given in the crop's coordinates, so it starts at the margin; the crop below is in those
        // of the image.
        EXPECT_EQ(region->maskFactor, c.factor);
        // Two eye widths wide, 1.4 high, centred on the mean of the points.
        EXPECT_EQ(region->measured, QRect(c.margin, c.margin, 200, 140));
        // With a margin of 38 the crop starts at (862, 892) and measures 276 x 216.
        EXPECT_EQ(region->crop,
            QRect(900 - c.margin, 930 - c.margin, 200 + 2 * c.margin, 140 + 2 * c.margin));
    }
}

TEST(SharpnessEye, CasesWithoutAResult)
{
    const QImage image = BurstTest::greyNoise(400, 400, 7);
    // Noise has edges everywhere, so a missing result comes from the points and not from a lack of
    // detail.
    const struct
    {
        const char *name;
        QList<QPointF> points;
        double faceWidth;
    } cases[] = {
        { "three points", eyeAt({ 200, 200 }, 60).mid(0, 3), 300 },
        { "narrower than 10 px", eyeAt({ 200, 200 }, 9.5), 300 },
        // The margin of 38 px leaves the region 7 px wide.
        { "clamped at the edge", eyeAt({ 375, 200 }, 20), 300 },
        // Past the far margin: a negative extent.
        { "outside the image", eyeAt({ 900, 200 }, 60), 300 },
        { "not a number", { { NAN, 1 }, { NAN, 2 }, { NAN, 3 }, { NAN, 4 } }, 300 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(eyeRegionSharpness(image, c.points, c.faceWidth));
    }
    // A flat region has no energy at all.
    QImage flat(400, 400, QImage::Format_RGB32);
    flat.fill(qRgb(128, 128, 128));
    EXPECT_FALSE(eyeRegionSharpness(flat, eyeAt({ 200, 200 }, 60), 300));
    // 10 x 19 samples are fewer than the 200 the mask needs.
    const GrayPlane plane = randomPlane(100, 100, 5);
    // The last two arguments are the right and bottom ends, not a width and height: 50 - 40 by 59
    // - 40 makes 190 samples. The next line takes 20 x 20 = 400 of the same plane and gets a
    // value.
    EXPECT_FALSE(edgeEnergyRatio(plane, 2.0, 40, 40, 50, 59));
    EXPECT_TRUE(edgeEnergyRatio(plane, 2.0, 40, 40, 60, 60));
}

// Checks the order of the values and not the values themselves, which depend on the noise. The
// region, 160 x 112 around the centre, lies well inside the picture at both face widths, so no
// margin cuts it.
TEST(SharpnessEye, SharpRegionMeasuresHigherThanBlurred)
{
    const QImage sharp = BurstTest::greyNoise(500, 500, 7);
    const QList<QPointF> eye = eyeAt({ 250, 250 }, 80);
    const std::optional<double> sharpValue = eyeRegionSharpness(sharp, eye, 300);
    const std::optional<double> softValue = eyeRegionSharpness(blurred(sharp, 2), eye, 300);
    const std::optional<double> blurValue = eyeRegionSharpness(blurred(sharp, 4), eye, 300);
    ASSERT_TRUE(sharpValue);
    ASSERT_TRUE(softValue);
    ASSERT_TRUE(blurValue);
    EXPECT_GT(*sharpValue, *softValue);
    EXPECT_GT(*softValue, *blurValue);
    // A larger face measures at a coarser scale and still ranks them.
    const std::optional<double> sharpLarge = eyeRegionSharpness(sharp, eye, 900);
    const std::optional<double> blurLarge = eyeRegionSharpness(blurred(sharp, 4), eye, 900);
    ASSERT_TRUE(sharpLarge && blurLarge);
    EXPECT_GT(*sharpLarge, *blurLarge);
}
