// Thumbnail stand-ins: the small picture a camera stores in the file, decoded upright and cut to
// the photo's shape, and the loader's requests for it.

#include "imaging/ImagePipeline.h"

#include "imaging/MemoryImageCache.h"
#include "imaging/OperationQueue.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "RawFixtures.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// A 160 x 120 thumbnail of a 3:2 picture with black bars above and below, as Canon bodies store
// it: green, with the top-left quarter of the picture red.
QByteArray barredThumbnail()
{
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    QPainter painter(&thumbnail);
    const QRect picture(0, 7, 160, 106);
    painter.fillRect(picture, QColor(0, 200, 0));
    painter.fillRect(QRect(picture.topLeft(), picture.size() / 2), QColor(255, 0, 0));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPEG", 95);
    return bytes;
}

// A 600 x 400 blue JPEG (its top-left quarter red) with the given orientation and, when asked,
// the barred thumbnail.
QString cameraJpeg(const TempDir &dir, const QString &name, int orientation, bool thumbnail)
{
    FixtureMaker::JpegOptions options;
    options.size = QSize(600, 400);
    options.fill = QColor(0, 0, 220);
    options.tags.insert(QStringLiteral("Exif.Image.Orientation"), QString::number(orientation));
    if (thumbnail)
        options.exifThumbnail = barredThumbnail();
    const QString path = dir.filePath(name);
    return FixtureMaker::writeJpeg(path, options) ? path : QString();
}

bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

bool isGreen(const QColor &c)
{
    return c.green() > 150 && c.red() < 80 && c.blue() < 80;
}

} // namespace

TEST(StandIn, AJpegsExifThumbnailIsTurnedUprightAndLosesItsBars)
{
    TempDir dir;
    struct Case
    {
        int orientation;
        QSize size;
        // Where the red quarter of the picture lies once upright.
        QPoint red;
    };
    // 160 x 120 less its bars is 160 x 106, the 3:2 of the photo.
    const Case cases[] = {
        { 1, QSize(160, 106), QPoint(5, 5) },
        { 6, QSize(106, 160), QPoint(100, 5) },
        { 3, QSize(160, 106), QPoint(154, 100) },
        { 8, QSize(106, 160), QPoint(5, 154) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path
            = cameraJpeg(dir, QStringLiteral("IMG_%1.JPG").arg(c.orientation), c.orientation, true);
        ASSERT_FALSE(path.isEmpty());
        const QImage standIn = ImagePipeline::standInImage(path, false);
        ASSERT_EQ(standIn.size(), c.size);
        EXPECT_TRUE(isRed(standIn.pixelColor(c.red)));
        // No bar is left on any side (the outermost pixels are not black), and it is the stored
        // picture, not the photo (blue).
        const int w = standIn.width();
        const int h = standIn.height();
        for (const int along : { 1, 3 }) {
            const QPoint outer[] = { { along * w / 4, 0 }, { along * w / 4, h - 1 },
                { 0, along * h / 4 }, { w - 1, along * h / 4 } };
            const QPoint inner[] = { { along * w / 4, 1 }, { along * w / 4, h - 2 },
                { 1, along * h / 4 }, { w - 2, along * h / 4 } };
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message() << outer[i].x() << "," << outer[i].y());
                EXPECT_GT(qGray(standIn.pixel(outer[i])), 40);
                const QColor colour = standIn.pixelColor(inner[i]);
                EXPECT_TRUE(isRed(colour) || isGreen(colour));
            }
        }
    }
}

