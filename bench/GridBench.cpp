// The thumbnail grid scrolled from top to bottom over 10,000 photos, offscreen, with 170-point
// cells in a 1000 x 700 grid, one frame every 16.7 ms: the time of each frame's paint (the whole
// visible grid painted at once, the worst case of a scroll step), its worst and its 95th
// percentile; goal every frame under 8 ms. Two passes: thumbnails that are ready the moment
// they are asked for (every cell draws its picture), and thumbnails decoded from JPEG files as
// the grid asks for them (hard links to one 1200 x 800 photo, the disk cache in a temporary
// folder of this run). Reference in the same run: the same frames painted as plain QImage
// thumbnails (420 pixels, drawn scaled into the same number of cell rectangles with QPainter).

#include "BenchSupport.h"

#include "imaging/DiskImageCache.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "views/grid/GridView.h"
#include "views/grid/ThumbCell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kPhotos = 10000;
constexpr int kFrameMs = 17;
constexpr double kCellSize = 170;
const QSize kGridSize(1000, 700);

struct Figures
{
    double worst = 0;
    double p95 = 0;
    double median = 0;
    int frames = 0;
    int over8 = 0;
};

Figures figuresOf(QList<double> times)
{
    Figures figures;
    if (times.isEmpty())
        return figures;
    std::sort(times.begin(), times.end());
    figures.frames = int(times.size());
    figures.worst = times.last();
    figures.p95 = times.at(std::min<qsizetype>(times.size() - 1, qsizetype(times.size() * 0.95)));
    figures.median = times.at(times.size() / 2);
    figures.over8
        = int(std::count_if(times.cbegin(), times.cend(), [](double t) { return t > 8; }));
    return figures;
}

void print(const QString &what, const Figures &grid, const Figures &reference)
{
    QTextStream out(stdout);
    out << what
        << QStringLiteral(": kavlo paint worst %1 ms, p95 %2 ms, median %3 ms, %4 of %5 "
                          "frames over 8 ms; QPainter drawImage reference worst %6 ms, "
                          "p95 %7 ms, median %8 ms")
               .arg(QString::number(grid.worst, 'f', 2), QString::number(grid.p95, 'f', 2),
                   QString::number(grid.median, 'f', 2), QString::number(grid.over8),
                   QString::number(grid.frames), QString::number(reference.worst, 'f', 2),
                   QString::number(reference.p95, 'f', 2),
                   QString::number(reference.median, 'f', 2))
        << Qt::endl;
}

AppState::PhotoList makePhotos(const QString &folder, const QString &source)
{
    AppState::PhotoList photos;
    photos.reserve(kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
        ScannedItem item;
        item.url = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (!source.isEmpty()
            && ::link(
                   QFile::encodeName(source).constData(), QFile::encodeName(item.url).constData())
                != 0) {
            QFile::copy(source, item.url);
        }
        item.previewURL = item.url;
        item.files = { item.url };
        item.badge = QStringLiteral("JPG");
        item.size = 2'400'000 + i;
        std::shared_ptr<Photo> photo = Photo::make(item);
        photo->setRating(i % 6);
        photo->setColorClass(ColorClass(i % 9));
        photos.append(std::move(photo));
    }
    return photos;
}

// Scrolls the grid from top to bottom, one step a frame, painting each frame; the times of the
// paints, in milliseconds. The event loop runs between frames (thumbnails arrive then).
QList<double> scrollDown(GridView &grid, int step, QList<int> &offsets)
{
    QList<double> times;
    QScrollBar *bar = grid.verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    qint64 nextFrame = 0;
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        bar->setValue(value);
        offsets.append(value);
        QElapsedTimer paint;
        paint.start();
        grid.viewport()->repaint();
        times.append(paint.nsecsElapsed() / 1e6);
        nextFrame += kFrameMs;
        const qint64 rest = nextFrame - clock.elapsed();
        if (rest > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(rest));
        while (clock.elapsed() < nextFrame)
            QThread::usleep(200);
        if (value == bar->maximum())
            break;
    }
    return times;
}

