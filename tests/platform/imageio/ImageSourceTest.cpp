// Decoding through image sources: orientation, DCT-scaled JPEG decodes beside djpeg, embedded
// thumbnails and RAW previews beside exiftool's extraction, HEIF, the formats of the Qt plugins
// beside ImageMagick, and caching.

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageTestSupport.h"
#include "platform/imageio/ImageType.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColorSpace>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>
#include <QFile>

#include <gtest/gtest.h>

using namespace ImageProperty;
using namespace ImageTestSupport;

namespace {

// Opens pictures as image sources and holds their type, size, pixels and properties against
// outside tools, against fixtures with known contents, or against a second reading of the same
// file. Sources come from open directly or through thumbnailOf, which makes a fresh one for each
// call, so its results do not depend on earlier decodes by another source. Turns are checked by
// where the red quadrant ends up, and pixels by a mean difference under a limit that depends on
// how much loss or rescaling lies between the two pictures. Tests that depend on an outside tool
// skip themselves when it is not installed.
std::unique_ptr<ImageSource> open(const QString &path)
{
    return ImageSource::createWithFile(path);
}

// A file that cannot be opened gives a null image, just as a missing thumbnail does. A test that
// expects null should therefore show in some other way that the file opens. A maxPixelSize of 0
// sets no limit: the tests below get the full stored size with it.
QImage thumbnailOf(const QString &path, int maxPixelSize, ThumbnailSource from, bool transform)
{
    const std::unique_ptr<ImageSource> source = open(path);
    if (!source)
        return {};
    ThumbnailOptions options;
    options.maxPixelSize = maxPixelSize;
    options.source = from;
    options.withTransform = transform;
    return source->thumbnail(0, options);
}

} // namespace

TEST(ImageSource, EightExifOrientationsComeOutUpright)
{
    if (!hasTool(QStringLiteral("exiftool")) || !hasTool(QStringLiteral("convert")))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    TempDir dir;
    // The stored picture has its red quadrant top left; where it shows once upright follows
    // from what row 0 and column 0 of the stored picture are.
    const int expectedQuadrant[9] = { -1, 0, 1, 3, 2, 0, 1, 3, 2 };
    // Exif orientations start at 1, so entry 0 of the table is only a filler. Quadrants are
    // numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right. Orientation 6, for example,
    // has the stored row 0 on the right and column 0 at the top, so the red corner goes to the top
    // right, which is 1.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(orientation));
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        ASSERT_TRUE(exiftoolWrite(path, { QStringLiteral("-Orientation#=%1").arg(orientation) }));

        const std::unique_ptr<ImageSource> source = open(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties(0)->value(Orientation).toInt(), orientation);
        // Without the transform the tag must have no effect on the pixels: the size stays 64x48
        // and red stays top left for all eight values.
        const QImage stored = thumbnailOf(path, 0, ThumbnailSource::EmbeddedIfPresent, false);
        EXPECT_EQ(stored.size(), QSize(64, 48));
        EXPECT_EQ(redQuadrant(stored), 0);

        const QImage upright = thumbnailOf(path, 0, ThumbnailSource::FullImageAlways, true);
        // Orientations 5 to 8 exchange width and height; 1 to 4 only mirror or turn by 180
        // degrees.
        EXPECT_EQ(upright.size(), orientation >= 5 ? QSize(48, 64) : QSize(64, 48));
        // The quadrant alone cannot tell orientation 1 from 5, 2 from 6, 3 from 7 or 4 from 8, as
        // each pair shares one. The size check above separates them.
        EXPECT_EQ(redQuadrant(upright), expectedQuadrant[orientation]);
        // ImageMagick turns it the same way.
        const QImage reference = imageMagickRead(path, { QStringLiteral("-auto-orient") });
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(reference.size(), upright.size());
        EXPECT_EQ(redQuadrant(reference), redQuadrant(upright));
        // This compares the whole picture, not just the red corner. The limit leaves room for
        // small differences between two JPEG decoders.
        EXPECT_LT(meanDifference(reference, upright), 3.0);
        // The maximum pixel size bounds the upright picture.
        const QImage small = thumbnailOf(path, 32, ThumbnailSource::FullImageAlways, true);
        // The limit of 32 halves the picture: 64x48 becomes 32x24, and 48x64 becomes 24x32.
        EXPECT_EQ(small.size(), orientation >= 5 ? QSize(24, 32) : QSize(32, 24));
    }
}

