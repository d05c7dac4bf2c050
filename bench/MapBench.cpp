// Painting the map sheet: a map with 5,000 located photos in 130 pins and a 200,000-point
// track panned frame by frame, and a 5,000-photo strip scrolled, beside the same tiles drawn as
// plain QImages.

#include "geo/GeoSheet.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/MapView.h"
#include "geo/ui/PhotoStrip.h"
#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/maps/TileLoader.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr QSize kView(1400, 800);
constexpr int kFrames = 200;

struct Figures
{
    double worst = 0;
    double p95 = 0;
};

Figures figures(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return { ms.last(), ms[qsizetype(ms.size() * 0.95) - 1] };
}

void send(QWidget &widget, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

std::shared_ptr<Photo> located(int i, double lat, double lon)
{
    ScannedItem item;
    item.url = QStringLiteral("/bench/%1.jpg").arg(i);
    item.previewURL = item.url;
    item.files = { item.url };
    auto photo = Photo::make(item);
    PhotoMeta meta;
    meta.lat = lat;
    meta.lon = lon;
    meta.date = QDateTime(QDate(2024, 5, 1), QTime(8, 0)).addSecs(i * 7);
    photo->setMeta(meta);
    return photo;
}

// 420-pixel thumbnails in the pipeline's memory cache, as after a folder's thumbnails were
// made: pins and strip cells draw real pictures. There are 200 different ones, photo after
// photo, so that every cell the strip scrolls into view fits a picture it has not fitted yet.
void keepThumbnails(const PhotoList &photos)
{
    constexpr int kPictures = 200;
    QList<std::shared_ptr<ImageBox>> pictures;
    for (int i = 0; i < kPictures; ++i) {
        QImage thumbnail(420, 280, QImage::Format_RGB32);
        QPainter painter(&thumbnail);
        painter.fillRect(thumbnail.rect(), QColor::fromHsv(i * 360 / kPictures, 110, 160));
        painter.fillRect(QRect(0, 180, 420, 100), QColor(90, 140, 60));
        painter.end();
        pictures.append(std::make_shared<ImageBox>(thumbnail, 0));
    }
    for (qsizetype i = 0; i < photos.size(); ++i)
        ImagePipeline::shared().thumbCache().insert(
            photos.at(i)->previewURL(), pictures.at(i % kPictures), 1);
}

void BM_MapPaint(benchmark::State &state)
{
    QTemporaryDir tiles;
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
        QString(QUrl::fromLocalFile(tiles.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &core = *held;
    PhotoList photos;
    for (int i = 0; i < 5000; ++i)
        photos.append(located(i, 40.2 + (i % 70) * 0.006, -4.0 + (i / 70) * 0.009));
    core.setPhotos(photos);
    core.setVisible(photos);
    keepThumbnails(photos);
    GeoSheet sheet(core.app());
    GPXTrack track;
    for (int i = 0; i < 200'000; ++i)
        track.points.append({ QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC).addSecs(i),
            40.3 + 0.2 * std::sin(i / 9000.0), -3.9 + i * 0.000003, std::nullopt });
    sheet.tracks = { track };
    sheet.stripFilter = StripFilter::all;
    sheet.update();
    GeoThumbs thumbs;
    MapView map(sheet, thumbs);
    map.resize(kView);
    map.show();
    map.setCamera({ 40.4, -3.7, 0.35, 0.75 }, false);
    const MapProjection start = map.camera();
    const int pins = int(sheet.derived().locatedClusters.size());

    // Tiles as files at the camera's zoom, over everything the drag below shows (800 pixels to
    // the east, 20 down), fetched through the loader like any others.
    const int z = int(std::lround(start.zoom));
    const double tileSize = MapProjection::kTileSize * std::exp2(start.zoom - z);
    const QPointF origin = MapProjection::project(start.centerLat, start.centerLon, start.zoom)
        - QPointF(kView.width() / 2.0, kView.height() / 2.0);
    int tileCount = 0;
    for (int x = int(origin.x() / tileSize) - 1;
         x <= int((origin.x() + kView.width() + 800) / tileSize) + 1; ++x) {
        for (int y = int(origin.y() / tileSize) - 1;
             y <= int((origin.y() + kView.height() + 20) / tileSize) + 1; ++y) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(QColor(200 + x % 40, 210 + y % 30, 190));
            QPainter painter(&tile);
            painter.setPen(QPen(QColor(120, 120, 120), 3));
            painter.drawLine(0, 40 + x % 100, 256, 200 - y % 100);
            painter.end();
            QDir().mkpath(tiles.filePath(QStringLiteral("%1/%2").arg(z).arg(x)));
            tile.save(tiles.filePath(QStringLiteral("%1/%2/%3.png").arg(z).arg(x).arg(y)));
            ++tileCount;
        }
    }
    QImage frame(kView, QImage::Format_ARGB32_Premultiplied);
    const auto settle = [&] {
        map.render(&frame);
        QElapsedTimer waited;
        waited.start();
        while (map.tiles().pendingCount() > 0 && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    // Every tile of the drag in memory first, as after the map was once looked at there.
    settle();
    send(map, QEvent::MouseButtonPress, QPoint(1000, 400));
    for (int i = 0; i < kFrames; ++i) {
        send(map, QEvent::MouseMove, QPoint(1000 - 4 * i, 400 + (i % 20)));
        settle();
    }
    send(map, QEvent::MouseButtonRelease, QPoint(1000 - 4 * kFrames, 400));
    map.setCamera(start.region(kView), false);
    settle();

    QList<double> mapMs;
    QList<double> plainMs;
    qsizetype plainTiles = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        mapMs.clear();
        plainMs.clear();
        plainTiles = 0;
        send(map, QEvent::MouseButtonPress, QPoint(1000, 400));
        for (int i = 0; i < kFrames; ++i) {
            send(map, QEvent::MouseMove, QPoint(1000 - 4 * i, 400 + (i % 20)));
            timer.start();
            map.render(&frame);
            mapMs.append(timer.nsecsElapsed() / 1e6);

            // The floor: the same tiles as plain images, nothing over them.
            timer.start();
            QPainter painter(&frame);
            for (const PlacedTile &tile : map.camera().visibleTiles(kView)) {
                if (const QImage *image = map.tiles().tile(tile.key)) {
                    painter.drawImage(tile.rect, *image);
                    ++plainTiles;
                }
            }
            painter.end();
            plainMs.append(timer.nsecsElapsed() / 1e6);
        }
        send(map, QEvent::MouseButtonRelease, QPoint(1000 - 4 * kFrames, 400));
    }
    const Figures mapFigures = figures(mapMs);
    std::printf("track layer stroked %d times in all\n", map.trackLayerStrokes());
    const Figures plainFigures = figures(plainMs);

    PhotoStrip strip(sheet, thumbs);
    strip.resize(kView.width(), PhotoStrip::kHeight);
    strip.show();
    QImage stripFrame(strip.size(), QImage::Format_ARGB32_Premultiplied);
    // The strip's first paint, when the sheet opens, fits the thumbnails to the cells and lays
    // out its texts and badges once: it is printed apart from the scrolled frames.
    timer.start();
    strip.render(&stripFrame);
    const double stripFirstMs = timer.nsecsElapsed() / 1e6;
    QList<double> stripMs;
    for (int i = 0; i < kFrames; ++i) {
        strip.horizontalScrollBar()->setValue(i * 97);
        timer.start();
        strip.render(&stripFrame);
        stripMs.append(timer.nsecsElapsed() / 1e6);
    }
    const Figures stripFigures = figures(stripMs);
    std::printf(
        "map with %d pins and a 200,000-point track: worst %.2f ms, p95 %.2f ms per frame; "
        "plain tiles (%d files, %.1f drawn a frame): worst %.2f ms, p95 %.2f ms; goal under 8 ms\n",
        pins, mapFigures.worst, mapFigures.p95, tileCount, double(plainTiles) / kFrames,
        plainFigures.worst, plainFigures.p95);
    std::printf("strip of 5,000 photos scrolled: worst %.2f ms, p95 %.2f ms per frame; first paint "
                "%.2f ms\n",
        stripFigures.worst, stripFigures.p95, stripFirstMs);
    state.counters["map_p95_ms"] = mapFigures.p95;
    state.counters["strip_p95_ms"] = stripFigures.p95;
    Preferences::shared().setValue(QStringLiteral("geo.tileURL"), QVariant());
}

} // namespace

BENCHMARK(BM_MapPaint)->Iterations(1)->Unit(benchmark::kMillisecond);
