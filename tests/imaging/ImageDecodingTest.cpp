/*
 * Runs ImagePipeline's static decoding functions on real files: JPEGs and raw files written into a
 * temporary folder, shared fixtures, damaged bytes and clips made by ffmpeg. A test writes or
 * finds a file, decodes it for a target long side, then compares the label, which tells the source
 * of the picture, and the resulting size or pixels. The boolean passed after the path tells the
 * decoder whether to treat the file as raw. Nothing is shared between tests, as those that write
 * files have their own temporary folder.
 */
#include "imaging/ImagePipeline.h"

#include "RawFixtures.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>

#include <gtest/gtest.h>

using RawFixtures::TiffBuilder;

namespace {

QString writeBytes(const TempDir &dir, const QString &name, const QByteArray &bytes)
{
    return dir.write(name, bytes);
}

// Orientation 0 writes no tag at all, which differs from writing 1. A failed write gives an empty
// path, so the failure shows up later as a decode without an image.
QString writeJpeg(const TempDir &dir, const QString &name, QSize size, int orientation = 0)
{
    FixtureMaker::JpegOptions options;
    options.size = size;
    options.quality = 60;
    if (orientation)
        options.tags.insert(QStringLiteral("Exif.Image.Orientation"), QString::number(orientation));
    const QString path = dir.filePath(name);
    return FixtureMaker::writeJpeg(path, options) ? path : QString();
}

} // namespace

TEST(ImageDecoding, RawPreviewsArePickedByUseAndTurnedByTheRawsOrientation)
{
    TempDir dir;
    const QString raw
        = writeBytes(dir, QStringLiteral("IMG_0001.CR2"), RawFixtures::threePreviewRaw().bytes);

    // A grid thumbnail comes from the 1616 preview, scaled to 420 and turned by orientation 6.
    const DecodedImage thumb = ImagePipeline::decodeImageLabelled(raw, true, 420);
    EXPECT_EQ(thumb.label, ImagePipeline::labelRawJpeg);
    // The target bounds the long side, which is the height once orientation 6 has exchanged the
    // sides.
    EXPECT_EQ(thumb.image.size(), QSize(281, 420));
    // The red quadrant, top-left in the stored picture, is top-right once turned clockwise.
    EXPECT_GE(thumb.image.pixelColor(thumb.image.width() - 5, 5).red(), 240);
    // After a clockwise turn this corner holds what was stored bottom-left, so it must not be red.
    // Together with the check above it tells a right turn from a left one or none.
    EXPECT_LT(thumb.image.pixelColor(5, 5).red(), 200);

    // A screen preview takes the largest one.
    const DecodedImage preview = ImagePipeline::loadImage(raw, true, 2560);
    EXPECT_EQ(preview.label, ImagePipeline::labelRawJpeg);
    EXPECT_EQ(std::max(preview.image.width(), preview.image.height()), 3000); // 6000 at factor 2
}