TEST(ImageSource, SubsampledJpegDecodesMatchDjpegScaling)
{
    if (!hasTool(QStringLiteral("djpeg")))
        GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    // Encoded by Qt's own JPEG plugin, not by the code under test.
    ASSERT_TRUE(photoLike(1001, 750).save(path, "JPG", 92));
    const std::unique_ptr<ImageSource> source = open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), QString(ImageType::jpeg));
    // These are the factors the decoder scales by itself; the end of the test shows what happens
    // with another one.
    for (int factor : { 1, 2, 4, 8 }) {
        SCOPED_TRACE(factor);
        ImageDecodeOptions options;
        options.subsampleFactor = factor;
        const QImage image = source->image(0, options);
        // Sizes round up, which the odd width of 1001 brings out: factor 2 gives (1001 + 1) / 2 =
        // 501 by 375, factor 4 gives 251x188 and factor 8 gives 126x94.
        EXPECT_EQ(image.size(), QSize((1001 + factor - 1) / factor, (750 + factor - 1) / factor));
        const ToolResult djpeg = runTool(QStringLiteral("djpeg"),
            { QStringLiteral("-scale"), QStringLiteral("1/%1").arg(factor), path });
        ASSERT_EQ(djpeg.exitCode, 0);
        const QImage reference = QImage::fromData(djpeg.out, "PPM");
        ASSERT_FALSE(reference.isNull());
        // With so small a limit the two decodes have to be practically identical, so a full decode
        // that is scaled down afterwards by some other filter would not do.
        EXPECT_LT(meanDifference(image, reference), 0.01);
    }
    // A thumbnail from the full image uses the largest scale that still covers it.
    ThumbnailOptions thumbnail;
    // Scale 1/8 gives 126x94, which still covers the 100x75 that is wanted, so the thumbnail can
    // be made from the smallest decode.
    thumbnail.maxPixelSize = 100;
    thumbnail.source = ThumbnailSource::FullImageAlways;
    EXPECT_EQ(source->thumbnail(0, thumbnail).size(), QSize(100, 75));
    // Other subsample values decode at full size.
    ImageDecodeOptions odd;
    // Only 1, 2, 4 and 8 are checked as scales above, and 3 must be ignored, not rounded to a
    // neighbour.
    odd.subsampleFactor = 3;
    EXPECT_EQ(source->image(0, odd).size(), QSize(1001, 750));
}

