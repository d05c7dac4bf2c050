// The image loader at work: stepping through previews of 24-megapixel JPEGs at 8 steps a second
// with and without prefetch, and at 25 steps a second (a held arrow key, let go every 50 photos)
// through the same JPEGs and through RAW files whose embedded preview is that JPEG, and the
// thumbnails of folders of 2,000 and 10,000 photos (half 24-megapixel JPEGs, half RAW files with
// an embedded preview). Reference figures in the same run: djpeg -scale 1/2 of one photo and of
// the RAW files' preview (the decode behind one cold preview), the thumbnails'
// decode alone on as many threads as the thumbnail queue, and vipsthumbnail --size 420 over the
// first screen's worth of JPEGs on all cores. The stepping is also measured through the real
// large preview, from the key press to the frame painted with the new photo, and the opening of
// a folder through the real grid, from the click to its first screen of thumbnails painted.
// Thumbnails of 24-megapixel JPEGs on a disk whose flag calls it rotational are timed sized by
// the measure of the disk and sized by the flag alone, beside vipsthumbnail and djpeg -scale 1/8
// on every core.
//
// The folders are hard links to one generated JPEG and one shared RAW sample, so they cost no
// disk space; the disk caches live in a temporary folder of this process.

#include "BenchSupport.h"

#include "imaging/DiskImageCache.h"
#include "imaging/DiskKind.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "imaging/OperationQueue.h"
#include "imaging/PerfStats.h"
#include "model/AppState.h"
#include "model/KeyMonitor.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "platform/disk/DiskSeeks.h"
#include "platform/prefs/Preferences.h"
#include "views/grid/GridModel.h"
#include "views/grid/GridThumbnails.h"
#include "views/grid/GridView.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbCellDelegate.h"
#include "views/preview/PreviewSource.h"
#include "views/preview/PreviewView.h"
#include "views/preview/ZoomImageView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWindow>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kStepPhotos = 300;
constexpr int kStepIntervalMs = 125;
// A held key's repeat on most desktops: 25 steps a second, let go after 50 photos.
constexpr int kFastIntervalMs = 40;
constexpr int kFastBurst = 50;
constexpr int kReleaseGuardMs = 5000;
constexpr int kFirstScreen = 40;
// The photos a grid opened at its top wants and asks stand-ins for: its screen and the screen
// below it (GridView asks one screen above and below the one shown).
constexpr int kGridWanted = 2 * kFirstScreen;

QString sharedFixture(const QString &relative)
{
    return QDir::cleanPath(QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/") + relative);
}

// The run's folder (BenchSupport::makeSandbox), where the benchmarks' photos and settings go.
QDir benchRoot()
{
    return QDir(BenchSupport::sandboxPath());
}

// Whether the disk caches are this run's own, so that clearing them touches nothing else.
bool cachesAreOurs()
{
    const QString root = BenchSupport::sandboxPath();
    return DiskImageCache::thumbs().dir().startsWith(root)
        && DiskImageCache::previews().dir().startsWith(root);
}

void clearDiskCaches()
{
    DiskImageCache::previews().waitForWrites();
    DiskImageCache::thumbs().clear();
    DiskImageCache::previews().clear();
}

// Gives the JPEG the Exif block a camera writes: make, model, orientation and a 160 x 120
// thumbnail in IFD1, the 3:2 picture letterboxed with black bars as Canon bodies store it. Real
// camera JPEGs carry one, and the loader's stand-ins come from it; written by exiftool.
bool addCameraThumbnail(const QString &path)
{
    const QImage photo(path);
    if (photo.isNull())
        return false;
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    {
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = photo.size().scaled(160, 120, Qt::KeepAspectRatio);
        painter.drawImage(
            QRect(QPoint((160 - fitted.width()) / 2, (120 - fitted.height()) / 2), fitted), photo);
    }
    const QString thumbnailPath = path + QStringLiteral(".thumb.jpg");
    if (!thumbnail.save(thumbnailPath, "JPEG", 80))
        return false;
    QProcess exiftool;
    exiftool.start(QStringLiteral("exiftool"),
        { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
            QStringLiteral("-Make=Canon"), QStringLiteral("-Model=Canon EOS 5D Mark IV"),
            QStringLiteral("-Orientation#=1"), QStringLiteral("-ThumbnailImage<=") + thumbnailPath,
            path });
    const bool written = exiftool.waitForFinished(60000)
        && exiftool.exitStatus() == QProcess::NormalExit && exiftool.exitCode() == 0;
    QFile::remove(thumbnailPath);
    return written;
}

bool linkOrCopy(const QString &source, const QString &target)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(source, target);
}

std::shared_ptr<Photo> photoOf(const QString &path, bool raw)
{
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.previewIsRaw = raw;
    item.files = { path };
    return Photo::make(item);
}

// The resident memory now, in MB: anonymous (the heap, images) and file pages mapped.
struct Resident
{
    double anonMB = 0;
    double fileMB = 0;
};

Resident residentNow()
{
    QFile status(QStringLiteral("/proc/self/status"));
    Resident resident;
    if (!status.open(QIODevice::ReadOnly))
        return resident;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto value = [&line] {
            return line.mid(line.indexOf(':') + 1).simplified().split(' ').first().toDouble()
                / 1024.0;
        };
        if (line.startsWith("RssAnon:"))
            resident.anonMB = value();
        else if (line.startsWith("RssFile:"))
            resident.fileMB = value();
    }
    return resident;
}

double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = qsizetype(
        std::min<double>(double(values.size() - 1), double(values.size() - 1) * fraction));
    return values.at(index);
}

