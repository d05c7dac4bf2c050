// The grid's cells on real camera files: the stand-in the camera stored in the file is shown
// while the thumbnail is made, upright and turned with the photo, and the thumbnail replaces it;
// a file without a stored picture shows its thumbnail when that is made.

#include "ViewsTestSupport.h"

#include "imaging/ImagePipeline.h"
#include "imaging/OperationQueue.h"
#include "views/grid/GridThumbnails.h"
#include "views/grid/GridView.h"
#include "views/grid/ThumbCellDelegate.h"

#include "support/FixtureMaker.h"

#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Thumbnails decoded from the files themselves (no disk cache), held at a gate while it is shut.
struct ThumbnailGate
{
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;

    void set(bool value)
    {
        {
            std::lock_guard locker(lock);
            open = value;
        }
        changed.notify_all();
    }
};

// A 160 x 120 thumbnail of a 3:2 picture with bars above and below, as cameras store it: green
// with its top-left quarter red.
QByteArray barredThumbnail()
{
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    QPainter painter(&thumbnail);
    painter.fillRect(QRect(0, 7, 160, 106), QColor(0, 200, 0));
    painter.fillRect(QRect(0, 7, 80, 53), QColor(255, 0, 0));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPEG", 95);
    return bytes;
}

bool isBlue(const QColor &c)
{
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}

bool isGreen(const QColor &c)
{
    return c.green() > 150 && c.red() < 80 && c.blue() < 80;
}

class GridStandInTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_gate = std::make_shared<ThumbnailGate>();
        ImagePipeline::Decoders decoders;
        decoders.thumbnail = [gate = m_gate](const QString &path, bool raw) {
            {
                std::unique_lock locker(gate->lock);
                gate->changed.wait_for(
                    locker, std::chrono::seconds(20), [&] { return gate->open; });
            }
            return ImagePipeline::ThumbResult {
                ImagePipeline::decodeImageLabelled(path, raw, ImagePipeline::thumbPixels), false
            };
        };
        decoders.diskKind = [](const QString &) { return DiskKind::ssd; };
        m_pipeline = std::make_unique<ImagePipeline>(*m_prefs, decoders, 4);
    }

    void TearDown() override
    {
        m_gate->set(true);
        m_pipeline->shutDown();
    }

    // A 600 x 400 blue JPEG turned by orientation 6, with or without the camera's thumbnail.
    std::shared_ptr<Photo> cameraPhoto(const QString &name, bool thumbnail)
    {
        FixtureMaker::JpegOptions options;
        options.size = QSize(600, 400);
        options.fill = QColor(0, 0, 220);
        options.tags.insert(QStringLiteral("Exif.Image.Orientation"), QStringLiteral("6"));
        if (thumbnail)
            options.exifThumbnail = barredThumbnail();
        const QString path = m_dir.filePath(name);
        if (!FixtureMaker::writeJpeg(path, options))
            return nullptr;
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.files = { path };
        return Photo::make(item);
    }

    std::shared_ptr<ThumbnailGate> m_gate;
    std::unique_ptr<ImagePipeline> m_pipeline;
};

} // namespace

