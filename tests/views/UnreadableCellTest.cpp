// A photo whose file gives no picture (empty, or cut short inside its header) ends in the grid as
// a cell that says the file cannot be read, not as a spinner that turns for ever; the real image
// pipeline answers, from files in the test's folder.

#include "ViewsTestSupport.h"

#include "imaging/ImagePipeline.h"
#include "model/ScannedItem.h"
#include "support/FixtureMaker.h"
#include "support/QStringPrinter.h"
#include "views/grid/GridThumbnails.h"
#include "views/grid/GridView.h"
#include "views/grid/ThumbCellDelegate.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

class UnreadableCellTest : public ViewsTest
{
protected:
    void TearDown() override
    {
        m_grid.reset();
        if (m_pipeline)
            m_pipeline->shutDown();
        m_pipeline.reset();
        ViewsTest::TearDown();
    }

    std::shared_ptr<Photo> photoOf(const QString &path)
    {
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.files = { path };
        item.badge = QStringLiteral("JPG");
        item.size = QFileInfo(path).size();
        return Photo::make(item);
    }

    // A JPEG in the test's folder, cut to `keep` bytes (all of it when negative).
    QString jpeg(const QString &name, qint64 keep = -1)
    {
        const QString path = m_dir.filePath(name);
        FixtureMaker::JpegOptions options;
        options.size = QSize(600, 400);
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
        if (keep >= 0) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.resize(keep));
        }
        return path;
    }

    GridView &showGrid(const AppState::PhotoList &photos)
    {
        load(photos);
        m_pipeline = std::make_unique<ImagePipeline>(*m_prefs);
        m_grid = std::make_unique<GridView>(*m_state, *m_pipeline);
        m_grid->resize(1000, 700);
        m_grid->show();
        m_grid->requestThumbnailsNow();
        return *m_grid;
    }

    std::unique_ptr<ImagePipeline> m_pipeline;
    std::unique_ptr<GridView> m_grid;
};

} // namespace

TEST_F(UnreadableCellTest, AnEmptyOrCutShortFileEndsAsUnreadableNotLoading)
{
    const std::shared_ptr<Photo> good = photoOf(jpeg(QStringLiteral("bien.jpg")));
    const std::shared_ptr<Photo> empty = photoOf(jpeg(QStringLiteral("vacia.jpg"), 0));
    const std::shared_ptr<Photo> cut = photoOf(jpeg(QStringLiteral("cortada.jpg"), 300));
    ASSERT_EQ(QFileInfo(empty->url()).size(), 0);
    GridView &grid = showGrid({ good, empty, cut });
    ThumbCellDelegate &cells = *grid.cellDelegate();

    const auto settled = [&] {
        for (const auto &photo : { good, empty, cut }) {
            if (cells.pictureState(*photo) == ThumbCell::PictureState::loading)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(settled, 30000));
    EXPECT_EQ(cells.pictureState(*good), ThumbCell::PictureState::shown);
    EXPECT_EQ(cells.pictureState(*empty), ThumbCell::PictureState::unreadable);
    EXPECT_EQ(cells.pictureState(*cut), ThumbCell::PictureState::unreadable);
    EXPECT_EQ(grid.thumbnails()->pendingCount(), 0);

    // As drawn: no cell waits with a spinner, and the empty file's frame carries the words.
    QImage drawn(grid.viewport()->size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    grid.viewport()->render(&drawn);
    EXPECT_FALSE(cells.paintedPlaceholder());
    const ThumbCell::Geometry g = cells.geometry(*empty);
    const QRect cell = grid.visualRect(grid.model()->index(grid.rowOf(*empty), 0));
    const ThumbCell::Look look = cells.look(*empty);
    EXPECT_TRUE(look.unreadable);
    EXPECT_EQ(ThumbCell::toolTipAt(g.picture.center(), g, *empty, cells.settings(), look),
        QStringLiteral("No se pudo leer la imagen"));
    // Light pixels of the text, below the middle of the frame, where a spinner never reaches.
    const QRectF frame = g.picture.translated(cell.topLeft());
    int light = 0;
    for (int y = int(frame.center().y()) + 10; y < int(frame.bottom()); ++y) {
        for (int x = int(frame.left()); x < int(frame.right()); ++x) {
            if (qGray(drawn.pixel(x, y)) > 90)
                ++light;
        }
    }
    EXPECT_GT(light, 20);

    // Drawn again, still nothing waits.
    grid.viewport()->repaint();
    EXPECT_FALSE(cells.paintedPlaceholder());
}