// "n of N steps over 16 ms, the first at steps a, b, c"
QString overFrame(const QList<double> &latencies)
{
    QStringList first;
    int over = 0;
    for (qsizetype i = 0; i < latencies.size(); ++i) {
        if (latencies.at(i) <= 16)
            continue;
        ++over;
        if (first.size() < 8)
            first.append(QString::number(i));
    }
    return QStringLiteral("%1 of %2 steps over 16 ms%3")
        .arg(QString::number(over), QString::number(latencies.size()),
            first.isEmpty() ? QString()
                            : QStringLiteral(" (steps ") + first.join(QStringLiteral(", "))
                    + QStringLiteral("…)"));
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

// How a run of steps went: the time from each step to its preview ready, the steps whose preview
// was ready on arrival, and for each held key's release (the last step of a burst) the time from
// that step to its preview.
struct StepRun
{
    QList<double> latencies;
    int ready = 0;
    QList<double> release;
    // The loader's running mean of its preview jobs' times at the end.
    double previewMs = 0;
};

// The time from each step to the preview being ready, one step every `intervalMs`. Each step keeps
// the loader's work on the current photo, with three photos ahead and one behind when prefetching
// and the current photo alone when not (so that work no request waits for is cancelled once its
// photo is passed, as the application does). With `burst` above 0 the key is held for that many
// steps, then let go until the last photo's preview is ready, then held again; while it is held
// each step withdraws the request of the photo left, as the large view does, and `latencies` holds
// the steps whose preview came before the next step.
StepRun stepThrough(const QList<std::shared_ptr<Photo>> &photos, bool prefetch, DiskKind kind,
    int intervalMs = kStepIntervalMs, int burst = 0)
{
    const QString settingsPath = benchRoot().filePath(QStringLiteral("preferences.json"));
    QFile::remove(settingsPath);
    Preferences preferences(settingsPath);
    ImagePipeline pipeline(preferences);
    pipeline.updateViewport(2560, 1440);
    pipeline.setDiskKind(kind);

    StepRun run;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QObject context;
    int step = 0;
    int pending = 0;
    // While let go: the step whose preview ends the pause.
    int releasedAt = -1;
    // With the key held, the photo left is withdrawn at the next step, as the large view does.
    QFuture<QImage> asked;
    QTimer ticker;
    ticker.setInterval(intervalMs);
    ticker.setTimerType(Qt::PreciseTimer);
    const auto finishIfDone = [&] {
        if (step >= photos.size() && pending == 0)
            loop.quit();
    };
    const auto landed = [&](int index, qint64 start) {
        const double ms = double(clock.nsecsElapsed() - start) / 1e6;
        run.latencies.append(ms);
        if (index != releasedAt)
            return;
        run.release.append(ms);
        releasedAt = -1;
        if (step < photos.size())
            ticker.start();
    };
    QObject::connect(&ticker, &QTimer::timeout, &context, [&] {
        if (step >= photos.size()) {
            ticker.stop();
            finishIfDone();
            return;
        }
        const qint64 start = clock.nsecsElapsed();
        const int index = step;
        const std::shared_ptr<Photo> &photo = photos.at(index);
        // As in the application: the view asks for the photo reached, then the prefetch follows.
        if (burst > 0)
            asked.cancel();
        const QFuture<QImage> future = pipeline.preview(photo, QueuePriority::veryHigh);
        asked = future;
        pipeline.prefetch(photos, index, 1, prefetch ? 3 : 0, prefetch ? 1 : 0);
        ++step;
        if (burst > 0 && (step % burst == 0 || step == photos.size())) {
            ticker.stop();
            releasedAt = index;
        }
        if (future.isFinished()) {
            ++run.ready;
            landed(index, start);
            // The last photo ready on arrival, with nothing left on its way, ends the run here:
            // the ticker has stopped and no watcher is left to end it.
            finishIfDone();
            return;
        }
        ++pending;
        auto *watcher = new QFutureWatcher<QImage>(&context);
        QObject::connect(
            watcher, &QFutureWatcherBase::finished, &context, [&, watcher, start, index] {
                // A photo withdrawn before its preview came has no time to preview.
                if (!watcher->future().isCanceled())
                    landed(index, start);
                watcher->deleteLater();
                --pending;
                finishIfDone();
            });
        watcher->setFuture(future);
    });
    ticker.start();
    loop.exec();
    run.previewMs = pipeline.previewMs();
    pipeline.shutDown();
    return run;
}

// Key press to painted frame through the real large preview on the application's loader: the
// state's key watch takes a Right arrow every `intervalMs`, and the preview's image view reports
// each paint. For each step: the time to the first frame painted with an image of the new photo (a
// stand-in or the preview) and to the first frame painted with its preview. A step whose preview
// was not painted before the next key counts in `missed`; `ready` counts the steps whose preview
// the loader held when the key came, as the speed meter counts them ("Ya preparadas al llegar").
// With `burst` above 0 the key is held for that many steps and let go until the last photo is
// painted sharp (`release`: from its key to that paint), then held again.
struct ViewSteps
{
    QList<double> first;
    QList<double> sharp;
    QList<double> release;
    int missed = 0;
    int ready = 0;
    int steps = 0;
    int target = 0;
};

ViewSteps stepThroughView(const QList<std::shared_ptr<Photo>> &photos, DiskKind kind,
    int intervalMs = kStepIntervalMs, int burst = 0)
{
    const QString settingsPath = benchRoot().filePath(QStringLiteral("preferences-view.json"));
    QFile::remove(settingsPath);
    Preferences preferences(settingsPath);
    AppState state(preferences);
    ImagePipeline &pipeline = ImagePipeline::shared();
    pipeline.purge();
    pipeline.setDiskKind(kind);
    state.setPhotos(photos);
    state.applyFilter(PhotoFilter());
    state.switchMode(ViewMode::preview);

    ViewSteps steps;
    {
        PreviewView view(state, PipelinePreviewSource::shared());
        // The key watch takes keys of the main window, known by its title.
        view.setWindowTitle(QStringLiteral("Kavlo"));
        view.resize(2560, 1440);
        view.show();
        QCoreApplication::processEvents();
        steps.target = pipeline.previewTarget();
        KeyMonitor monitor(&state);
        QCoreApplication::instance()->installEventFilter(&monitor);

        QEventLoop loop;
        QTimer ticker;
        ticker.setInterval(intervalMs);
        ticker.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        clock.start();
        qint64 start = 0;
        QString url;
        bool firstSeen = true;
        bool sharpSeen = true;
        bool released = false;
        int step = 0;
        // A release whose photo is never painted sharp counts as the guard's time and the key is
        // held again.
        QTimer guard;
        guard.setSingleShot(true);
        guard.setInterval(kReleaseGuardMs);
        QObject::connect(&guard, &QTimer::timeout, &view, [&] {
            released = false;
            steps.release.append(kReleaseGuardMs);
            ticker.start();
        });
        QObject::connect(view.zoomView(), &ZoomImageView::painted, &view, [&](qint64 key) {
            const ZoomImageView::Params &shown = view.zoomView()->params();
            if (key == 0 || shown.perfURL != url)
                return;
            const double ms = double(clock.nsecsElapsed() - start) / 1e6;
            if (!firstSeen) {
                firstSeen = true;
                steps.first.append(ms);
            }
            if (!sharpSeen && shown.perfSharp) {
                sharpSeen = true;
                steps.sharp.append(ms);
                if (released) {
                    released = false;
                    guard.stop();
                    steps.release.append(ms);
                    ticker.start();
                }
            }
        });
        QObject::connect(&ticker, &QTimer::timeout, &view, [&] {
            if (!sharpSeen)
                ++steps.missed;
            if (step >= photos.size() - 1) {
                loop.quit();
                return;
            }
            ++step;
            start = clock.nsecsElapsed();
            firstSeen = false;
            sharpSeen = false;
            const std::shared_ptr<Photo> &next = state.visible().at(step);
            if (pipeline.hasPreview(*next))
                ++steps.ready;
            ++steps.steps;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), burst > 0);
            QCoreApplication::sendEvent(view.windowHandle(), &press);
            if (burst > 0 && step % burst == 0) {
                ticker.stop();
                released = true;
                guard.start();
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                QCoreApplication::sendEvent(view.windowHandle(), &release);
            } else if (burst == 0) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
                QCoreApplication::sendEvent(view.windowHandle(), &release);
            }
            const std::shared_ptr<Photo> current = state.current();
            url = current ? current->previewURL() : QString();
        });
        ticker.start();
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&monitor);
    }
    pipeline.purge();
    return steps;
}