TEST(ImageSource, JpegThumbnailsComeFromTheExifThumbnailWhenPresent)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString thumb = dir.filePath(QStringLiteral("thumb.jpg"));
    FixtureMaker::JpegOptions green;
    green.size = QSize(160, 120);
    // The stored thumbnail is green and the photo blue, so the colour tells which of the two a
    // result was made from.
    green.fill = QColor(0, 200, 0);
    ASSERT_TRUE(FixtureMaker::writeJpeg(thumb, green));
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    FixtureMaker::JpegOptions big;
    big.size = QSize(1200, 900);
    big.fill = QColor(0, 0, 200);
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, big));
    // The thumbnail file has to exist before this call, since <= makes exiftool read the tag's
    // value from it.
    ASSERT_TRUE(exiftoolWrite(
        path, { QStringLiteral("-ThumbnailImage<=") + thumb, QStringLiteral("-Make=Kavlo") }));

    // The stored thumbnail as it is, never enlarged.
    const QImage embedded = thumbnailOf(path, 400, ThumbnailSource::EmbeddedIfPresent, false);
    // The limit of 400 is larger than the stored 160x120, and the result keeps that size.
    EXPECT_EQ(embedded.size(), QSize(160, 120));
    // The bottom right quadrant is measured because the fixture's top left one is red whatever the
    // fill colour is.
    EXPECT_GT(quadrantColour(embedded, 3).green(), 150);
    EXPECT_EQ(thumbnailOf(path, 100, ThumbnailSource::EmbeddedOnly, false).size(), QSize(100, 75));
    // From the full image when asked.
    const QImage full = thumbnailOf(path, 400, ThumbnailSource::FullImageAlways, false);
    // The full image can fill the limit: 1200x900 shrinks to 400x300, where the stored thumbnail
    // stopped at 160x120.
    EXPECT_EQ(full.size(), QSize(400, 300));
    EXPECT_EQ(redQuadrant(full), 0);
    // A file without one: nothing when only the stored one will do, the full image otherwise.
    const QString bare = dir.filePath(QStringLiteral("bare.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(bare, big));
    // Null could also mean that the file did not open; the next check, on the same file, rules
    // that out.
    EXPECT_TRUE(thumbnailOf(bare, 400, ThumbnailSource::EmbeddedOnly, false).isNull());
    EXPECT_EQ(
        thumbnailOf(bare, 400, ThumbnailSource::EmbeddedIfPresent, false).size(), QSize(400, 300));
}

TEST(ImageSource, RawFilesGiveTheirEmbeddedPreviewsAsThumbnails)
{
    if (!hasTool(QStringLiteral("exiftool")) || !hasTool(QStringLiteral("convert")))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    TempDir dir;
    struct Case
    {
        const char *file;
        // The tag is handed to exiftool as an option, so the leading dash is part of the string.
        const char *previewTag;
        QLatin1String type;
    };
    const QList<Case> cases {
        { "raw-with-preview/preview1600.cr2", "-PreviewImage", ImageType::canonCR2 },
        { "raw-with-preview/preview1600.dng", "-PreviewImage", ImageType::adobeDNG },
        { "raw-with-preview/jpgfromraw1600.rw2", "-JpgFromRaw", ImageType::panasonicRW2 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        const QString path = fixturePath(QString::fromLatin1(test.file));
        const std::unique_ptr<ImageSource> source = open(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->typeIdentifier(), QString(test.type));
        EXPECT_EQ(source->count(), 1);
        // exiftool cuts the same preview out; ImageMagick decodes it.
        const ToolResult extracted = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-b"), QString::fromLatin1(test.previewTag), path });
        // Stops before the output is written out, so that a failed extraction is not taken for a
        // preview that cannot be decoded.
        ASSERT_EQ(extracted.exitCode, 0);
        const QString previewPath = dir.write(QStringLiteral("preview.jpg"), extracted.out);
        const QImage reference = imageMagickRead(previewPath);
        // All three samples carry a preview of this size, which the expected sizes below are
        // worked out from.
        ASSERT_EQ(reference.size(), QSize(1600, 1067));

        const QImage preview = thumbnailOf(path, 0, ThumbnailSource::EmbeddedOnly, false);
        EXPECT_EQ(preview.size(), QSize(1600, 1067));
        // Both sides decode the same embedded JPEG at full size, so only decoder differences
        // remain.
        EXPECT_LT(meanDifference(preview, reference), 1.5);
        const QImage small = thumbnailOf(path, 400, ThumbnailSource::EmbeddedIfPresent, true);
        // The height is 1067 * 400 / 1600 = 266.75, rounded to 267.
        EXPECT_EQ(small.size(), QSize(400, 267));
        // The limit is wider than for the full preview because the two pictures were also scaled
        // down by separate routes.
        EXPECT_LT(meanDifference(small,
                      reference.scaled(400, 267, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
            4.0);
    }
    // Files whose sensor data was cut away cannot be developed: no image, not a picture of noise.
    for (const char *file :
        { "exiftool/Nikon.nef", "exiftool/CanonRaw.cr2", "exiftool/Panasonic.rw2" }) {
        SCOPED_TRACE(file);
        const std::unique_ptr<ImageSource> source = open(fixturePath(QString::fromLatin1(file)));
        // Opening must still succeed, so the null image below comes from the decode and not from
        // an unreadable file.
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->image(0).isNull());
    }
}

TEST(ImageSource, HeicWrittenHereReadsBackUprightWithItsProperties)
{
    const std::unique_ptr<ImageDestination> writer
        = ImageDestination::createWithData(QString(ImageType::heic));
    // No writer is taken to mean that the installed libheif cannot encode HEVC, and the test is
    // skipped instead of failing.
    if (!writer)
        GTEST_SKIP() << "this libheif has no HEVC encoder";
    TempDir dir;
    QImage picture = photoLike(320, 240);
    // Paints the top left quarter of the 320x240 picture red, so that redQuadrant can follow it
    // through the turn.
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    }
    // The encoder quality travels in the same dictionary as the image properties, so one call sets
    // both. Orientation 6 asks for the picture to be shown turned 90 degrees clockwise.
    const ImagePropertyDictionary properties {
        { Orientation, 6 },
        { ImageDestinationProperty::LossyCompressionQuality, 0.9 },
        { TIFFDictionary,
            QVariantMap {
                { TIFFMake, QStringLiteral("Kavlo") }, { TIFFModel, QStringLiteral("HEIC 1") } } },
        { ExifDictionary,
            QVariantMap { { ExifFNumber, 4.0 },
                { ExifDateTimeOriginal, QStringLiteral("2024:01:02 03:04:05") } } },
        { IPTCDictionary,
            QVariantMap { { IPTCCity, QStringLiteral("Lugo") },
                { IPTCKeywords, QStringList { QStringLiteral("a"), QStringLiteral("b") } } } },
    };
    ASSERT_TRUE(writer->addImage(picture, properties));
    // The bytes are taken from the writer only after finalize, which completes the file.
    ASSERT_TRUE(writer->finalize());
    const QString path = dir.write(QStringLiteral("written.heic"), writer->data());

    const std::unique_ptr<ImageSource> source = open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), QString(ImageType::heic));
    EXPECT_EQ(source->count(), 1);
    const std::optional<ImagePropertyDictionary> read = source->properties(0);
    ASSERT_TRUE(read);
    // Delivered upright: the rotation of the file is applied by the decoder.
    EXPECT_EQ(read->value(PixelWidth).toInt(), 240);
    EXPECT_EQ(read->value(PixelHeight).toInt(), 320);
    // The size above is already the turned one, 240x320 from 320x240, so the orientation has to
    // read 1. If it still said 6, a caller that applies it would turn the picture twice.
    EXPECT_EQ(read->value(Orientation).toInt(), 1);
    EXPECT_EQ(propertyAt(*read, { TIFFDictionary, TIFFMake }).toString(), QStringLiteral("Kavlo"));
    EXPECT_DOUBLE_EQ(propertyAt(*read, { ExifDictionary, ExifFNumber }).toDouble(), 4.0);
    EXPECT_EQ(propertyAt(*read, { IPTCDictionary, IPTCCity }).toString(), QStringLiteral("Lugo"));
    EXPECT_EQ(propertyAt(*read, { IPTCDictionary, IPTCKeywords }).toStringList(),
        (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    const QImage image = source->image(0);
    ASSERT_EQ(image.size(), QSize(240, 320));
    // The clockwise turn takes the red quarter from the top left to the top right. The thumbnail
    // must agree, although it was asked for with the transform: no second turn may be added.
    EXPECT_EQ(redQuadrant(image), 1);
    EXPECT_EQ(redQuadrant(thumbnailOf(path, 100, ThumbnailSource::FullImageAlways, true)), 1);
    // exiftool and libheif's own decoder agree.
    if (hasTool(QStringLiteral("exiftool"))) {
        const QJsonObject reference = exiftool(path);
        EXPECT_EQ(reference.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("Kavlo"));
        // The city was given in the IPTC dictionary but is stored in the file as XMP, so that is
        // the group to look in.
        EXPECT_EQ(reference.value(QStringLiteral("XMP-photoshop:City")).toString(),
            QStringLiteral("Lugo"));
    }
    if (hasTool(QStringLiteral("heif-convert"))) {
        const QString png = dir.filePath(QStringLiteral("reference.png"));
        ASSERT_EQ(runTool(QStringLiteral("heif-convert"), { path, png }).exitCode, 0);
        QImage reference(png);
        ASSERT_EQ(reference.size(), image.size());
        // Sizes are asserted equal first, so this compares pixel with pixel at the same place.
        EXPECT_LT(meanDifference(reference, image), 1.5);
    }
    // The pixels survive the lossy round trip.
    const QImage turnedBack = image.transformed(QTransform().rotate(270));
    // Another 270 degrees complete the circle and bring the picture back to 320x240. The limit is
    // generous because the pixels went through lossy compression at quality 0.9.
    EXPECT_LT(meanDifference(turnedBack, picture), 6.0);
}

TEST(ImageSource, HeicSampleGivesItsSizeAndNoImageFromItsCutData)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const QString path = fixturePath(QStringLiteral("exiftool/QuickTime.heic"));
    const std::unique_ptr<ImageSource> source = open(path);
    // The file must open and still give its properties; this makes sure that the null images at
    // the end come from the decode.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->count(), 1);
    // Its orientation is given even where exiftool finds none: HEIF images come out upright.
    expectPropertiesMatchExiftool(path, Absence::MayHaveMore);
    // Its coded data was cut down to a few bytes.
    EXPECT_TRUE(source->image(0).isNull());
    // A thumbnail that may fall back on the full image has to come out null too, instead of a
    // picture made from damaged data.
    EXPECT_TRUE(thumbnailOf(path, 100, ThumbnailSource::EmbeddedIfPresent, true).isNull());
}

TEST(ImageSource, PluginFormatsDecodeLikeImageMagick)
{
    if (!hasTool(QStringLiteral("convert")))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    const QString original = dir.filePath(QStringLiteral("original.png"));
    ASSERT_TRUE(photoLike(90, 60).save(original));
    struct Case
    {
        const char *name;
        QLatin1String type;
        // Upper limit for the mean difference to ImageMagick's reading: close to zero for PNG,
        // TIFF and BMP, and looser for WebP and GIF.
        double tolerance;
    };
    const QList<Case> cases {
        { "picture.png", ImageType::png, 0.01 },
        { "picture.tif", ImageType::tiff, 0.01 },
        { "picture.bmp", ImageType::bmp, 0.01 },
        { "picture.webp", ImageType::webp, 1.0 },
        { "picture.gif", ImageType::gif, 1.0 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name));
        // ImageMagick chooses the format from the extension, so one original serves for all cases.
        ASSERT_EQ(runTool(QStringLiteral("convert"), { original, path }).exitCode, 0);
        const std::unique_ptr<ImageSource> source = open(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->typeIdentifier(), QString(test.type));
        EXPECT_EQ(source->count(), 1);
        const std::optional<ImagePropertyDictionary> properties = source->properties(0);
        ASSERT_TRUE(properties);
        EXPECT_EQ(properties->value(PixelWidth).toInt(), 90);
        EXPECT_EQ(properties->value(PixelHeight).toInt(), 60);
        const QImage image = source->image(0);
        ASSERT_EQ(image.size(), QSize(90, 60));
        // The reference is ImageMagick's reading of the converted file, not the original, so what
        // the conversion itself lost does not count against the decoder.
        EXPECT_LT(meanDifference(image, imageMagickRead(path)), test.tolerance);
        ImageDecodeOptions half;
        half.subsampleFactor = 2;
        // Subsampling has to work for these formats as well, not only for JPEG: 90x60 halves to
        // 45x30.
        EXPECT_EQ(source->image(0, half).size(), QSize(45, 30));
        ThumbnailOptions thumbnail;
        thumbnail.maxPixelSize = 30;
        // The longer side goes from 90 to 30, a third, so 60 becomes 20.
        EXPECT_EQ(source->thumbnail(0, thumbnail).size(), QSize(30, 20));
    }
    // Pages of a TIFF are images of their own.
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(photoLike(30, 20).save(second));
    const QString pages = dir.filePath(QStringLiteral("pages.tif"));
    // Given two inputs and one TIFF output, ImageMagick writes both as pages of a single file.
    ASSERT_EQ(runTool(QStringLiteral("convert"), { original, second, pages }).exitCode, 0);
    const std::unique_ptr<ImageSource> source = open(pages);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->count(), 2);
    ASSERT_TRUE(source->properties(1));
    // The second page has its own size, so reading the first one by mistake would show as 90
    // instead of 30.
    EXPECT_EQ(source->properties(1)->value(PixelWidth).toInt(), 30);
    EXPECT_EQ(source->image(1).size(), QSize(30, 20));
    // Index 2 is one past the last page. The answer is no properties and a null image, not the
    // last page again.
    EXPECT_FALSE(source->properties(2));
    EXPECT_TRUE(source->image(2).isNull());
}

