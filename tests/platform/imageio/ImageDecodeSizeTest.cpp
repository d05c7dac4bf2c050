// The scale a source is decoded at for a thumbnail made from the full image: never below the
// maximum pixel size asked for, at the borders of the DCT scales and of half-size development.

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace ImageProperty;

namespace {

QImage grey(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(90, 100, 110));
    return image;
}

QString heic(const TempDir &dir, QSize size)
{
    const std::unique_ptr<ImageDestination> writer
        = ImageDestination::createWithData(QString(ImageType::heic));
    if (!writer || !writer->addImage(grey(size), {}) || !writer->finalize())
        return {};
    return dir.write(QStringLiteral("odd.heic"), writer->data());
}

} // namespace

TEST(ImageSourceDecodeSize, FullImageThumbnailsReachTheMaximumAskedFor)
{
    TempDir dir;
    FixtureMaker::JpegOptions jpeg;
    jpeg.size = QSize(1001, 667);
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath(QStringLiteral("odd.jpg")), jpeg));
    FixtureMaker::DngOptions dng;
    dng.size = QSize(203, 135);
    ASSERT_TRUE(grey(QSize(1001, 667)).save(dir.filePath(QStringLiteral("odd.png"))));
    const QStringList paths { dir.filePath(QStringLiteral("odd.jpg")),
        dir.write(QStringLiteral("odd.dng"), FixtureMaker::dng(dng)),
        dir.filePath(QStringLiteral("odd.png")), heic(dir, QSize(321, 215)) };
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue; // no HEVC encoder in this libheif
        SCOPED_TRACE(path.toStdString());
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        const std::optional<ImagePropertyDictionary> properties = source->properties(0);
        ASSERT_TRUE(properties);
        const int longSide = std::max(
            properties->value(PixelWidth).toInt(), properties->value(PixelHeight).toInt());
        ASSERT_GT(longSide, 8);
        // Each scale's own size, one pixel over it and one under it.
        QList<int> maxima { longSide + 1, longSide };
        for (const int factor : { 2, 4, 8 }) {
            const int scaled = (longSide + factor - 1) / factor;
            maxima << scaled + 1 << scaled << scaled - 1 << longSide / factor;
        }
        for (const int maximum : std::as_const(maxima)) {
            SCOPED_TRACE(maximum);
            ThumbnailOptions options;
            options.maxPixelSize = maximum;
            options.source = ThumbnailSource::FullImageAlways;
            const QImage thumbnail = source->thumbnail(0, options);
            ASSERT_FALSE(thumbnail.isNull());
            EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), std::min(maximum, longSide));
        }
    }
}