TEST_F(GridStandInTest, TheStandInShowsFirstAndTheThumbnailReplacesIt)
{
    const std::shared_ptr<Photo> camera = cameraPhoto(QStringLiteral("IMG_0001.JPG"), true);
    const std::shared_ptr<Photo> plain = cameraPhoto(QStringLiteral("IMG_0002.JPG"), false);
    ASSERT_TRUE(camera && plain);
    GridThumbnails thumbnails(*m_pipeline);
    QSignalSpy changed(&thumbnails, &GridThumbnails::pictureChanged);
    m_gate->set(false);
    thumbnails.follow({ camera, plain }, { camera->id(), plain->id() });

    // The camera's thumbnail, upright (the red quarter top right), without its bars.
    ASSERT_TRUE(waitUntil([&] { return thumbnails.hasPicture(*camera); }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(thumbnails.hasThumbnail(*camera));
    EXPECT_TRUE(thumbnails.isPending(camera->id()));
    QImage shown = thumbnails.picture(*camera);
    ASSERT_EQ(shown.size(), QSize(106, 160));
    EXPECT_GT(shown.pixelColor(shown.width() - 5, 5).red(), 200);
    EXPECT_TRUE(isGreen(shown.pixelColor(5, shown.height() - 5)));
    // Turned with the photo.
    camera->setRotation(1);
    EXPECT_EQ(thumbnails.picture(*camera).size(), QSize(160, 106));
    camera->setRotation(0);
    EXPECT_EQ(thumbnails.picture(*camera).size(), QSize(106, 160));

    // The plain file has nothing to show until its thumbnail is made.
    ASSERT_TRUE(waitUntil([&] { return m_pipeline->standInQueue().operationCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(thumbnails.hasPicture(*plain));
    EXPECT_TRUE(thumbnails.picture(*plain).isNull());

    // The thumbnails replace the stand-in: the photo itself (blue), upright, at full size.
    m_gate->set(true);
    ASSERT_TRUE(waitUntil([&] { return thumbnails.pendingCount() == 0; }));
    for (const std::shared_ptr<Photo> &photo : { camera, plain }) {
        EXPECT_TRUE(thumbnails.hasThumbnail(*photo));
        shown = thumbnails.picture(*photo);
        ASSERT_EQ(shown.size(), QSize(280, 420));
        EXPECT_GT(shown.pixelColor(shown.width() - 5, 5).red(), 200);
        EXPECT_TRUE(isBlue(shown.pixelColor(5, shown.height() - 5)));
    }
    // Withdrawn and asked again, the photo keeps its thumbnail; no stand-in comes back.
    thumbnails.follow({}, { camera->id(), plain->id() });
    thumbnails.follow({ camera, plain }, { camera->id(), plain->id() });
    ASSERT_TRUE(waitUntil([&] { return m_pipeline->standInQueue().operationCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(thumbnails.picture(*camera).size(), QSize(280, 420));
}

TEST_F(GridStandInTest, AStandInNeverReplacesAThumbnailAlreadyThere)
{
    const std::shared_ptr<Photo> camera = cameraPhoto(QStringLiteral("IMG_0003.JPG"), true);
    ASSERT_TRUE(camera);
    GridThumbnails thumbnails(*m_pipeline);
    // Whichever job ends first, once the thumbnail is there it is what the cell shows, also
    // after the stand-in's job has ended.
    thumbnails.follow({ camera }, { camera->id() });
    ASSERT_TRUE(waitUntil([&] { return thumbnails.hasThumbnail(*camera); }));
    ASSERT_TRUE(waitUntil([&] { return m_pipeline->standInQueue().operationCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(thumbnails.picture(*camera).size(), QSize(280, 420));

    // A photo whose preview file changes drops the old file's stand-in at once.
    m_gate->set(false);
    const std::shared_ptr<Photo> other = cameraPhoto(QStringLiteral("IMG_0004.JPG"), true);
    ASSERT_TRUE(other);
    thumbnails.follow({ other }, { camera->id(), other->id() });
    ASSERT_TRUE(waitUntil([&] { return thumbnails.hasPicture(*other); }));
    other->setPreviewURL(camera->previewURL() + QStringLiteral(".gone"));
    EXPECT_FALSE(thumbnails.hasPicture(*other));
    EXPECT_TRUE(thumbnails.picture(*other).isNull());
}

TEST_F(GridStandInTest, TheGridPaintsTheStandInThenThePhotosThumbnail)
{
    const std::shared_ptr<Photo> camera = cameraPhoto(QStringLiteral("IMG_0005.JPG"), true);
    ASSERT_TRUE(camera);
    load({ camera });
    m_gate->set(false);
    GridView grid(*m_state, *m_pipeline);
    grid.resize(800, 500);
    grid.show();
    grid.requestThumbnailsNow();
    // A point in the lower half of the cell's picture: green in the stand-in, blue in the photo.
    const auto colourShown = [&] {
        const QRect cell = grid.visualRect(grid.model()->index(0, 0));
        const QRectF picture = grid.cellDelegate()->geometry(*camera).picture;
        const QPoint point = (cell.topLeft() + picture.topLeft()
            + QPointF(picture.width() / 4, picture.height() * 3 / 4))
                                 .toPoint();
        return grid.viewport()->grab().toImage().pixelColor(point);
    };
    ASSERT_TRUE(waitUntil([&] { return grid.thumbnails()->hasPicture(*camera); }));
    // Upright: the portrait shape of the turned photo.
    const QRectF standInPicture = grid.cellDelegate()->geometry(*camera).picture;
    EXPECT_LT(standInPicture.width(), standInPicture.height());
    EXPECT_TRUE(waitUntil([&] { return isGreen(colourShown()); }));

    m_gate->set(true);
    ASSERT_TRUE(waitUntil([&] { return grid.thumbnails()->hasThumbnail(*camera); }));
    EXPECT_TRUE(waitUntil([&] { return isBlue(colourShown()); }));
    const QRectF thumbnailPicture = grid.cellDelegate()->geometry(*camera).picture;
    EXPECT_NEAR(thumbnailPicture.width(), standInPicture.width(), 1);
    EXPECT_NEAR(thumbnailPicture.height(), standInPicture.height(), 1);
}