TEST(ImageSource, BytesReadLikeTheFileAndCachingKeepsTheDecode)
{
    const QString path = fixturePath(QStringLiteral("exiftool/GPS.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The source made from bytes has no file name to go by, so equal answers mean that the name
    // adds nothing.
    const std::unique_ptr<ImageSource> fromData = ImageSource::createWithData(file.readAll());
    const std::unique_ptr<ImageSource> fromFile = open(path);
    ASSERT_TRUE(fromData);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromData->typeIdentifier(), fromFile->typeIdentifier());
    EXPECT_EQ(fromData->properties(0), fromFile->properties(0));
    EXPECT_EQ(fromData->image(0), fromFile->image(0));

    ImageDecodeOptions cached;
    cached.shouldCache = true;
    const QImage first = fromFile->image(0, cached);
    // QImage copies that share their pixels have the same cache key and a new decode gets a new
    // one. Equal keys therefore show that the second call handed back the first decode, which
    // equal pixels alone could not.
    EXPECT_EQ(fromFile->image(0, cached).cacheKey(), first.cacheKey());
    // Two sources hold separate decodes even when the pixels are equal, as the comparison further
    // up found them to be.
    EXPECT_NE(fromFile->image(0).cacheKey(), fromData->image(0).cacheKey());
    // Out of range.
    EXPECT_FALSE(fromFile->properties(1));
    // A negative index is answered like one past the end, with no properties.
    EXPECT_FALSE(fromFile->properties(-1));
    EXPECT_TRUE(fromFile->image(1).isNull());
}

TEST(ImageSource, JpegColourProfileTravelsWithTheDecodedImage)
{
    TempDir dir;
    QImage picture = photoLike(40, 30);
    // setColorSpace only labels the picture and leaves the pixel values alone. The label is what
    // has to come through the file.
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QString path = dir.filePath(QStringLiteral("p3.jpg"));
    const std::unique_ptr<ImageDestination> writer
        = ImageDestination::createWithFile(path, QString(ImageType::jpeg));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->addImage(picture));
    // The file is opened for reading below, so it has to be completed first.
    ASSERT_TRUE(writer->finalize());
    const std::unique_ptr<ImageSource> source = open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->image(0).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    // The properties name the profile too, so it can be found out without decoding the image.
    EXPECT_FALSE(source->properties(0)->value(ProfileName).toString().isEmpty());
}