// The disk kind a run sizes its queues for: the folder's own (argument 0) or a solid-state disk's
// (argument 1), since the folders here are in the page cache whatever the disk.
DiskKind runDiskKind(const benchmark::State &state, int argument, const QString &folder)
{
    return state.range(argument) == 0 ? DiskKinds::detect(folder) : DiskKind::ssd;
}

QString widthsText(DiskKind kind)
{
    const ImagePipeline::QueueWidths widths
        = ImagePipeline::queueWidths(kind, QThread::idealThreadCount());
    return QStringLiteral("disk kind %1: %2 preview and %3 thumbnail threads")
        .arg(DiskKinds::rawValue(kind), QString::number(widths.previews),
            QString::number(widths.thumbnails));
}

// A RAW file whose embedded preview is the 24-megapixel photo: the shared CR2 with its preview
// replaced by exiftool; the preview itself is also written alone, for the reference.
bool makeRawWithPreview(const QString &seedJpeg, const QString &raw, const QString &previewOut)
{
    if (!QFile::copy(sharedFixture(QStringLiteral("raw-with-preview/preview1600.cr2")), raw))
        return false;
    if (BenchSupport::timeCommand(QStringLiteral("exiftool"),
            { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-PreviewImage<=") + seedJpeg, raw })
        < 0)
        return false;
    const QImage check = ImagePipeline::embeddedJPEG(
        raw, 30000, 0, ImagePipeline::ThumbnailMode::Off, ImagePipeline::ByteSearch::Allowed)
                             .image;
    if (check.isNull() || std::max(check.width(), check.height()) < 6000)
        return false;
    QProcess extract;
    extract.setStandardOutputFile(previewOut);
    extract.start(
        QStringLiteral("exiftool"), { QStringLiteral("-b"), QStringLiteral("-PreviewImage"), raw });
    return extract.waitForFinished(60000) && extract.exitStatus() == QProcess::NormalExit
        && extract.exitCode() == 0 && QFileInfo(previewOut).size() > 0;
}

bool linkPhotos(const QString &seed, const QString &folder, const QString &suffix, bool raw,
    QList<std::shared_ptr<Photo>> &photos)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < kStepPhotos; ++i) {
        const QString path
            = folder + QStringLiteral("/IMG_%1.").arg(i, 4, 10, QLatin1Char('0')) + suffix;
        if (!linkOrCopy(seed, path))
            return false;
        photos.append(photoOf(path, raw));
    }
    return true;
}

// The DCT scale a preview of `target` pixels of a `longSide` photo is decoded at, as libjpeg's
// tools spell it.
QString scaleFor(int longSide, int target)
{
    for (const int factor : { 8, 4, 2 }) {
        if ((longSide + factor - 1) / factor >= target)
            return QStringLiteral("1/%1").arg(factor);
    }
    return QStringLiteral("1/1");
}

double djpegBest(const QString &scale, const QString &file)
{
    double best = -1;
    for (int i = 0; i < 5; ++i) {
        const double seconds = BenchSupport::timeCommand(QStringLiteral("djpeg"),
            { QStringLiteral("-scale"), scale, QStringLiteral("-outfile"),
                QStringLiteral("/dev/null"), file });
        if (seconds > 0 && (best < 0 || seconds < best))
            best = seconds;
    }
    return best;
}

QString share(int part, int whole)
{
    return QStringLiteral("%1 % (%2 de %3)")
        .arg(QString::number(whole > 0 ? 100 * part / whole : 0), QString::number(part),
            QString::number(whole));
}

// The held key at 25 steps a second through one folder: the loader alone and the real preview.
void fastStepping(benchmark::State &state, const QString &what,
    const QList<std::shared_ptr<Photo>> &photos, DiskKind kind, double reference,
    const QString &referenceName, const QString &prefix)
{
    clearDiskCaches();
    const StepRun run = stepThrough(photos, true, kind, kFastIntervalMs, kFastBurst);
    clearDiskCaches();
    const ViewSteps view = stepThroughView(photos, kind, kFastIntervalMs, kFastBurst);
    clearDiskCaches();

    QTextStream out(stdout);
    out << what << " at " << 1000 / kFastIntervalMs << " steps/s, key let go every " << kFastBurst
        << " photos:" << Qt::endl;
    out << "  loader: ready on arrival " << share(run.ready, int(photos.size()))
        << "; step to preview ready p50 " << ms(percentile(run.latencies, 0.5)) << ", p95 "
        << ms(percentile(run.latencies, 0.95)) << "; release to ready p95 "
        << ms(percentile(run.release, 0.95)) << ", max " << ms(percentile(run.release, 1)) << " ("
        << run.release.size() << " releases); a preview job took " << ms(run.previewMs) << " lately"
        << Qt::endl;
    out << "  through the large preview (previews of " << view.target
        << " px): ready on arrival (\"Ya preparadas al llegar\") " << share(view.ready, view.steps)
        << "; painted sharp before the next key " << share(view.steps - view.missed, view.steps)
        << "; release to sharp p95 " << ms(percentile(view.release, 0.95)) << ", max "
        << ms(percentile(view.release, 1)) << " (goal: 90 % ready, within 150 ms; "
        << view.release.size() << " releases)" << Qt::endl;
    BenchSupport::printComparison(what + QStringLiteral(", release to sharp (max)"),
        percentile(view.release, 1) / 1000, referenceName, reference);
    state.counters[QString(prefix + QStringLiteral("_ready_pct")).toStdString()]
        = view.steps > 0 ? 100.0 * view.ready / view.steps : 0;
    state.counters[QString(prefix + QStringLiteral("_release_max_ms")).toStdString()]
        = percentile(view.release, 1);
}

