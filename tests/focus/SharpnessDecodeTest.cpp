// The picture the sharpness pass measures is decoded for its size: a JPEG larger than the
// analysis size at the smallest eighth of the DCT scale that still reaches it, never at full
// size first, scaled to the analysis size as its rows are decoded (the same pixels as the whole
// decode scaled after, without that decode in memory), and nothing of the decode is held once
// the file's measure has returned.

#include "focus/Sharpness.h"
#include "focus/SharpnessPass.h"
#include "platform/imageio/DecodeBudget.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/JpegCodec.h"
#include "support/TempDir.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A face-free picture with edges everywhere, saved as a baseline JPEG.
bool writeAnalysisJpeg(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 150));
    gradient.setColorAt(1, QColor(210, 170, 70));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 1500; ++i)
        painter.fillRect((i * 197) % size.width(), (i * 113) % size.height(), 7 + i % 40,
            5 + i % 30, QColor((i * 7) % 255, (i * 13) % 255, (i * 29) % 255));
    painter.end();
    return image.save(path, "JPEG", 90);
}

struct AnalysisDecodeCase
{
    QSize file;
    QSize decoded; // what the JPEG decoder makes
    QSize analysis; // the picture measured
};

class SharpnessDecode : public testing::TestWithParam<AnalysisDecodeCase>
{
};

TEST_P(SharpnessDecode, TheAnalysisPictureIsDecodedAtTheSmallestEighthThatReachesIt)
{
    const AnalysisDecodeCase &entry = GetParam();
    const TempDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.jpg"));
    ASSERT_TRUE(writeAnalysisJpeg(path, entry.file));

    DecodeBudget &budget = DecodeBudget::shared();
    ASSERT_EQ(budget.reserved(), 0);
    budget.resetPeak();
    const QImage image = Sharpness::analysisImage(path, false);
    EXPECT_EQ(image.size(), entry.analysis);
    // A baseline colour JPEG reserves exactly the picture it gives, four bytes a pixel: a decode
    // larger than the analysis size is never whole in memory.
    EXPECT_EQ(budget.peak(), qint64(entry.analysis.width()) * entry.analysis.height() * 4);

    // The pixels of the whole decode at that eighth, scaled after it by area averaging.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int eighths = 8 * std::max(entry.decoded.width(), entry.decoded.height())
        / std::max(entry.file.width(), entry.file.height());
    const QImage whole = JpegCodec::decodeEighths(reinterpret_cast<const uchar *>(bytes.data()),
        bytes.size(), eighths, ImageSource::maximumPixels);
    ASSERT_EQ(whole.size(), entry.decoded);
    const QImage expected = whole.size() == entry.analysis
        ? whole
        : whole.scaled(entry.analysis, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == expected);

    // The pass's own measure of the file asks no more of the decoder and holds nothing after.
    budget.resetPeak();
    const std::optional<SharpResult> result = SharpnessPass::measureFile(path, false);
    ASSERT_TRUE(result);
    EXPECT_GT(result->best, 0);
    EXPECT_EQ(budget.peak(), qint64(entry.analysis.width()) * entry.analysis.height() * 4);
    EXPECT_EQ(budget.reserved(), 0);
}

// The analysis picture is at most 4200 pixels long (Sharpness::analysisLongSide).
INSTANTIATE_TEST_SUITE_P(Sizes, SharpnessDecode,
    testing::Values(
        // 6/8: 4500 pixels, the first eighth at or above 4200, then scaled to it.
        AnalysisDecodeCase { QSize(6000, 4000), QSize(4500, 3000), QSize(4200, 2800) },
        AnalysisDecodeCase { QSize(4000, 6000), QSize(3000, 4500), QSize(2800, 4200) },
        // 7/8 of 5000 x 3334 is 4375 x 2918 (rounded up).
        AnalysisDecodeCase { QSize(5000, 3334), QSize(4375, 2918), QSize(4200, 2801) },
        // 7/8 is the analysis size itself: nothing is scaled.
        AnalysisDecodeCase { QSize(4800, 3200), QSize(4200, 2800), QSize(4200, 2800) },
        // Half size, as before.
        AnalysisDecodeCase { QSize(8400, 5600), QSize(4200, 2800), QSize(4200, 2800) },
        // No larger than the analysis size: decoded whole.
        AnalysisDecodeCase { QSize(3000, 2000), QSize(3000, 2000), QSize(3000, 2000) }));

} // namespace