TEST(ImageSource, RawSensorDataIsDevelopedWhenAsked)
{
    TempDir dir;
    const QString path
        = dir.write(QStringLiteral("sensor.dng"), FixtureMaker::dng({ QSize(96, 64), 6 }));
    const std::unique_ptr<ImageSource> source = open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), QString(ImageType::adobeDNG));
    const std::optional<ImagePropertyDictionary> properties = source->properties(0);
    ASSERT_TRUE(properties);
    // Width and height are those of the stored picture although the orientation is 6; upright it
    // would be 64x96.
    EXPECT_EQ(properties->value(PixelWidth).toInt(), 96);
    EXPECT_EQ(properties->value(PixelHeight).toInt(), 64);
    EXPECT_EQ(properties->value(Orientation).toInt(), 6);
    EXPECT_EQ(
        propertyAt(*properties, { TIFFDictionary, TIFFMake }).toString(), QStringLiteral("Kavlo"));
    if (hasTool(QStringLiteral("exiftool"))) {
        EXPECT_EQ(exiftool(path).value(QStringLiteral("Composite:ImageSize")).toString(),
            QStringLiteral("96 64"));
    }
    // The stored picture, at full and half size.
    const QImage developed = source->image(0);
    ASSERT_EQ(developed.size(), QSize(96, 64));
    // image() leaves the picture as stored, with red still at the top left. Turning it is up to
    // the caller, or to a thumbnail with the transform.
    EXPECT_EQ(redQuadrant(developed), 0);
    ImageDecodeOptions half;
    half.subsampleFactor = 2;
    EXPECT_EQ(source->image(0, half).size(), QSize(48, 32));
    ImageDecodeOptions eighth;
    eighth.subsampleFactor = 8;
    // 96/8 by 64/8 is 12x8, so the factor is also honoured for developed sensor data.
    EXPECT_EQ(source->image(0, eighth).size(), QSize(12, 8));
    // No preview in the file: the thumbnail is developed, and turned upright when asked.
    EXPECT_TRUE(thumbnailOf(path, 40, ThumbnailSource::EmbeddedOnly, false).isNull());
    const QImage upright = thumbnailOf(path, 48, ThumbnailSource::EmbeddedIfPresent, true);
    // Upright the picture is 64x96, and the limit of 48 on the longer side halves it to 32x48.
    EXPECT_EQ(upright.size(), QSize(32, 48));
    EXPECT_EQ(redQuadrant(upright), 1);
    // The same file cut short has no sensor data to develop.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Drops the last 4000 bytes. The beginning survives, so the source still opens and only the
    // development has to fail.
    const QString cut = dir.write(QStringLiteral("cut.dng"), file.readAll().chopped(4000));
    const std::unique_ptr<ImageSource> cutSource = open(cut);
    ASSERT_TRUE(cutSource);
    EXPECT_TRUE(cutSource->image(0).isNull());
}