void BM_PipelineStepping(benchmark::State &state)
{
    QTemporaryDir dir(benchRoot().filePath(QStringLiteral("step-XXXXXX")));
    const QString seed = dir.filePath(QStringLiteral("seed.jpg"));
    const QString rawSeed = dir.filePath(QStringLiteral("seed.cr2"));
    const QString rawPreview = dir.filePath(QStringLiteral("seed-preview.jpg"));
    if (!BenchSupport::makePhotoJpeg(seed) || !cachesAreOurs()) {
        state.SkipWithError("cannot make the photos, or the disk caches are not this run's own");
        return;
    }
    if (!makeRawWithPreview(seed, rawSeed, rawPreview)) {
        state.SkipWithError(
            "cannot make the RAW files (exiftool and the sample files of tests/fixtures are "
            "needed)");
        return;
    }
    QList<std::shared_ptr<Photo>> photos;
    QList<std::shared_ptr<Photo>> raws;
    if (!linkPhotos(
            seed, dir.filePath(QStringLiteral("jpeg")), QStringLiteral("JPG"), false, photos)
        || !linkPhotos(
            rawSeed, dir.filePath(QStringLiteral("raw")), QStringLiteral("CR2"), true, raws)) {
        state.SkipWithError("cannot link the photos");
        return;
    }

    const DiskKind kind = runDiskKind(state, 0, dir.path());
    for (auto _ : state) {
        clearDiskCaches();
        const StepRun warm = stepThrough(photos, true, kind);
        clearDiskCaches();
        const StepRun cold = stepThrough(photos, false, kind);
        clearDiskCaches();
        const ViewSteps view = stepThroughView(photos, kind);
        clearDiskCaches();

        // The reference: the one decode a cold preview needs, by libjpeg-turbo's own tool, at
        // the scale the loader decodes a 2560-pixel preview at.
        const QString scale = scaleFor(6000, 2560);
        const double djpeg = djpegBest(scale, seed);
        const double djpegRaw = djpegBest(scale, rawPreview);
        const QString djpegName = QStringLiteral("djpeg -scale %1, best of 5").arg(scale);

        QTextStream out(stdout);
        out << "load average " << BenchSupport::loadAverage() << Qt::endl;
        out << "stepping through " << kStepPhotos << " photos of 24 MP ("
            << QString::number(double(QFileInfo(seed).size()) / 1e6, 'f', 1)
            << " MB JPEG) at 8 steps/s, previews of 2560 px, step to preview ready; "
            << widthsText(kind) << Qt::endl;
        out << "  prefetch on:  p50 " << ms(percentile(warm.latencies, 0.5)) << ", p95 "
            << ms(percentile(warm.latencies, 0.95)) << ", max " << ms(percentile(warm.latencies, 1))
            << " (goal: p95 under 16 ms); " << overFrame(warm.latencies) << "; ready on arrival "
            << share(warm.ready, int(warm.latencies.size())) << Qt::endl;
        out << "  prefetch off: p50 " << ms(percentile(cold.latencies, 0.5)) << ", p95 "
            << ms(percentile(cold.latencies, 0.95)) << ", max " << ms(percentile(cold.latencies, 1))
            << Qt::endl;
        BenchSupport::printComparison(QStringLiteral("one cold preview (p50, prefetch off)"),
            percentile(cold.latencies, 0.5) / 1000, djpegName, djpeg);
        out << "  through the large preview (previews of " << view.target
            << " px), key press to painted frame: first frame p50 "
            << ms(percentile(view.first, 0.5)) << ", p95 " << ms(percentile(view.first, 0.95))
            << "; preview painted p50 " << ms(percentile(view.sharp, 0.5)) << ", p95 "
            << ms(percentile(view.sharp, 0.95)) << ", max " << ms(percentile(view.sharp, 1))
            << " (goal: p95 under 16 ms); " << view.missed << " of " << (kStepPhotos - 1)
            << " steps not painted sharp before the next key; ready on arrival "
            << share(view.ready, view.steps) << Qt::endl;
        BenchSupport::printComparison(QStringLiteral("preview painted through the view (p50)"),
            percentile(view.sharp, 0.5) / 1000, djpegName, djpeg);
        state.counters["view_first_p50_ms"] = percentile(view.first, 0.5);
        state.counters["view_sharp_p50_ms"] = percentile(view.sharp, 0.5);
        state.counters["view_sharp_p95_ms"] = percentile(view.sharp, 0.95);
        state.counters["warm_p50_ms"] = percentile(warm.latencies, 0.5);
        state.counters["warm_p95_ms"] = percentile(warm.latencies, 0.95);
        state.counters["warm_max_ms"] = percentile(warm.latencies, 1);
        state.counters["cold_p50_ms"] = percentile(cold.latencies, 0.5);
        state.counters["cold_p95_ms"] = percentile(cold.latencies, 0.95);

        fastStepping(state, QStringLiteral("24 MP JPEGs"), photos, kind, djpeg, djpegName,
            QStringLiteral("fast_jpeg"));
        fastStepping(state, QStringLiteral("RAW files with a 24 MP preview"), raws, kind, djpegRaw,
            djpegName + QStringLiteral(" of the preview"), QStringLiteral("fast_raw"));
        out << "load average " << BenchSupport::loadAverage() << Qt::endl;
    }
}

struct ThumbRun
{
    double requestMs = 0;
    // Every photo of the first screen shown: by its stand-in or by its thumbnail.
    double firstScreenMs = 0;
    // Every photo of the first screen shown by its thumbnail.
    double firstScreenSharpMs = 0;
    // Photos of the first screen whose stand-in was shown before their thumbnail.
    int firstScreenStandIns = 0;
    double allMs = 0;
    int obtained = 0;
    double peakMB = 0;
    // The resident memory just before the pass.
    double heldBeforeMB = 0;
    // The most anonymous and file-mapped memory seen by a sample every 50 ms.
    double peakAnonMB = 0;
    double peakFileMB = 0;
    int cached = 0;
    double cachedMB = 0;
};

enum class StandIns { asked, notAsked };

// The width of the loader's stand-in queue.
int pipelineStandInThreads()
{
    Preferences preferences(benchRoot().filePath(QStringLiteral("preferences-width.json")));
    ImagePipeline pipeline(preferences);
    return pipeline.standInQueue().maxConcurrentOperationCount();
}