TEST(StandIn, AFileWithoutAStoredPictureHasNoneAndStillGetsItsThumbnail)
{
    TempDir dir;
    const QString plain = cameraJpeg(dir, QStringLiteral("plain.jpg"), 6, false);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_TRUE(ImagePipeline::standInImage(plain, false).isNull());
    const QImage thumbnail = ImagePipeline::decodeImage(plain, false, ImagePipeline::thumbPixels);
    EXPECT_EQ(thumbnail.size(), QSize(280, 420));

    // A stored "thumbnail" as long as a picture is no stand-in.
    QImage wide(2100, 60, QImage::Format_RGB32);
    wide.fill(Qt::green);
    QByteArray wideBytes;
    QBuffer wideBuffer(&wideBytes);
    wideBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&wideBuffer, "JPEG", 50));
    FixtureMaker::JpegOptions options;
    options.size = QSize(600, 400);
    options.exifThumbnail = wideBytes;
    const QString widePath = dir.filePath(QStringLiteral("wide.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(widePath, options));
    EXPECT_TRUE(ImagePipeline::standInImage(widePath, false).isNull());
    EXPECT_FALSE(ImagePipeline::decodeImage(widePath, false, ImagePipeline::thumbPixels).isNull());

    QImage png(64, 48, QImage::Format_RGB32);
    png.fill(Qt::gray);
    const QString pngPath = dir.filePath(QStringLiteral("grey.png"));
    ASSERT_TRUE(png.save(pngPath));
    const QString video = dir.write(QStringLiteral("clip.mov"), QByteArray(4096, '\0'));
    const QString damaged = dir.write(QStringLiteral("damaged.jpg"), QByteArray("\xFF\xD8\xFF", 3));
    for (const QString &path :
        { pngPath, video, damaged, dir.filePath(QStringLiteral("gone.jpg")) }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(ImagePipeline::standInImage(path, false).isNull());
        EXPECT_TRUE(ImagePipeline::standInImage(path, true).isNull());
    }
}

TEST(StandIn, ARawFileGivesItsSmallestEmbeddedPictureThatServes)
{
    TempDir dir;
    // Previews of 160, 1616 and 6000 pixels, orientation 6 in the RAW's first IFD: the 160 one,
    // turned (its shape is far from the 6000 x 40 one's, so nothing is cut).
    const QString raw
        = dir.write(QStringLiteral("IMG_0001.CR2"), RawFixtures::threePreviewRaw().bytes);
    const QImage small = ImagePipeline::standInImage(raw, true);
    EXPECT_EQ(small.size(), QSize(120, 160));
    EXPECT_TRUE(isRed(small.pixelColor(small.width() - 5, 5)));

    // The shared CR2 stores only its 1600-pixel preview: decoded at an eighth.
    const QImage shared = ImagePipeline::standInImage(
        fixturePath(QStringLiteral("raw-with-preview/preview1600.cr2")), true);
    ASSERT_FALSE(shared.isNull());
    EXPECT_EQ(std::max(shared.width(), shared.height()), 200);
    EXPECT_GE(std::max(shared.width(), shared.height()), ImagePipeline::standInPixels);
}

TEST(StandIn, TheLoaderTurnsItByThePhotoAndNeverGivesItOnceTheThumbnailIsKnown)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    // Stand-ins of 30 pixels, counted by path, held at a gate of their own while it is shut.
    struct Gate
    {
        std::mutex lock;
        std::condition_variable changed;
        bool open = true;
        QStringList made;
    };
    auto gate = std::make_shared<Gate>();
    ImagePipeline::Decoders decoders = FakeDecoder::decoders(FakeDecoder::make());
    decoders.standIn = [gate](const QString &path, bool) {
        std::unique_lock locker(gate->lock);
        gate->made.append(path);
        gate->changed.wait_for(locker, std::chrono::seconds(20), [&] { return gate->open; });
        return path.contains(QLatin1String("none")) ? QImage() : FakeDecoder::imageFor(path, 30);
    };
    const auto setGate = [gate](bool open) {
        {
            std::lock_guard locker(gate->lock);
            gate->open = open;
        }
        gate->changed.notify_all();
    };
    const auto made = [gate](const QString &path) {
        std::lock_guard locker(gate->lock);
        return gate->made.count(path);
    };
    ImagePipeline pipeline(preferences, decoders, 4);
    ASSERT_EQ(pipeline.standInQueue().maxConcurrentOperationCount(), 2);

    // Turned by the photo's quarter turns, as the thumbnail is; kept in no cache.
    const auto turned = fakePhoto(QStringLiteral("/fotos/IMG_1.JPG"), 1);
    EXPECT_EQ(awaitImage(pipeline.standInThumbnail(turned)).size(), QSize(20, 30));
    EXPECT_EQ(pipeline.thumbCache().count(), 0);
    EXPECT_TRUE(awaitImage(pipeline.standInThumbnail(fakePhoto(QStringLiteral("/fotos/none.JPG"))))
                    .isNull());

    // Asked once the thumbnail is known: nothing is made.
    const auto known = fakePhoto(QStringLiteral("/fotos/IMG_2.JPG"));
    ASSERT_FALSE(awaitImage(pipeline.thumbnail(known)).isNull());
    EXPECT_TRUE(awaitImage(pipeline.standInThumbnail(known)).isNull());
    EXPECT_EQ(made(known->previewURL()), 0);

    // Made, but the thumbnail came first: it is not handed over.
    setGate(false);
    const auto late = fakePhoto(QStringLiteral("/fotos/IMG_3.JPG"));
    const QFuture<QImage> lateStandIn = pipeline.standInThumbnail(late);
    ASSERT_TRUE(waitFor([&] { return made(late->previewURL()) == 1; }));
    ASSERT_FALSE(awaitImage(pipeline.thumbnail(late)).isNull());

    // Withdrawn before its turn (the queue's two threads are busy): nothing is made.
    const auto busy = fakePhoto(QStringLiteral("/fotos/IMG_4.JPG"));
    const QFuture<QImage> busyStandIn = pipeline.standInThumbnail(busy);
    ASSERT_TRUE(waitFor([&] { return made(busy->previewURL()) == 1; }));
    const auto withdrawn = fakePhoto(QStringLiteral("/fotos/IMG_5.JPG"));
    QFuture<QImage> withdrawnStandIn = pipeline.standInThumbnail(withdrawn);
    withdrawnStandIn.cancel();
    setGate(true);
    EXPECT_TRUE(awaitImage(lateStandIn).isNull());
    EXPECT_FALSE(awaitImage(busyStandIn).isNull());
    ASSERT_TRUE(waitFor([&] { return pipeline.standInQueue().operationCount() == 0; }));
    EXPECT_EQ(made(withdrawn->previewURL()), 0);

    // A photo on a disk that is not connected has none.
    const auto offline = fakePhoto(QStringLiteral("/fotos/IMG_6.JPG"));
    offline->setOffline(true);
    EXPECT_TRUE(awaitImage(pipeline.standInThumbnail(offline)).isNull());
    EXPECT_EQ(made(offline->previewURL()), 0);
    pipeline.shutDown();
}