TEST(ImageDecoding, SharedRawFilesGiveTheirEmbeddedPreviews)
{
    struct Case
    {
        const char *file;
        const QString &label;
        const QString &thumbLabel;
    };
    const Case cases[] = {
        { "raw-with-preview/preview1600.cr2", ImagePipeline::labelRawJpeg,
            ImagePipeline::labelRawJpeg },
        { "raw-with-preview/jpgfromraw1600.rw2", ImagePipeline::labelRawJpeg,
            ImagePipeline::labelRawJpeg },
        // Its structure exhausts the walk's step budget before the preview: the byte search finds
        // the preview, and the thumbnail comes from the embedded JPEG the file's metadata points
        // at, never from its raw data.
        { "raw-with-preview/preview1600.dng", ImagePipeline::labelRawJpegSearch,
            ImagePipeline::labelRawJpeg },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = fixturePath(QString::fromLatin1(c.file));
        const DecodedImage preview = ImagePipeline::loadImage(path, true, 2560);
        EXPECT_EQ(preview.label, c.label);
        EXPECT_EQ(std::max(preview.image.width(), preview.image.height()), 1600);
        // A thumbnail is the preview made small: the same picture.
        const DecodedImage thumb = ImagePipeline::decodeImageLabelled(path, true, 420);
        EXPECT_EQ(thumb.label, c.thumbLabel);
        ASSERT_EQ(std::max(thumb.image.width(), thumb.image.height()), 420);
        // The aspect ratio is ignored to get exactly the thumbnail's size. Rounding the short side
        // differently would otherwise shift the points compared below.
        const QImage small = preview.image.scaled(
            thumb.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const QPoint at :
            { QPoint(20, 20), QPoint(thumb.image.width() / 2, thumb.image.height() / 2),
                QPoint(thumb.image.width() - 20, thumb.image.height() - 20) }) {
            const QColor a = thumb.image.pixelColor(at);
            const QColor b = small.pixelColor(at);
            // The two pictures went through different scaling, and possibly different embedded
            // JPEGs, so channels may differ by up to 24 of 255 without failing.
            EXPECT_NEAR(a.red(), b.red(), 24);
            EXPECT_NEAR(a.green(), b.green(), 24);
            EXPECT_NEAR(a.blue(), b.blue(), 24);
        }
    }
}

TEST(ImageDecoding, SubsampleFactorsFullSizeAndThumbnailByTarget)
{
    TempDir dir;
    struct Case
    {
        QSize stored;
        int target;
        QSize expected;
    };
    // The limits in the notes are 90 percent of the target (2304 for 2560, 378 for 420) and four
    // thirds of it (3413 for 2560). The second matters when no factor fits: the last row keeps 750
    // although four thirds of 420 is 560.
    const Case cases[] = {
        { QSize(6000, 4000), 2560,
            QSize(3000, 2000) }, // factor 2: 3000 >= 2304, factor 4 gives 1500
        { QSize(3000, 2000), 2560, QSize(3000, 2000) }, // no factor reaches 2304; 3000 <= 3413
        { QSize(4000, 3000), 2560, QSize(2560, 1920) }, // 4000 > 3413: scaled down to the target
        { QSize(6000, 4000), 420, QSize(750, 500) }, // factor 8: 750 >= 378
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 for %3")
                         .arg(c.stored.width())
                         .arg(c.stored.height())
                         .arg(c.target)
                         .toStdString());
        // Files are named by width alone, so the 6000 cases write the same name twice. That works
        // because their stored size is equal too; a case with the same width and another height
        // would replace the earlier file.
        const QString path
            = writeJpeg(dir, QStringLiteral("%1.jpg").arg(c.stored.width()), c.stored);
        const DecodedImage decoded = ImagePipeline::loadImage(path, false, c.target);
        EXPECT_EQ(decoded.label, ImagePipeline::labelJpeg);
        EXPECT_EQ(decoded.image.size(), c.expected);
    }
    // Orientation 6 exchanges the sides.
    const QString turned = writeJpeg(dir, QStringLiteral("turned.jpg"), QSize(4000, 3000), 6);
    // A target of 4000 equals the stored long side, so nothing is reduced and the size shows the
    // turn alone.
    EXPECT_EQ(ImagePipeline::loadImage(turned, false, 4000).image.size(), QSize(3000, 4000));
    EXPECT_EQ(ImagePipeline::fileOrientation(turned), 6);
    EXPECT_EQ(ImagePipeline::pixelLongSide(turned), 4000);
}