// Every thumbnail of the folder asked for at once, in folder order, and (unless not asked, as the
// loader did before it had them) the stand-ins of the photos a grid opened at the top wants (its
// screen and the next). Each stand-in is let go as its thumbnail comes, withdrawn when that comes
// first, as the grid (GridThumbnails) drops it: the memory measured is what a grid holds.
ThumbRun loadThumbnails(
    const QList<std::shared_ptr<Photo>> &photos, DiskKind kind, StandIns standInsAsked)
{
    const QString settingsPath = benchRoot().filePath(QStringLiteral("preferences.json"));
    QFile::remove(settingsPath);
    Preferences preferences(settingsPath);
    ThumbRun run;
    // What the process holds before the pass, with the memory other passes freed handed back, so
    // that the pass is judged on what it adds, whatever ran before it in the same process.
    ::malloc_trim(0);
    run.heldBeforeMB = BenchSupport::processMemoryMB("VmRSS");
    BenchSupport::resetPeakMemory();
    {
        ImagePipeline pipeline(preferences);
        pipeline.setDiskKind(kind);
        QEventLoop loop;
        QObject context;
        qsizetype pending = photos.size();
        const int firstScreen = std::min<int>(kFirstScreen, int(photos.size()));
        int firstScreenShown = 0;
        int firstScreenSharp = 0;
        QList<bool> shown(firstScreen, false);
        QList<QFuture<QImage>> standIns(photos.size());
        const qsizetype standInCount = standInsAsked == StandIns::asked
            ? std::min<qsizetype>(kGridWanted, photos.size())
            : 0;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, &context, [&run] {
            const Resident now = residentNow();
            run.peakAnonMB = std::max(run.peakAnonMB, now.anonMB);
            run.peakFileMB = std::max(run.peakFileMB, now.fileMB);
        });
        sampler.start(50);
        QElapsedTimer clock;
        clock.start();
        const auto show = [&](qsizetype i) {
            if (i >= firstScreen || shown.at(i))
                return;
            shown[i] = true;
            if (++firstScreenShown == firstScreen)
                run.firstScreenMs = double(clock.nsecsElapsed()) / 1e6;
        };
        for (qsizetype i = 0; i < photos.size(); ++i) {
            if (i < standInCount) {
                standIns[i] = pipeline.standInThumbnail(photos.at(i));
                // Watched as the grid watches it, so that withdrawing it is the grid's own way.
                auto *watcher = new QFutureWatcher<QImage>(&context);
                QObject::connect(watcher, &QFutureWatcherBase::finished, &context, [&, i, watcher] {
                    watcher->deleteLater();
                    if (watcher->isCanceled())
                        return;
                    if (watcher->result().isNull() || i >= firstScreen || shown.at(i))
                        return;
                    ++run.firstScreenStandIns;
                    show(i);
                });
                watcher->setFuture(standIns[i]);
            }
            pipeline.thumbnail(photos.at(i)).then(&context, [&, i](const QImage &image) {
                if (i < standInCount) {
                    if (!standIns[i].isFinished())
                        standIns[i].cancel();
                    standIns[i] = QFuture<QImage>();
                }
                if (!image.isNull())
                    ++run.obtained;
                show(i);
                if (i < firstScreen && ++firstScreenSharp == firstScreen)
                    run.firstScreenSharpMs = double(clock.nsecsElapsed()) / 1e6;
                if (--pending == 0) {
                    run.allMs = double(clock.nsecsElapsed()) / 1e6;
                    loop.quit();
                }
            });
        }
        run.requestMs = double(clock.nsecsElapsed()) / 1e6;
        loop.exec();
        run.cached = pipeline.thumbCache().count();
        run.cachedMB = double(pipeline.thumbCache().totalCost()) / (1024.0 * 1024.0);
        run.peakMB = BenchSupport::processMemoryMB("VmHWM");
    }
    return run;
}

// The processor time this process has used, in milliseconds: a measure of work that a busy
// machine does not stretch the way it stretches the time on the clock.
double processCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The time to decode the thumbnails of the photos with the decoding alone (no loader, no caches)
// on `threads` threads, in milliseconds: the floor the loader is measured against.
double decodeOnlyMs(const QList<std::shared_ptr<Photo>> &photos, int threads)
{
    QList<std::pair<QString, bool>> files;
    for (const std::shared_ptr<Photo> &photo : photos)
        files.append({ photo->previewURL(), photo->previewIsRaw() });
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer clock;
    clock.start();
    QtConcurrent::blockingMap(&pool, files, [](const std::pair<QString, bool> &file) {
        const QImage image
            = ImagePipeline::decodeImage(file.first, file.second, ImagePipeline::thumbPixels);
        benchmark::DoNotOptimize(image.width());
    });
    return double(clock.nsecsElapsed()) / 1e6;
}

// The time to make the stand-ins of the photos alone (ImagePipeline::standInImage, no loader) on
// `threads` threads, in milliseconds.
double standInOnlyMs(const QList<std::shared_ptr<Photo>> &photos, int threads)
{
    QList<std::pair<QString, bool>> files;
    for (const std::shared_ptr<Photo> &photo : photos)
        files.append({ photo->previewURL(), photo->previewIsRaw() });
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QElapsedTimer clock;
    clock.start();
    QtConcurrent::blockingMap(&pool, files, [](const std::pair<QString, bool> &file) {
        const QImage image = ImagePipeline::standInImage(file.first, file.second);
        benchmark::DoNotOptimize(image.width());
    });
    return double(clock.nsecsElapsed()) / 1e6;
}

// A folder of `count` photos, half 24-megapixel JPEGs (hard links to one generated photo carrying
// a camera's 160 x 120 Exif thumbnail), half hard links to the shared CR2 with a 1600-pixel
// preview (and no smaller thumbnail), JPEG first, or (`jpegOnly`) all JPEGs; the photos, and
// the paths of the first 40 JPEGs. False when the files cannot be made.
enum class FolderMix { halfRaw, jpegOnly };

bool makeThumbFolder(QTemporaryDir &dir, int count, QString &folder,
    QList<std::shared_ptr<Photo>> &photos, QStringList &firstScreenJpegs,
    FolderMix mix = FolderMix::halfRaw)
{
    const QString jpegSeed = dir.filePath(QStringLiteral("seed.jpg"));
    const QString rawSeed = sharedFixture(QStringLiteral("raw-with-preview/preview1600.cr2"));
    folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    if (!BenchSupport::makePhotoJpeg(jpegSeed) || !addCameraThumbnail(jpegSeed)
        || !QFile::exists(rawSeed))
        return false;
    for (int i = 0; i < count; ++i) {
        const bool raw = mix == FolderMix::halfRaw && i % 2 == 1;
        const QString path
            = QDir(folder).filePath(QStringLiteral("IMG_%1.%2")
                                        .arg(i, 5, 10, QLatin1Char('0'))
                                        .arg(raw ? QStringLiteral("CR2") : QStringLiteral("JPG")));
        if (!linkOrCopy(raw ? rawSeed : jpegSeed, path))
            return false;
        photos.append(photoOf(path, raw));
        if (!raw && firstScreenJpegs.size() < kFirstScreen)
            firstScreenJpegs.append(path);
    }
    return true;
}