TEST(ImageSource, SourcesOnManyThreadsAtOnceAnswerAsOnOne)
{
    // Different sources on different threads, as the metadata pass and the thumbnail queues use
    // them: the same answers as one after another.
    QStringList files;
    const QDir samples(fixturePath(QStringLiteral("exiftool")));
    // All files are taken, also those that are not images; they must be refused in the same way on
    // every thread.
    for (const QString &name : samples.entryList(QDir::Files))
        files.append(samples.filePath(name));
    for (const QString &name :
        QDir(fixturePath(QStringLiteral("raw-with-preview"))).entryList(QDir::Files))
        files.append(fixturePath(QStringLiteral("raw-with-preview/") + name));
    QList<QString> work;
    // Four rounds repeat each file, so separate sources for the same file can be at work at the
    // same time.
    for (int round = 0; round < 4; ++round)
        work += files;
    // Sums up one file as type, properties and thumbnail width with bars between them, so that a
    // whole run can be compared as strings. Each call opens a source of its own and shares none
    // with other threads. A file that does not open gives an empty string, and a missing thumbnail
    // gives -1 as its width.
    auto answer = [](const QString &path) -> QString {
        const std::unique_ptr<ImageSource> source = open(path);
        if (!source)
            return QString();
        ThumbnailOptions options;
        options.maxPixelSize = 64;
        options.withTransform = true;
        const QImage thumbnail = source->thumbnail(0, options);
        const std::optional<ImagePropertyDictionary> properties = source->properties(0);
        return source->typeIdentifier() + QLatin1Char('|')
            + (properties
                    ? QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(*properties))
                                            .toJson(QJsonDocument::Compact))
                    : QString())
            + QLatin1Char('|') + QString::number(thumbnail.isNull() ? -1 : thumbnail.width());
    };
    QStringList serial;
    for (const QString &path : std::as_const(work))
        serial.append(answer(path));
    // blockingMapped returns its results in the order of the input whatever thread finishes first,
    // so the lists can be compared entry by entry.
    const QStringList parallel = QtConcurrent::blockingMapped(work, answer);
    EXPECT_EQ(parallel, serial);
}

