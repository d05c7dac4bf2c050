/*
 * Checks HistogramData on solid-colour pictures and hand-made value lists: where colours land,
 * what counts as clipped, how curves are smoothed and scaled, and how results compare. The tests
 * build an image, pass it to compute and assert that a result exists before looking inside it. The
 * curves that compute returns are already smoothed and scaled to a top of 1, so a change to the
 * smoothing weights moves expected values in several tests.
 */
#include "imaging/HistogramData.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(Histogram, PureColoursLandInTheirBinsAndClipShares)
{
    struct Case
    {
        const char *what;
        QColor color;
        int lumBin;
        float clipLow;
        float clipHigh;
    };
    // Low clipping needs all three channels at 1 or less: (1, 1, 1) counts, (1, 1, 2) does not.
    // High clipping needs just one channel at 254 or more, so pure red is 100 percent clipped.
    const Case cases[] = {
        { "black", QColor(0, 0, 0), 0, 100, 0 },
        { "white", QColor(255, 255, 255), 255, 0, 100 },
        { "red", QColor(255, 0, 0), 53, 0, 100 },
        { "green", QColor(0, 255, 0), 182, 0, 100 },
        { "blue", QColor(0, 0, 255), 18, 0, 100 },
        { "near black is not clipped", QColor(1, 1, 2), 1, 0, 0 },
        { "one, one, one is clipped", QColor(1, 1, 1), 1, 100, 0 },
        { "254 is clipped", QColor(254, 10, 10), 61, 0, 100 },
        { "mid grey", QColor(128, 128, 128), 128, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = HistogramData::compute(filled(40, 30, c.color));
        ASSERT_TRUE(data);
        EXPECT_FLOAT_EQ(data->clipLow, c.clipLow);
        EXPECT_FLOAT_EQ(data->clipHigh, c.clipHigh);
        // The luminance peak bin is the brightest of the smoothed curve.
        const auto peak
            = std::max_element(data->lum.cbegin(), data->lum.cend()) - data->lum.cbegin();
        // Values are compared, not indexes, because neighbours can tie: for black, bins 0 to 2 all
        // hold 1.
        EXPECT_EQ(data->lum.at(c.lumBin), data->lum.at(peak));
        EXPECT_GT(data->lum.at(c.lumBin), 0.0f);
        EXPECT_EQ(data->r.size(), 256);
    }
}

TEST(Histogram, AllBlackKeepsThePeakAtItsFloor)
{
    const auto data = HistogramData::compute(filled(4, 4, Qt::black));
    ASSERT_TRUE(data);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // Smoothing leaves 4/15 of a full bin in bin 1 and 1/16 in bin 2. All three bins still
        // show 1, so the divisor is no larger than the smallest of them and the cap at 1 does the
        // rest.
        EXPECT_FLOAT_EQ(data->lum.at(i), i <= 2 ? 1.0f : 0.0f);
    }
}

TEST(Histogram, SmoothingWeightsAtTheEdgesAndInside)
{
    QList<float> values(256, 0.0f);
    values[0] = 11;
    values[128] = 16;
    values[255] = 11;
    const QList<float> smooth = HistogramData::smooth(values);
    // The weights 1, 4, 6, 4, 1 are divided by the sum of those inside the list: 6 + 4 + 1 = 11 at
    // bin 0, 15 at bin 1, 16 from bin 2 inwards.
    EXPECT_FLOAT_EQ(smooth.at(0), 6.0f);
    EXPECT_FLOAT_EQ(smooth.at(1), 4.0f * 11 / 15);
    EXPECT_FLOAT_EQ(smooth.at(2), 1.0f * 11 / 16);
    EXPECT_FLOAT_EQ(smooth.at(126), 1.0f);
    EXPECT_FLOAT_EQ(smooth.at(127), 4.0f);
    EXPECT_FLOAT_EQ(smooth.at(128), 6.0f);
    EXPECT_FLOAT_EQ(smooth.at(254), smooth.at(1));
    EXPECT_FLOAT_EQ(smooth.at(255), smooth.at(0));
    // Divides by the peak and caps at 1: 0.5 / 2 = 0.25, while 8 / 2 = 4 becomes 1.
    EXPECT_EQ(HistogramData::normalized({ 0.5f, 2.0f, 8.0f }, 2.0f),
        (QList<float> { 0.25f, 1.0f, 1.0f }));
}

TEST(Histogram, ExtremeSpikesDoNotSetThePeak)
{
    // Half white, half mid grey: the grey curve reaches 1; the white spike shows as 1 too.
    QImage image = filled(100, 100, QColor(100, 100, 100));
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x)
            image.setPixelColor(x, y, Qt::white);
    }
    const auto data = HistogramData::compute(image);
    ASSERT_TRUE(data);
    EXPECT_FLOAT_EQ(data->lum.at(100), 1.0f);
    EXPECT_FLOAT_EQ(data->lum.at(255), 1.0f);
    EXPECT_FLOAT_EQ(data->clipHigh, 50.0f);
}

TEST(Histogram, WorksOnAReducedCopyAndComparesExactly)
{
    const QImage large = filled(3000, 2000, QColor(30, 200, 90));
    const auto first = HistogramData::compute(large);
    const auto second = HistogramData::compute(large);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    HistogramData changed = *first;
    changed.clipHigh += 0.5f;
    EXPECT_FALSE(changed == *first);
    changed = *first;
    changed.g[77] += 0.001f;
    EXPECT_FALSE(changed == *first);

    // The long side shrinks to 1200 and smaller pictures are not enlarged. For 1 x 5000 the width
    // would scale to 0.24, so it is held at 1.
    EXPECT_EQ(HistogramData::workingSize(QSize(6000, 4000)), QSize(1200, 800));
    EXPECT_EQ(HistogramData::workingSize(QSize(800, 600)), QSize(800, 600));
    EXPECT_EQ(HistogramData::workingSize(QSize(1, 5000)), QSize(1, 1200));
    EXPECT_TRUE(HistogramData::compute(filled(1, 5000, Qt::gray)));
    EXPECT_FALSE(HistogramData::compute(QImage()));
}