void BM_PipelineThumbnails(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir(benchRoot().filePath(QStringLiteral("thumbs-XXXXXX")));
    QString folder;
    QList<std::shared_ptr<Photo>> photos;
    QStringList firstScreenJpegs;
    if (!cachesAreOurs() || !makeThumbFolder(dir, count, folder, photos, firstScreenJpegs)) {
        state.SkipWithError("cannot make the photos (the sample files of tests/fixtures and "
                            "exiftool are needed), or the disk "
                            "caches are not this run's own");
        return;
    }

    const DiskKind kind = runDiskKind(state, 1, folder);
    const int threads = ImagePipeline::queueWidths(kind, QThread::idealThreadCount()).thumbnails;
    for (auto _ : state) {
        clearDiskCaches();
        const double coldCpuStart = processCpuMs();
        const ThumbRun cold = loadThumbnails(photos, kind, StandIns::asked);
        // The thumbnails written behind the decodes are all in the cache before the second pass.
        DiskImageCache::thumbs().waitForWrites();
        const double coldCpuMs = processCpuMs() - coldCpuStart;
        const ThumbRun warm = loadThumbnails(photos, kind, StandIns::asked);
        clearDiskCaches();
        const ThumbRun plain = loadThumbnails(photos, kind, StandIns::notAsked);
        DiskImageCache::thumbs().waitForWrites();
        clearDiskCaches();
        const double decodeCpuStart = processCpuMs();
        const double decodeMs = decodeOnlyMs(photos, threads);
        const double decodeCpuMs = processCpuMs() - decodeCpuStart;
        const double firstScreenDecodeMs = decodeOnlyMs(photos.mid(0, kFirstScreen), threads);
        const double firstScreenStandInMs
            = standInOnlyMs(photos.mid(0, kFirstScreen), pipelineStandInThreads());

        const QString outDir = dir.filePath(QStringLiteral("vips"));
        QDir().mkpath(outDir);
        QStringList vipsArguments { QStringLiteral("-c"),
            QStringLiteral("printf '%s\\0' \"$@\" | xargs -0 -P %1 -n 4 vipsthumbnail --size 420 "
                           "-o '%2/%s.jpg'")
                .arg(QThread::idealThreadCount())
                .arg(outDir),
            QStringLiteral("sh") };
        vipsArguments += firstScreenJpegs;
        const double vips = BenchSupport::timeCommand(QStringLiteral("sh"), vipsArguments);

        QTextStream out(stdout);
        out << "thumbnails of " << count << " photos (" << count / 2 << " JPEG of 24 MP with a "
            << "camera's 160 x 120 Exif thumbnail, letterboxed; " << count / 2
            << " CR2 with a 1600-pixel preview and no smaller one), all asked at once, with the "
            << "stand-ins of the first " << kGridWanted << " (a grid's screen and the next); "
            << widthsText(kind) << Qt::endl;
        for (const auto &[name, run] :
            { std::pair { "empty disk cache", cold }, std::pair { "from the disk cache", warm },
                std::pair { "empty disk cache, no stand-ins asked", plain } }) {
            out << "  " << name << ": requests made in " << ms(run.requestMs) << ", first screen ("
                << kFirstScreen << ") shown " << ms(run.firstScreenMs) << " ("
                << run.firstScreenStandIns << " by their stand-ins), sharp "
                << ms(run.firstScreenSharpMs) << ", all " << ms(run.allMs) << ", " << run.obtained
                << " obtained, peak resident " << QString::number(run.peakMB, 'f', 0) << " MB ("
                << QString::number(run.peakMB - run.heldBeforeMB, 'f', 0) << " MB above the "
                << QString::number(run.heldBeforeMB, 'f', 0)
                << " MB held before; sampled: anonymous " << QString::number(run.peakAnonMB, 'f', 0)
                << " MB, files mapped " << QString::number(run.peakFileMB, 'f', 0)
                << " MB), memory cache " << run.cached << " thumbnails, "
                << QString::number(run.cachedMB, 'f', 0) << " MB" << Qt::endl;
        }
        const double peakMB = std::max(cold.peakMB, warm.peakMB);
        const double growthMB
            = std::max(cold.peakMB - cold.heldBeforeMB, warm.peakMB - warm.heldBeforeMB);
        const double cachedMB = std::max(cold.cachedMB, warm.cachedMB);
        out << "  goals (empty disk cache): all " << ms(cold.allMs) << " against the decode alone "
            << "on " << threads << " threads " << ms(decodeMs) << ", ratio "
            << QString::number(cold.allMs / decodeMs, 'f', 2) << " (goal at most 1.30); first "
            << "screen shown " << ms(cold.firstScreenMs) << " (goal under 150 ms; sharp "
            << ms(cold.firstScreenSharpMs) << "; the decode alone of its " << kFirstScreen
            << " photos on as many threads takes " << ms(firstScreenDecodeMs)
            << ", their stand-ins alone on " << pipelineStandInThreads() << " threads "
            << ms(firstScreenStandInMs) << "); peak resident " << QString::number(peakMB, 'f', 0)
            << " MB, the pass's growth " << QString::number(growthMB, 'f', 0)
            << " MB against the memory cache's " << QString::number(cachedMB, 'f', 0) << " MB, "
            << QString::number(growthMB - cachedMB, 'f', 0) << " MB more (goal at most 400 MB)"
            << Qt::endl;
        out << "  processor time (empty disk cache, disk writes included): loader " << ms(coldCpuMs)
            << ", decode alone " << ms(decodeCpuMs) << ", ratio "
            << QString::number(coldCpuMs / decodeCpuMs, 'f', 2) << "; load average at the end "
            << BenchSupport::loadAverage() << Qt::endl;
        BenchSupport::printComparison(
            QStringLiteral("first screen of thumbnails (empty cache; 20 JPEG + 20 RAW)"),
            cold.firstScreenMs / 1000, QStringLiteral("vipsthumbnail of 40 of the JPEGs"), vips);
        state.counters["first_screen_ms"] = cold.firstScreenMs;
        state.counters["first_screen_sharp_ms"] = cold.firstScreenSharpMs;
        state.counters["all_ms"] = cold.allMs;
        state.counters["decode_only_ms"] = decodeMs;
        state.counters["peak_MB"] = peakMB;
        state.counters["growth_MB"] = growthMB;
    }
}

