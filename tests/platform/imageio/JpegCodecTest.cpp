// A colour JPEG decoded at eighths of its size for a smaller fitted size is scaled as its rows
// come, a band of rows at a time while the decoder makes the next band: the pixels are those of
// the whole decode scaled after it by QImage::scaled with Qt::SmoothTransformation, whatever the
// rows the decoder makes per call and wherever the last band ends; a stream cut short gives no
// image and leaves no band's scaling behind (the suite runs under AddressSanitizer).

#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegCodec.h"

#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace {

// Noise, so that any source row or pixel out of place changes the result.
QByteArray noiseJpeg(QSize size, int quality)
{
    std::mt19937 random(unsigned(size.width() * 31 + size.height()));
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = QRgb(random()) | 0xff000000u;
    }
    JpegCodec::EncodeOptions options;
    options.quality = quality;
    return JpegCodec::encode(image, options);
}

QImage decodeEighths(const QByteArray &bytes, int eighths, const JpegCodec::Fit &fit = {})
{
    return JpegCodec::decodeEighths(reinterpret_cast<const uchar *>(bytes.constData()),
        bytes.size(), eighths, ImageSource::maximumPixels, fit);
}

struct ScaledDecodeCase
{
    QSize file;
    int quality; // 90 and above: full colour resolution, below: colour at half height
    int eighths;
    QSize decoded; // what the decoder makes at that scale
    QSize fitted;
};

class JpegScaledDecode : public testing::TestWithParam<ScaledDecodeCase>
{
};

TEST_P(JpegScaledDecode, GivesThePixelsOfTheWholeDecodeScaled)
{
    const ScaledDecodeCase &entry = GetParam();
    const QByteArray bytes = noiseJpeg(entry.file, entry.quality);
    ASSERT_FALSE(bytes.isEmpty());
    const QImage whole = decodeEighths(bytes, entry.eighths);
    ASSERT_EQ(whole.size(), entry.decoded);
    const QImage expected
        = whole.scaled(entry.fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QSize asked;
    const QImage scaled = decodeEighths(bytes, entry.eighths, [&](QSize decoded) {
        asked = decoded;
        return entry.fitted;
    });
    EXPECT_EQ(asked, entry.decoded);
    ASSERT_EQ(scaled.size(), entry.fitted);
    ASSERT_EQ(scaled.format(), expected.format());
    int differing = 0;
    for (int y = 0; y < entry.fitted.height(); ++y) {
        for (int x = 0; x < entry.fitted.width(); ++x)
            differing += scaled.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegScaledDecode,
    testing::Values(
        // Full size, eight rows a call: exactly eight bands of 32 rows.
        ScaledDecodeCase { QSize(640, 256), 95, 8, QSize(640, 256), QSize(600, 240) },
        // Sixteen rows a call; the last band holds eight rows.
        ScaledDecodeCase { QSize(640, 264), 80, 8, QSize(640, 264), QSize(639, 263) },
        // 6/8: twelve rows a call, which bands of 32 do not divide; the last band of 23.
        ScaledDecodeCase { QSize(1000, 500), 80, 6, QSize(750, 375), QSize(700, 350) },
        ScaledDecodeCase { QSize(1000, 500), 95, 6, QSize(750, 375), QSize(701, 349) },
        // 7/8, rounded up: one band and three rows, reduced a lot.
        ScaledDecodeCase { QSize(1000, 40), 80, 7, QSize(875, 35), QSize(400, 20) },
        // Fewer rows than a band.
        ScaledDecodeCase { QSize(200, 24), 80, 8, QSize(200, 24), QSize(100, 12) }));

TEST(JpegScaledDecode, AStreamCutShortGivesNoImage)
{
    const QByteArray bytes = noiseJpeg(QSize(1200, 900), 80);
    ASSERT_FALSE(bytes.isEmpty());
    const auto fit = [](QSize) { return QSize(850, 637); };
    // The whole stream is scaled; cut short, its decode ends a few bands in, with the band
    // before still being scaled.
    EXPECT_EQ(decodeEighths(bytes, 6, fit).size(), QSize(850, 637));
    for (const double fraction : { 0.2, 0.5, 0.8, 0.99 }) {
        SCOPED_TRACE(fraction);
        EXPECT_TRUE(decodeEighths(bytes.left(qsizetype(bytes.size() * fraction)), 6, fit).isNull());
    }
}

} // namespace