// The reference: a widget of the grid's size that paints, for the same scroll offsets, as many
// plain thumbnails as the grid shows cells, drawn scaled into the cells' picture frames with
// QPainter, through the same repaint.
class ReferenceView final : public QWidget
{
public:
    ReferenceView(const GridView::Layout &layout, QSizeF picture)
        : m_layout(layout)
        , m_picture(picture)
        , m_thumbnail(BenchSupport::photoLike(QSize(420, 280)))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setOffset(int offset) { m_offset = offset; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(26, 26, 26));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto [first, last] = m_layout.rowsBetween(m_offset, m_offset + height(), kPhotos);
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < m_layout.columns; ++column) {
                const QRectF cell = m_layout.cellRect(row * m_layout.columns + column);
                painter.drawImage(
                    QRectF(QPointF(cell.left() + 8, cell.top() + 4 - m_offset), m_picture),
                    m_thumbnail);
            }
        }
    }

private:
    GridView::Layout m_layout;
    QSizeF m_picture;
    QImage m_thumbnail;
    int m_offset = 0;
};

QList<double> referenceFrames(
    const QList<int> &offsets, const GridView::Layout &layout, QSizeF picture)
{
    ReferenceView view(layout, picture);
    view.resize(kGridSize);
    view.show();
    QCoreApplication::processEvents();
    QList<double> times;
    for (const int offset : offsets) {
        view.setOffset(offset);
        QElapsedTimer paint;
        paint.start();
        view.repaint();
        times.append(paint.nsecsElapsed() / 1e6);
    }
    return times;
}

void runPass(int pass, const QString &what, ImagePipeline::Decoders decoders, const QString &source,
    QTemporaryDir &root)
{
    Preferences preferences(root.filePath(QStringLiteral("prefs-%1.json").arg(pass)));
    AppState state(preferences);
    state.setCellSize(kCellSize);
    const QString folder = root.filePath(QStringLiteral("fotos-%1").arg(pass));
    QDir().mkpath(folder);
    const AppState::PhotoList photos = makePhotos(folder, source);
    ImagePipeline pipeline(preferences, std::move(decoders));
    {
        GridView grid(state, pipeline);
        grid.resize(kGridSize);
        grid.show();
        state.setPhotos(photos);
        state.applyFilter(PhotoFilter());
        QCoreApplication::processEvents();
        QList<int> offsets;
        const QList<double> times = scrollDown(grid, 160, offsets);
        const ThumbCell::Geometry g = ThumbCell::geometry(kCellSize, 1, 9.5, 1.5);
        print(what, figuresOf(times),
            figuresOf(referenceFrames(offsets, grid.gridLayout(), g.picture.size())));
    }
    pipeline.shutDown();
}

void BM_GridScroll(benchmark::State &bench)
{
    QTemporaryDir root;
    // The run's disk caches (BenchSupport::makeSandbox), empty: no thumbnail of an earlier
    // benchmark is found there.
    DiskImageCache::thumbs().clear();
    DiskImageCache::previews().clear();
    const QString source = root.filePath(QStringLiteral("photo.jpg"));
    BenchSupport::photoLike(QSize(1200, 800)).save(source, "JPEG", 90);
    for (auto _ : bench) {
        // Thumbnails ready the moment they are asked for: every visible cell draws a picture.
        const QImage ready = BenchSupport::photoLike(QSize(420, 280));
        ImagePipeline::Decoders instant;
        instant.thumbnail = [ready](const QString &, bool) {
            return ImagePipeline::ThumbResult { DecodedImage { ready, QStringLiteral("prueba") },
                false };
        };
        instant.diskKind = [](const QString &) { return DiskKind::ssd; };
        runPass(
            1, QStringLiteral("grid scroll, 10000 photos, thumbnails ready"), instant, {}, root);
        runPass(2, QStringLiteral("grid scroll, 10000 photos, thumbnails decoded from JPEG files"),
            ImagePipeline::Decoders::standard(), source, root);
    }
}

} // namespace

BENCHMARK(BM_GridScroll)->Iterations(1)->Unit(benchmark::kSecond);