// Every thumbnail of the photos through a loader of the given kind and widths, all asked at
// once, empty disk cache; the time to all of them in milliseconds and the most decodes at once.
// `flagWidth` above 0 narrows the thumbnail queue to it, as a loader sized by the disk's flag
// alone did (two threads on a disk that calls itself rotational).
std::pair<double, int> flaggedThumbnails(
    const QList<std::shared_ptr<Photo>> &photos, DiskKind kind, bool seekBound, int flagWidth)
{
    const QString settingsPath = benchRoot().filePath(QStringLiteral("preferences-flag.json"));
    QFile::remove(settingsPath);
    Preferences preferences(settingsPath);
    ImagePipeline pipeline(preferences);
    pipeline.setDiskKind(kind, seekBound);
    if (flagWidth > 0)
        pipeline.thumbQueue().setMaxConcurrentOperationCount(flagWidth);
    QEventLoop loop;
    QObject context;
    qsizetype pending = photos.size();
    QElapsedTimer clock;
    clock.start();
    for (const std::shared_ptr<Photo> &photo : photos) {
        pipeline.thumbnail(photo).then(&context, [&](const QImage &) {
            if (--pending == 0)
                loop.quit();
        });
    }
    loop.exec();
    const double allMs = double(clock.nsecsElapsed()) / 1e6;
    const int peak = pipeline.peakDecodes();
    pipeline.shutDown();
    return { allMs, peak };
}