TEST(ImageDecoding, FullDecodeLimit)
{
    TempDir dir;
    struct Case
    {
        QSize claimed;
        int limit;
    };
    // The frame header is what the properties report; no pixels are decoded here.
    for (const Case c : { Case { QSize(20000, 20000), 17320 }, Case { QSize(6000, 4000), 30000 },
             Case { QSize(40000, 1000), 40000 } }) {
        SCOPED_TRACE(c.limit);
        const QString path = dir.write(QStringLiteral("claim.jpg"),
            RawFixtures::syntheticJpeg(0xC0, c.claimed.width(), c.claimed.height()));
        // 20000 x 20000 is 400 million pixels; at 17320 a side it becomes 299,982,400, just under
        // 300 million. The other two claims get a limit no smaller than their own long side, so
        // they would not be reduced.
        EXPECT_EQ(ImagePipeline::fullDecodeLimit(path), c.limit);
    }
    EXPECT_EQ(ImagePipeline::fullDecodeLimit(dir.write(QStringLiteral("junk.jpg"), "not an image")),
        16000);
    // A file that cannot be read has long side 0 and orientation 1, which means upright, so
    // callers need no separate error path.
    EXPECT_EQ(ImagePipeline::pixelLongSide(dir.filePath(QStringLiteral("missing.jpg"))), 0);
    EXPECT_EQ(ImagePipeline::fileOrientation(dir.filePath(QStringLiteral("missing.jpg"))), 1);
}

TEST(ImageDecoding, DamagedAndMissingFilesGiveNoImage)
{
    TempDir dir;
    const QString good = writeJpeg(dir, QStringLiteral("good.jpg"), QSize(800, 600));
    QFile file(good);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    struct Case
    {
        const char *what;
        QByteArray data;
        bool noImage; // a truncated JPEG may still give its top rows
    };
    const Case cases[] = {
        { "empty", QByteArray(), true },
        { "random", QByteArray(5000, char(0xA5)), true },
        { "header only", bytes.left(300), false },
        { "markers and nothing else", QByteArray("\xFF\xD8\xFF\xD9", 4), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write(QStringLiteral("bad.jpg"), c.data);
        // The results are dropped on purpose: for a truncated file either outcome is allowed, and
        // what counts is that each entry point returns, under both values of the raw flag.
        for (const bool raw : { false, true }) {
            (void)ImagePipeline::loadImage(path, raw, 2560);
            (void)ImagePipeline::decodeImage(path, raw, 420);
            (void)ImagePipeline::decodeFull(path, raw);
        }
        if (c.noImage) {
            EXPECT_TRUE(ImagePipeline::loadImage(path, false, 2560).image.isNull());
            EXPECT_TRUE(ImagePipeline::decodeImage(path, true, 420).isNull());
        }
    }
    EXPECT_TRUE(ImagePipeline::loadImage(dir.filePath(QStringLiteral("none.jpg")), false, 2560)
                    .image.isNull());
    // Allowing the byte search must not change the answer for a file that does not exist.
    EXPECT_TRUE(ImagePipeline::embeddedJPEG(dir.filePath(QStringLiteral("none.cr2")), 420, 0,
        ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::Allowed)
                    .image.isNull());
}

TEST(ImageDecoding, VideoFramesAtOneSecondOrTheFirst)
{
    if (!hasTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    struct Case
    {
        const char *name;
        const char *duration;
    };
    // The first clip lasts past the one-second mark, the second ends at 0.4 seconds and has no
    // frame there, so it needs the fallback. The upper-case extension checks that videos are
    // recognised whatever the case of their suffix.
    for (const Case c : { Case { "clip.MOV", "2" }, Case { "short.mp4", "0.4" } }) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const ToolResult made = runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=640x360:rate=10:duration=%1")
                    .arg(QString::fromLatin1(c.duration)),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path });
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const DecodedImage frame = ImagePipeline::loadImage(path, false, 320);
        EXPECT_EQ(frame.label, ImagePipeline::labelVideoFrame);
        // The target scales 640 x 360 down to 320 x 180, while decodeFull keeps the frame's own
        // size.
        EXPECT_EQ(frame.image.size(), QSize(320, 180));
        EXPECT_EQ(ImagePipeline::decodeFull(path, false).size(), QSize(640, 360));
    }
}