TEST(ImageSource, JpegKindsDecodeLikeTheReferenceDecoders)
{
    if (!hasTool(QStringLiteral("cjpeg")) || !hasTool(QStringLiteral("djpeg"))
        || !hasTool(QStringLiteral("convert")))
        GTEST_SKIP() << "libjpeg-turbo-progs or ImageMagick is not installed";
    TempDir dir;
    const QString ppm = dir.filePath(QStringLiteral("picture.ppm"));
    ASSERT_TRUE(photoLike(333, 222).save(ppm, "PPM"));
    // Progressive, arithmetic-coded and grey JPEGs made by cjpeg, read beside djpeg.
    const QList<QStringList> kinds {
        { QStringLiteral("-progressive") },
        { QStringLiteral("-arithmetic") },
        { QStringLiteral("-grayscale") },
        { QStringLiteral("-sample"), QStringLiteral("1x1"), QStringLiteral("-quality"),
            QStringLiteral("98") },
    };
    for (const QStringList &options : kinds) {
        SCOPED_TRACE(options.join(QLatin1Char(' ')).toStdString());
        const QString path = dir.filePath(QStringLiteral("kind.jpg"));
        // Each kind is written over the last under the same name, so a failed run has to stop the
        // test, or the file of the previous kind would be checked again.
        ASSERT_EQ(runTool(QStringLiteral("cjpeg"),
                      options + QStringList { QStringLiteral("-outfile"), path, ppm })
                      .exitCode,
            0);
        const std::unique_ptr<ImageSource> source = open(path);
        ASSERT_TRUE(source);
        // Covers the full decode and one scaled decode, since scaling takes place inside the JPEG
        // decoder and each coding has to work with it.
        for (int factor : { 1, 4 }) {
            ImageDecodeOptions decode;
            decode.subsampleFactor = factor;
            const QImage image = source->image(0, decode);
            const ToolResult reference = runTool(QStringLiteral("djpeg"),
                { QStringLiteral("-scale"), QStringLiteral("1/%1").arg(factor), path });
            ASSERT_EQ(reference.exitCode, 0);
            // The format is left for Qt to detect because djpeg writes PGM for grey pictures and
            // PPM for coloured ones.
            EXPECT_LT(meanDifference(image, QImage::fromData(reference.out)), 0.01);
        }
    }
    // A CMYK JPEG, as ImageMagick writes and reads it.
    const QString cmyk = dir.filePath(QStringLiteral("cmyk.jpg"));
    ASSERT_EQ(runTool(QStringLiteral("convert"),
                  { ppm, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk })
                  .exitCode,
        0);
    const std::unique_ptr<ImageSource> source = open(cmyk);
    ASSERT_TRUE(source);
    // The colour model describes what the file stores, even though the decoded image is compared
    // as sRGB below.
    EXPECT_EQ(source->properties(0)->value(ColorModel).toString(), QStringLiteral("CMYK"));
    const QImage image = source->image(0);
    ASSERT_EQ(image.size(), QSize(333, 222));
    // The CMYK values have to be converted before they can be compared, so ImageMagick is asked
    // for sRGB. The limit is wide because the two conversions need not agree exactly.
    EXPECT_LT(meanDifference(image,
                  imageMagickRead(cmyk, { QStringLiteral("-colorspace"), QStringLiteral("sRGB") })),
        4.0);
}