// Thumbnails of camera-like 24-megapixel JPEGs through the loader on a disk whose flag says it is
// spinning (as a virtual machine's virtio disk often does): sized by the measure of the disk's
// random reads, and as the flag alone sized it, beside vipsthumbnail on every core and the
// djpeg -scale 1/8 floor on every core.
void BM_PipelineFlaggedDisk(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir(benchRoot().filePath(QStringLiteral("flagged-XXXXXX")));
    const QString seed = dir.filePath(QStringLiteral("seed.jpg"));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    QList<std::shared_ptr<Photo>> photos;
    QStringList paths;
    bool made = cachesAreOurs() && BenchSupport::makePhotoJpeg(seed) && addCameraThumbnail(seed);
    for (int i = 0; made && i < count; ++i) {
        const QString path
            = QDir(folder).filePath(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
        made = linkOrCopy(seed, path);
        photos.append(photoOf(path, false));
        paths.append(path);
    }
    if (!made) {
        state.SkipWithError("cannot make the photos, or the disk caches are not this run's own");
        return;
    }
    const int cores = QThread::idealThreadCount();
    const std::optional<bool> measured = DiskSeeks::seekBound(folder);
    const DiskKind kind = DiskKinds::measuredKind(DiskKind::rotational, measured);
    const bool seekBound = measured.value_or(true);
    const int flagWidth = 2;
    for (auto _ : state) {
        clearDiskCaches();
        const auto [measuredMs, measuredPeak] = flaggedThumbnails(photos, kind, seekBound, 0);
        clearDiskCaches();
        const auto [flagMs, flagPeak]
            = flaggedThumbnails(photos, DiskKind::rotational, true, flagWidth);
        clearDiskCaches();

        const QString outDir = dir.filePath(QStringLiteral("vips"));
        QDir().mkpath(outDir);
        QStringList vipsArguments { QStringLiteral("-c"),
            QStringLiteral("printf '%s\\0' \"$@\" | xargs -0 -P %1 -n 4 vipsthumbnail --size 420 "
                           "-o '%2/%s.jpg'")
                .arg(cores)
                .arg(outDir),
            QStringLiteral("sh") };
        vipsArguments += paths;
        const double vips = BenchSupport::timeCommand(QStringLiteral("sh"), vipsArguments);
        QStringList djpegArguments { QStringLiteral("-c"),
            QStringLiteral("printf '%s\\0' \"$@\" | xargs -0 -P %1 -n 4 sh -c "
                           "'for f; do djpeg -scale 1/8 \"$f\" > /dev/null; done' sh")
                .arg(cores),
            QStringLiteral("sh") };
        djpegArguments += paths;
        const double djpeg = BenchSupport::timeCommand(QStringLiteral("sh"), djpegArguments);

        QTextStream out(stdout);
        out << "thumbnails of " << count << " 24 MP JPEGs on a disk flagged rotational, " << cores
            << " processors; measured random reads: "
            << (measured ? (*measured ? "seek-bound" : "not seek-bound") : "not measured")
            << ", taken for " << DiskKinds::rawValue(kind) << Qt::endl;
        out << "  sized by the measure: " << ms(measuredMs) << ", " << measuredPeak
            << " decodes at once at most; sized by the flag (" << flagWidth
            << " threads): " << ms(flagMs) << ", " << flagPeak << " at once" << Qt::endl;
        out << "  against djpeg -scale 1/8 on every core (" << ms(djpeg * 1000) << "): measure "
            << QString::number(measuredMs / 1000 / djpeg, 'f', 2) << ", flag "
            << QString::number(flagMs / 1000 / djpeg, 'f', 2) << "; load average at the end "
            << BenchSupport::loadAverage() << Qt::endl;
        BenchSupport::printComparison(
            QStringLiteral("thumbnails through the loader, disk flagged rotational"),
            measuredMs / 1000, QStringLiteral("vipsthumbnail on every core"), vips);
        BenchSupport::printComparison(
            QStringLiteral("thumbnails through the loader sized by the flag alone"), flagMs / 1000,
            QStringLiteral("vipsthumbnail on every core"), vips);
        state.counters["measured_ms"] = measuredMs;
        state.counters["flag_ms"] = flagMs;
        state.counters["vips_ms"] = vips * 1000;
        state.counters["djpeg_ms"] = djpeg * 1000;
    }
}

// What the user sees when a folder opens: the grid of the real window (1200 x 800, the default
// cell size) on the application's loader, and the folder opened as the folder column opens it.
// The times from the click to the first paint that shows a picture in every cell of the first
// screen, and to the first paint in which every one of them is sharp (smoothly scaled to its
// cell), with an empty disk cache.
struct GridOpen
{
    QList<std::shared_ptr<Photo>> firstScreen;
    double thumbP50Ms = 0;
    double listedMs = -1;
    // The first thumbnail of the first screen there, and all of them (before their smooth
    // scaling and paint).
    double firstThumbnailMs = -1;
    double thumbnailsMs = -1;
    double firstMs = -1;
    double sharpMs = -1;
    int cells = 0;
};

GridOpen openInGrid(const QString &folder)
{
    const QString settingsPath = benchRoot().filePath(QStringLiteral("preferences-grid.json"));
    QFile::remove(settingsPath);
    Preferences preferences(settingsPath);
    AppState state(preferences);
    GridOpen result;
    {
        GridView grid(state);
        grid.resize(1200, 800);
        grid.show();
        QCoreApplication::processEvents();

        // The photo cells of the first screen, by the grid's own layout.
        const auto firstScreen = [&grid] {
            QList<std::shared_ptr<Photo>> photos;
            const int items = grid.gridModel()->rowCount();
            const auto [first, last]
                = grid.gridLayout().rowsBetween(grid.verticalScrollBar()->value(),
                    grid.verticalScrollBar()->value() + grid.viewport()->height(), items);
            for (int slot = std::max(0, first * grid.gridLayout().columns);
                 slot < std::min(items, (last + 1) * grid.gridLayout().columns); ++slot) {
                if (std::shared_ptr<Photo> photo = grid.gridModel()->photo(slot))
                    photos.append(std::move(photo));
            }
            return photos;
        };

        QElapsedTimer clock;
        QEventLoop loop;
        struct PaintWatch final : QObject
        {
            std::function<void()> onPaint;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    onPaint();
                return false;
            }
        } watch;
        watch.onPaint = [&] {
            const QList<std::shared_ptr<Photo>> photos = firstScreen();
            if (photos.isEmpty())
                return;
            if (result.listedMs < 0)
                result.listedMs = double(clock.nsecsElapsed()) / 1e6;
            GridThumbnails &thumbnails = *grid.thumbnails();
            const qreal ratio = grid.viewport()->devicePixelRatioF();
            bool pictured = true;
            bool sharp = true;
            for (const std::shared_ptr<Photo> &photo : photos) {
                const QImage picture = thumbnails.picture(*photo);
                if (picture.isNull()) {
                    pictured = sharp = false;
                    break;
                }
                const ThumbCell::Geometry g = grid.cellDelegate()->geometry(*photo);
                const QSize pixels(std::max(1, int(std::lround(g.pictureWidth * ratio))),
                    std::max(1, int(std::lround(g.pictureHeight * ratio))));
                // A stand-in is not sharp, however it is scaled.
                sharp = sharp && thumbnails.hasThumbnail(*photo)
                    && thumbnails.isScaled(*photo, picture, pixels);
            }
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (pictured && result.firstMs < 0)
                result.firstMs = now;
            if (sharp) {
                result.sharpMs = now;
                result.cells = int(photos.size());
                result.firstScreen = photos;
                loop.quit();
            }
        };
        grid.viewport()->installEventFilter(&watch);
        QObject::connect(grid.thumbnails(), &GridThumbnails::pictureChanged, &grid, [&] {
            const QList<std::shared_ptr<Photo>> photos = firstScreen();
            if (photos.isEmpty() || result.thumbnailsMs >= 0)
                return;
            const double now = double(clock.nsecsElapsed()) / 1e6;
            int there = 0;
            for (const std::shared_ptr<Photo> &photo : photos)
                there += grid.thumbnails()->hasThumbnail(*photo) ? 1 : 0;
            if (there > 0 && result.firstThumbnailMs < 0)
                result.firstThumbnailMs = now;
            if (there == photos.size())
                result.thumbnailsMs = now;
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        PerfStats::shared().reset();
        clock.start();
        state.goToFolder(folder, false, false);
        loop.exec();
        grid.viewport()->removeEventFilter(&watch);
        result.thumbP50Ms = percentile(PerfStats::shared().snapshot().thumbs, 0.5);
    }
    ImagePipeline::shared().purge();
    ImagePipeline::shared().shutDown();
    return result;
}

void BM_PipelineGridOpen(benchmark::State &state)
{
    const int count = int(state.range(0));
    const FolderMix mix = state.range(1) == 1 ? FolderMix::jpegOnly : FolderMix::halfRaw;
    QTemporaryDir dir(benchRoot().filePath(QStringLiteral("grid-XXXXXX")));
    QString folder;
    QList<std::shared_ptr<Photo>> photos;
    QStringList firstScreenJpegs;
    if (!cachesAreOurs() || !makeThumbFolder(dir, count, folder, photos, firstScreenJpegs, mix)) {
        state.SkipWithError("cannot make the photos, or the disk caches are not this run's own");
        return;
    }
    photos.clear();
    for (auto _ : state) {
        clearDiskCaches();
        const GridOpen open = openInGrid(folder);
        clearDiskCaches();
        const DiskKind kind = DiskKinds::detect(folder);
        const int threads
            = ImagePipeline::queueWidths(kind, QThread::idealThreadCount()).thumbnails;
        const double floorMs = decodeOnlyMs(open.firstScreen, threads);
        QTextStream out(stdout);
        out << "a folder of " << count << " photos ("
            << (mix == FolderMix::jpegOnly ? "24 MP JPEG" : "half 24 MP JPEG, half CR2")
            << ") opened in the grid "
            << "(1200 x 800, " << open.cells << " photo cells on the first screen; "
            << widthsText(kind) << "), empty disk cache: first paint of the "
            << "photos' cells " << ms(open.listedMs) << ", first thumbnail there "
            << ms(open.firstThumbnailMs) << ", all there " << ms(open.thumbnailsMs)
            << ", every cell of the first screen painted with a picture (stand-ins counted) "
            << ms(open.firstMs) << ", all of them "
            << "sharp " << ms(open.sharpMs) << " (goal under 1000 ms; the decode alone of those "
            << open.cells << " photos on " << threads << " threads takes " << ms(floorMs)
            << "); one thumbnail job p50 " << ms(open.thumbP50Ms) << "; load average "
            << BenchSupport::loadAverage() << Qt::endl;
        state.counters["first_painted_ms"] = open.firstMs;
        state.counters["first_sharp_ms"] = open.sharpMs;
    }
}

} // namespace

// Arguments: the disk kind (0: the folder's own, 1: solid-state); for thumbnails first the
// number of photos.
BENCHMARK(BM_PipelineStepping)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_PipelineThumbnails)
    ->Args({ 2000, 0 })
    ->Args({ 2000, 1 })
    ->Args({ 10000, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// Argument: the number of photos.
BENCHMARK(BM_PipelineFlaggedDisk)->Arg(160)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// Arguments: the number of photos of the folder, and its kind (0: half JPEG, half CR2; 1: JPEGs).
BENCHMARK(BM_PipelineGridOpen)
    ->Args({ 2000, 0 })
    ->Args({ 2000, 1 })
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
