// The loader of ImagePipeline: memory caches, the two job queues, shared preview jobs, prefetch,
// the full-resolution image and the disk kind. The decoding functions are in ImageDecoding.cpp.

#include "imaging/ImagePipeline.h"

#include "imaging/DiskImageCache.h"
#include "imaging/ImageBox.h"
#include "imaging/MemoryImageCache.h"
#include "imaging/OperationQueue.h"
#include "imaging/PerfStats.h"
#include "imaging/QuarterTurn.h"
#include "model/Photo.h"
#include "model/Prefs.h"
#include "platform/disk/DiskSeeks.h"
#include "platform/disk/ReadGate.h"
#include "platform/imageio/ImageSource.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

using Promise = std::shared_ptr<QPromise<QImage>>;

// Threads of the stand-in queue: stand-ins take a few milliseconds each, and more threads
// would only take processors from the thumbnails they stand in for.
constexpr int kStandInThreads = 2;

// Steps further apart than this are no held key: the pace starts again.
constexpr double kPaceForgetMs = 1000;
// The steps whose intervals make the pace.
constexpr int kPaceSteps = 4;
// The weight of the latest preview job in the running mean of their times.
constexpr double kPreviewMsWeight = 0.3;

double steadyMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

qint64 imageCost(const QImage &image)
{
    return qint64(image.bytesPerLine()) * image.height();
}

QFuture<QImage> readyFuture(const QImage &image)
{
    return QtFuture::makeReadyFuture(image);
}

Promise startedPromise()
{
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    return promise;
}

void fulfil(const Promise &promise, const QImage &image)
{
    promise->addResult(image);
    promise->finish();
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

ImageOp::Output turnedOutput(QImage image, int turns)
{
    ImageOp::Output output;
    output.turns = turns & 3;
    if (!image.isNull() && output.turns != 0)
        output.turned = rotateCGImage(image, output.turns);
    output.image = std::move(image);
    return output;
}

// Decodes running at once in one loader, counted around every thumbnail and preview decode.
struct DecodeCount
{
    std::atomic<int> running { 0 };
    std::atomic<int> peak { 0 };
};

class Decoding
{
public:
    explicit Decoding(DecodeCount &count)
        : m_count(count)
    {
        const int now = ++m_count.running;
        int peak = m_count.peak.load();
        while (now > peak && !m_count.peak.compare_exchange_weak(peak, now)) { }
    }
    ~Decoding() { --m_count.running; }
    Decoding(const Decoding &) = delete;
    Decoding &operator=(const Decoding &) = delete;

private:
    DecodeCount &m_count;
};

// The stages of a thumbnail or preview job. A job starts on its decode queue; when its file has
// to come from a disk whose reads are bounded tighter than the decodes, it steps aside to the
// read queue, which brings the file into memory, and comes back to the decode queue. A file
// already in memory is decoded at once, never waiting for the disk's reads.
enum class Stage { first, read, decode };

ImageOp::Output deferred()
{
    ImageOp::Output output;
    output.deferred = true;
    return output;
}

// Files whose decode reads only parts of them (a RAW file's embedded preview, a video's frame)
// are decoded in the read stage itself rather than read whole beforehand.
bool decodedWhileRead(const QString &url, bool raw)
{
    return raw || ImagePipeline::isVideoPath(url);
}

// The thumbnail job, on a thumbnail queue thread.
ImageOp::Output timedThumb(
    const ImagePipeline::Decoders &decoders, const QString &url, bool raw, int turns)
{
    QElapsedTimer timer;
    timer.start();
    ImagePipeline::ThumbResult result = decoders.thumbnail(url, raw);
    if (result.decoded.image.isNull())
        return {};
    PerfStats::shared().recordThumb(result.fromDisk, elapsedMs(timer));
    return turnedOutput(std::move(result.decoded.image), turns);
}

// The preview job, on a preview queue thread: the disk cache, else a decode, timed; slow
// decodes are kept on disk for the next time.
ImageOp::Output previewWork(
    const ImagePipeline::Decoders &decoders, const QString &url, int target, bool raw, int turns)
{
    QElapsedTimer timer;
    timer.start();
    DiskImageCache &cache = DiskImageCache::previews();
    const std::optional<QString> key = DiskImageCache::key(url, target);
    if (key) {
        QImage cached = cache.read(*key);
        if (!cached.isNull()) {
            PerfStats::shared().recordPreview(url, ImagePipeline::labelDiskCache, elapsedMs(timer));
            return turnedOutput(std::move(cached), turns);
        }
    }
    DecodedImage decoded = decoders.preview(url, raw, target);
    if (decoded.image.isNull())
        return {};
    const double ms = elapsedMs(timer);
    PerfStats::shared().recordPreview(url, decoded.label, ms);
    if (ms > ImagePipeline::diskWriteAfterMs && key)
        cache.writeAsync(decoded.image, *key);
    return turnedOutput(std::move(decoded.image), turns);
}

// A request waiting for a job, with the photo whose rotation its answer takes.
struct Waiter
{
    Promise promise;
    std::shared_ptr<Photo> photo;
};

// Whether some request still waits for the answer: one whose asker has not cancelled its future.
bool isAsked(const QList<Waiter> &waiters)
{
    return std::any_of(waiters.cbegin(), waiters.cend(),
        [](const Waiter &waiter) { return !waiter.promise->isCanceled(); });
}

// Who still wants a thumbnail job, shared with the job's work: when its turn comes the work
// runs only if some request has not been cancelled; otherwise it closes the job to newcomers
// and gives nothing.
class Interest
{
public:
    // False when the job has already given up: the request needs a job of its own.
    bool add(const QFuture<QImage> &future)
    {
        std::lock_guard locker(m_lock);
        if (m_closed)
            return false;
        m_futures.append(future);
        return true;
    }

    bool claim()
    {
        std::lock_guard locker(m_lock);
        for (const QFuture<QImage> &future : std::as_const(m_futures)) {
            if (!future.isCanceled())
                return true;
        }
        m_closed = true;
        return false;
    }

private:
    std::mutex m_lock;
    QList<QFuture<QImage>> m_futures;
    bool m_closed = false;
};

struct ImageJob
{
    QString url;
    std::shared_ptr<ImageOp> op;
    int target = 0;
    QList<Waiter> waiters;
    // Thumbnail jobs only.
    std::shared_ptr<Interest> interest;
    // The loader's purge count when the job was made: a job purged between two stages ends.
    quint64 generation = 0;
    // Preview jobs: how long the decode stage took, set by the work.
    std::shared_ptr<std::atomic<double>> workMs;
};

struct FullJob
{
    QString url;
    QList<Promise> waiters;
};

struct FullTurn
{
    QImage source;
    int turns = 0;
    QImage image;
};

} // namespace

struct ImagePipelinePrivate
{
    ImagePipelinePrivate(Preferences &preferences,
        std::shared_ptr<const ImagePipeline::Decoders> work, int processors)
        : preferences(&preferences)
        , decoders(std::move(work))
        , cores(processors)
        , thumbQueue(QStringLiteral("com.morvek.kavlo.thumbs"))
        , previewQueue(QStringLiteral("com.morvek.kavlo.previews"))
        , standInQueue(QStringLiteral("com.morvek.kavlo.standins"), kStandInThreads)
        , readQueue(QStringLiteral("com.morvek.kavlo.reads"))
        , thumbCache(ImagePipeline::thumbCountLimit, ImagePipeline::thumbCostLimit)
        , previewCache(ImagePipeline::previewCountLimit, ImagePipeline::previewCostLimit)
        , context(std::make_unique<QObject>())
    { }

    Preferences *preferences;
    std::shared_ptr<const ImagePipeline::Decoders> decoders;
    int cores;
    int viewportLong = 0;
    mutable OperationQueue thumbQueue;
    mutable OperationQueue previewQueue;
    // The thumbnails' stand-ins, on kStandInThreads threads whatever the disk.
    mutable OperationQueue standInQueue;
    // Reads of files not yet in memory, as many at once as the disk sustains.
    mutable OperationQueue readQueue;
    std::shared_ptr<DecodeCount> decodeCount = std::make_shared<DecodeCount>();
    bool seekBound = false;
    quint64 generation = 0;
    mutable MemoryImageCache thumbCache;
    mutable MemoryImageCache previewCache;
    QHash<QString, std::shared_ptr<ImageJob>> previewTasks;
    QHash<QString, std::shared_ptr<ImageJob>> thumbTasks;
    DiskKind diskKind = DiskKind::unknown;
    std::optional<QString> configuredFolder;
    std::optional<QString> fullKey;
    QImage fullImg;
    std::shared_ptr<FullJob> fullTask;
    std::optional<FullTurn> fullRot;
    // The clock of the steps and of the preview jobs' times.
    std::shared_ptr<const ImagePipeline::Clock> clock
        = std::make_shared<const ImagePipeline::Clock>(&steadyMs);
    // The steps seen by prefetch: the last window's photos and place, when the last step came and
    // the intervals of the latest steps.
    struct LastPrefetch
    {
        QList<std::shared_ptr<Photo>> photos;
        int index = -1;
        int stepDirection = 1;
        int ahead = 0;
        int behind = 0;
        QString url;
        ImagePipeline::Pace pace = ImagePipeline::Pace::fixed;
    };
    std::optional<LastPrefetch> lastPrefetch;
    // A window of fixed depth (the grid's, compare's) held back while thumbnails are on their way,
    // set once the last of them has come.
    struct HeldPrefetch
    {
        QList<std::shared_ptr<Photo>> photos;
        int index = -1;
        int stepDirection = 1;
        int ahead = 0;
        int behind = 0;
    };
    std::optional<HeldPrefetch> heldPrefetch;
    // settlePrefetch is setting the large view's window again: it is not held back.
    bool settling = false;
    std::optional<double> lastStepAt;
    QList<double> stepIntervals;
    double previewMs = 0;
    // Fires two steps' time after a fast step to set the window again (settlePrefetch).
    QTimer *settleTimer = nullptr;
    // A preview or thumbnail job has run at some time, so that disk cache may hold queued writes.
    bool previewJobsStarted = false;
    bool thumbJobsStarted = false;
    // Receives the results on the main thread and parents the watchers; it goes first when the
    // pipeline goes, taking undelivered results with it.
    std::unique_ptr<QObject> context;
    // Preview and full-image decodes asked and not yet answered. While there are any, the
    // thumbnails keep to their width, which leaves processors to them and to the main thread;
    // while there are none, the thumbnails take the spare places up to every processor.
    int interactiveDecodes = 0;
    // The thumbnails' width set by the disk kind (queueWidths).
    int thumbWidth = 0;

    // A width set by hand on the queue (a tool's, a test's) is kept as it is: no places are lent.
    void lendSparePlaces()
    {
        const bool own = thumbQueue.maxConcurrentOperationCount() == thumbWidth;
        thumbQueue.setSparePlaces(
            own && interactiveDecodes == 0 ? std::max(0, cores - thumbWidth) : 0);
    }
    void interactiveStarted()
    {
        if (interactiveDecodes++ == 0)
            lendSparePlaces();
    }
    void interactiveEnded()
    {
        if (--interactiveDecodes == 0)
            lendSparePlaces();
    }

    // Runs the job on the queue; `done` runs on the main thread once the job has finished.
    void run(const std::shared_ptr<ImageOp> &op, OperationQueue &queue, std::function<void()> done)
    {
        QObject *receiver = context.get();
        op->setCompletion([receiver, done = std::move(done)] {
            QMetaObject::invokeMethod(receiver, done, Qt::QueuedConnection);
        });
        queue.addOperation(op);
    }

    // Whether the file is the next photo in the direction of travel of a window following the
    // pace of the steps, while they come faster than previews are made (`outpaced`).
    bool isHeldStep(const QString &url, bool outpaced) const
    {
        if (!outpaced || !lastPrefetch || lastPrefetch->pace != ImagePipeline::Pace::followSteps
            || lastPrefetch->ahead <= 0)
            return false;
        const qsizetype next
            = qsizetype(lastPrefetch->index) + (lastPrefetch->stepDirection < 0 ? -1 : 1);
        if (next < 0 || next >= lastPrefetch->photos.size() || !lastPrefetch->photos.at(next))
            return false;
        return lastPrefetch->photos.at(next)->previewURL() == url;
    }

    // Starts a preview job for the photo at `priority` and enters it in previewTasks, replacing
    // any entry for the file (a cancelled job, or one too small now, which is left to finish
    // and answers its own requests). The job has no request yet.
    std::shared_ptr<ImageJob> startPreview(
        const std::shared_ptr<Photo> &photo, QueuePriority priority, int target);

    // Whether reads are bounded tighter than decodes, so that a job whose file is not in memory
    // goes through the read queue.
    bool readsBounded() const
    {
        return readQueue.maxConcurrentOperationCount()
            < thumbQueue.maxConcurrentOperationCount() + previewQueue.maxConcurrentOperationCount();
    }

    // Runs the job's stage: the first and the decode stage on `decodeQueue`, the read stage on the
    // read queue. A stage that defers hands the job on to the next one at the same priority;
    // `finish` runs on the main thread once the job has given its answer.
    void runStage(const std::shared_ptr<ImageJob> &job, Stage stage, QueuePriority priority,
        const std::function<ImageOp::Work(Stage)> &workFor, OperationQueue &decodeQueue,
        const std::function<void()> &finish)
    {
        auto op = std::make_shared<ImageOp>(workFor(stage));
        op->setQueuePriority(priority);
        job->op = op;
        OperationQueue &queue = stage == Stage::read ? readQueue : decodeQueue;
        run(op, queue, [this, job, op, stage, workFor, &decodeQueue, finish] {
            if (stage != Stage::decode && job->op == op && !op->isCancelled()
                && job->generation == generation && op->result().deferred) {
                runStage(job, stage == Stage::first ? Stage::read : Stage::decode,
                    op->queuePriority(), workFor, decodeQueue, finish);
                return;
            }
            finish();
        });
    }
};

std::shared_ptr<ImageJob> ImagePipelinePrivate::startPreview(
    const std::shared_ptr<Photo> &photo, QueuePriority priority, int target)
{
    const QString url = photo->previewURL();
    auto job = std::make_shared<ImageJob>();
    job->url = url;
    job->target = target;
    job->generation = generation;
    const bool raw = photo->previewIsRaw();
    const int turns = photo->rotation();
    const bool bounded = readsBounded();
    job->workMs = std::make_shared<std::atomic<double>>(0);
    auto workFor = [decoders = decoders, count = decodeCount, clock = clock, workMs = job->workMs,
                       url, target, raw, turns, bounded](Stage stage) -> ImageOp::Work {
        return [=] {
            if (stage == Stage::first && bounded && decoders->needsRead(url, target))
                return deferred();
            if (stage == Stage::read && !decodedWhileRead(url, raw)) {
                decoders->warm(url);
                return deferred();
            }
            const Decoding decoding(*count);
            const double start = (*clock)();
            ImageOp::Output output = previewWork(*decoders, url, target, raw, turns);
            workMs->store(std::max(0.0, (*clock)() - start));
            return output;
        };
    };
    previewTasks.insert(url, job);
    previewJobsStarted = true;
    interactiveStarted();
    runStage(job, Stage::first, priority, workFor, previewQueue, [this, job] {
        interactiveEnded();
        if (previewTasks.value(job->url) == job)
            previewTasks.remove(job->url);
        const ImageOp::Output output = job->op->result();
        if (!output.image.isNull()) {
            const double ms = job->workMs->load();
            previewMs = previewMs <= 0 ? ms : previewMs + kPreviewMsWeight * (ms - previewMs);
        }
        std::shared_ptr<ImageBox> box;
        if (!output.image.isNull()) {
            box = std::make_shared<ImageBox>(output.image, job->target);
            box->keepTurned(output.turns, output.turned);
            previewCache.insert(job->url, box, imageCost(output.image));
        }
        const QList<Waiter> waiters = std::exchange(job->waiters, {});
        for (const Waiter &waiter : waiters)
            fulfil(waiter.promise, box ? ImageBox::rotatedImage(box, *waiter.photo) : QImage());
    });
    return job;
}

// ---- Construction ---------------------------------------------------------------------------

ImagePipeline::Decoders ImagePipeline::Decoders::standard()
{
    Decoders decoders;
    decoders.thumbnail = [](const QString &path, bool raw) {
        return ImagePipeline::thumbWork(path, raw, DiskWrite::behind);
    };
    decoders.preview = &ImagePipeline::loadImage;
    decoders.full = &ImagePipeline::decodeFull;
    decoders.standIn = &ImagePipeline::standInImage;
    decoders.diskKind = [](const QString &folder) { return DiskKinds::detect(folder); };
    decoders.seekBound = [](const QString &folder) { return DiskSeeks::seekBound(folder); };
    decoders.needsRead = [](const QString &path, int previewTarget) {
        DiskImageCache &cache
            = previewTarget > 0 ? DiskImageCache::previews() : DiskImageCache::thumbs();
        const std::optional<QString> key
            = DiskImageCache::key(path, previewTarget > 0 ? previewTarget : thumbPixels);
        if (key && QFileInfo::exists(cache.entryPath(*key)))
            return false;
        return ReadGate::needsRead(path);
    };
    decoders.warm = [](const QString &path) { ReadGate::warm(path); };
    return decoders;
}

ImagePipeline &ImagePipeline::shared()
{
    // The disk caches are made first so that they outlive the loader, whose end writes what is
    // queued for them.
    DiskImageCache::previews();
    DiskImageCache::thumbs();
    static ImagePipeline pipeline(Preferences::shared());
    static const bool stopsWithApplication = [] {
        qAddPostRoutine([] { ImagePipeline::shared().shutDown(); });
        return true;
    }();
    Q_UNUSED(stopsWithApplication);
    return pipeline;
}

ImagePipeline::ImagePipeline(Preferences &preferences, Decoders decoders, int cores)
{
    const Decoders standard = Decoders::standard();
    if (!decoders.thumbnail)
        decoders.thumbnail = standard.thumbnail;
    if (!decoders.preview)
        decoders.preview = standard.preview;
    if (!decoders.full)
        decoders.full = standard.full;
    if (!decoders.diskKind)
        decoders.diskKind = standard.diskKind;
    if (!decoders.standIn)
        decoders.standIn = standard.standIn;
    if (!decoders.seekBound)
        decoders.seekBound = standard.seekBound;
    if (!decoders.needsRead)
        decoders.needsRead = standard.needsRead;
    if (!decoders.warm)
        decoders.warm = standard.warm;
    const int processors = cores > 0 ? cores : std::max(1, QThread::idealThreadCount());
    d = std::make_unique<ImagePipelinePrivate>(
        preferences, std::make_shared<const Decoders>(std::move(decoders)), processors);
    const QueueWidths widths = queueWidths(DiskKind::unknown, processors);
    d->thumbWidth = widths.thumbnails;
    d->thumbQueue.setMaxConcurrentOperationCount(widths.thumbnails);
    d->previewQueue.setMaxConcurrentOperationCount(widths.previews);
    d->readQueue.setMaxConcurrentOperationCount(readWidth(DiskKind::unknown, false, processors));
    d->lendSparePlaces();
    // The current photo's preview never waits for a place behind the prefetches.
    d->previewQueue.setUrgentPlaces(1);
    d->settleTimer = new QTimer(d->context.get());
    d->settleTimer->setSingleShot(true);
    QObject::connect(
        d->settleTimer, &QTimer::timeout, d->context.get(), [this] { settlePrefetch(); });
}

ImagePipeline::~ImagePipeline()
{
    d->thumbQueue.cancelAllOperations();
    d->standInQueue.cancelAllOperations();
    d->previewQueue.cancelAllOperations();
    d->readQueue.cancelAllOperations();
    d->thumbQueue.waitUntilAllOperationsAreFinished();
    d->standInQueue.waitUntilAllOperationsAreFinished();
    d->previewQueue.waitUntilAllOperationsAreFinished();
    d->readQueue.waitUntilAllOperationsAreFinished();
    // Thumbnails queued for the disk cache are written before the loader goes, so that none is
    // left to the end of the process. The caches outlive every loader: the application's is made
    // after them, and shutDown() has already waited for it.
    if (d->thumbJobsStarted)
        DiskImageCache::thumbs().waitForWrites();
    d->context.reset();
}

void ImagePipeline::shutDown()
{
    d->thumbQueue.cancelAllOperations();
    d->standInQueue.cancelAllOperations();
    d->previewQueue.cancelAllOperations();
    d->readQueue.cancelAllOperations();
    d->thumbQueue.waitUntilAllOperationsAreFinished();
    d->standInQueue.waitUntilAllOperationsAreFinished();
    d->previewQueue.waitUntilAllOperationsAreFinished();
    d->readQueue.waitUntilAllOperationsAreFinished();
    // Slow previews and thumbnails queued for the disk caches are written now, while everything
    // the writers use is still alive; left to the end of the process they would run among static
    // destructors.
    if (d->previewJobsStarted) {
        DiskImageCache::previews().waitForWrites();
        d->previewJobsStarted = false;
    }
    if (d->thumbJobsStarted) {
        DiskImageCache::thumbs().waitForWrites();
        d->thumbJobsStarted = false;
    }
}

// ---- Thumbnails -----------------------------------------------------------------------------

QString ImagePipeline::thumbKey(const Photo &photo)
{
    return photo.offline() ? QStringLiteral("catalog:") + photo.id().toString()
                           : photo.previewURL();
}

QFuture<QImage> ImagePipeline::thumbnail(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return readyFuture({});
    const QString url = thumbKey(*photo);
    if (const std::shared_ptr<ImageBox> box = d->thumbCache.object(url))
        return readyFuture(ImageBox::rotatedImage(box, *photo));

    if (photo->offline()) {
        // A photo of a disk that is not connected: its catalogue thumbnail or nothing; the file
        // itself is never touched.
        QImage image;
        if (photo->catalogThumb()) {
            if (const auto source = ImageSource::createWithData(*photo->catalogThumb()))
                image = source->image(0);
        }
        if (image.isNull())
            return readyFuture({});
        auto box = std::make_shared<ImageBox>(image, 0);
        d->thumbCache.insert(url, box, imageCost(image));
        return readyFuture(ImageBox::rotatedImage(box, *photo));
    }

    // Concurrent requests share one job, unless it has already given up on them.
    const Promise promise = startedPromise();
    std::shared_ptr<ImageJob> job = d->thumbTasks.value(url);
    if (job && !job->op->isCancelled() && job->interest->add(promise->future())) {
        job->waiters.append(Waiter { promise, photo });
        return promise->future();
    }

    job = std::make_shared<ImageJob>();
    job->url = url;
    job->generation = d->generation;
    job->interest = std::make_shared<Interest>();
    job->interest->add(promise->future());
    const bool raw = photo->previewIsRaw();
    const int turns = photo->rotation();
    const bool bounded = d->readsBounded();
    auto workFor = [decoders = d->decoders, count = d->decodeCount, interest = job->interest, url,
                       raw, turns, bounded](Stage stage) -> ImageOp::Work {
        return [=] {
            // Every requester gave up before the job's turn: nothing is made or cached.
            if (!interest->claim())
                return ImageOp::Output {};
            if (stage == Stage::first && bounded && decoders->needsRead(url, 0))
                return deferred();
            if (stage == Stage::read && !decodedWhileRead(url, raw)) {
                decoders->warm(url);
                return deferred();
            }
            const Decoding decoding(*count);
            return timedThumb(*decoders, url, raw, turns);
        };
    };
    job->waiters.append(Waiter { promise, photo });
    d->thumbTasks.insert(url, job);
    d->thumbJobsStarted = true;
    d->runStage(job, Stage::first, QueuePriority::normal, workFor, d->thumbQueue, [this, job] {
        if (d->thumbTasks.value(job->url) == job)
            d->thumbTasks.remove(job->url);
        const ImageOp::Output output = job->op->result();
        std::shared_ptr<ImageBox> box;
        if (!output.image.isNull()) {
            box = std::make_shared<ImageBox>(output.image, 0);
            box->keepTurned(output.turns, output.turned);
            d->thumbCache.insert(job->url, box, imageCost(output.image));
        }
        const QList<Waiter> waiters = std::exchange(job->waiters, {});
        for (const Waiter &waiter : waiters)
            fulfil(waiter.promise, box ? ImageBox::rotatedImage(box, *waiter.photo) : QImage());
        // The last thumbnail on its way has come: the window held back is set now.
        if (d->thumbTasks.isEmpty() && d->heldPrefetch) {
            const ImagePipelinePrivate::HeldPrefetch held = *std::exchange(d->heldPrefetch, {});
            prefetch(
                held.photos, held.index, held.stepDirection, held.ahead, held.behind, Pace::fixed);
        }
    });
    return promise->future();
}

QFuture<QImage> ImagePipeline::standInThumbnail(const std::shared_ptr<Photo> &photo)
{
    if (!photo || photo->offline())
        return readyFuture({});
    const QString url = photo->previewURL();
    if (d->thumbCache.contains(url))
        return readyFuture({});

    const Promise promise = startedPromise();
    auto interest = std::make_shared<Interest>();
    interest->add(promise->future());
    auto work = [decoders = d->decoders, interest, url, raw = photo->previewIsRaw(),
                    turns = photo->rotation()] {
        if (!interest->claim())
            return ImageOp::Output {};
        return turnedOutput(decoders->standIn(url, raw), turns);
    };
    auto op = std::make_shared<ImageOp>(std::move(work));
    d->run(op, d->standInQueue, [this, op, promise, photo, url] {
        const ImageOp::Output output = op->result();
        // The thumbnail came first: the stand-in has nothing left to stand in for.
        if (output.image.isNull() || d->thumbCache.contains(url)) {
            fulfil(promise, {});
            return;
        }
        const int turns = photo->rotation() & 3;
        if (turns == output.turns)
            fulfil(promise, turns == 0 ? output.image : output.turned);
        else
            fulfil(promise, rotateCGImage(output.image, turns));
    });
    return promise->future();
}

// ---- Previews -------------------------------------------------------------------------------

QFuture<QImage> ImagePipeline::preview(const std::shared_ptr<Photo> &photo, QueuePriority priority)
{
    if (!photo)
        return readyFuture({});
    if (photo->offline())
        return thumbnail(photo);
    const QString url = photo->previewURL();
    const int target = previewTarget();

    const std::shared_ptr<ImageBox> cached = d->previewCache.object(url);
    if (cached && isSufficient(cached->target(), target))
        return readyFuture(ImageBox::rotatedImage(cached, *photo));

    // A step of a held key, asked before the prefetch hears of it: the photo reached is left
    // before a preview started now could be made. It takes no urgent place and waits behind the
    // photos ahead (the prefetch that follows puts it last), starting now only on a thread they
    // leave free; settlePrefetch raises it once the steps stop.
    if (d->isHeldStep(url, isOutpaced()))
        priority = std::min(priority, QueuePriority::low);

    std::shared_ptr<ImageJob> job = d->previewTasks.value(url);
    if (!job || job->op->isCancelled() || !isSufficient(job->target, target))
        job = d->startPreview(photo, priority, target);
    else if (job->op->queuePriority() < priority && !job->op->isExecuting())
        job->op->setQueuePriority(priority);
    const Promise promise = startedPromise();
    job->waiters.append(Waiter { promise, photo });
    return promise->future();
}

bool ImagePipeline::hasPreview(const Photo &photo) const
{
    const std::shared_ptr<ImageBox> box = d->previewCache.peek(photo.previewURL());
    return box && isSufficient(box->target(), previewTarget());
}

bool ImagePipeline::isMakingPreview(const Photo &photo) const
{
    const std::shared_ptr<ImageJob> job = d->previewTasks.value(photo.previewURL());
    return job && !job->op->isCancelled() && isSufficient(job->target, previewTarget());
}

void ImagePipeline::prefetch(const QList<std::shared_ptr<Photo>> &photos, int index,
    int stepDirection, int ahead, int behind, Pace pace)
{
    if (index < 0 || index >= photos.size())
        return;
    // The grid's and compare's previews are made for a later switch to the large view; while
    // thumbnails are on their way they would only take processors from the cells on screen.
    if (pace == Pace::fixed && !d->settling && !d->thumbTasks.isEmpty()) {
        d->heldPrefetch
            = ImagePipelinePrivate::HeldPrefetch { photos, index, stepDirection, ahead, behind };
        return;
    }
    d->heldPrefetch.reset();
    // A step: the photo of the previous call is next to this one.
    const double now = (*d->clock)();
    const QString url = photos.at(index) ? photos.at(index)->previewURL() : QString();
    if (d->lastPrefetch && d->lastPrefetch->index != index && !url.isEmpty()) {
        const int back = stepDirection < 0 ? 1 : -1;
        const qsizetype before = qsizetype(index) + back;
        const bool stepped = before >= 0 && before < photos.size() && photos.at(before)
            && photos.at(before)->previewURL() == d->lastPrefetch->url;
        if (stepped) {
            const double interval = d->lastStepAt ? now - *d->lastStepAt : -1;
            if (interval < 0 || interval > kPaceForgetMs)
                d->stepIntervals.clear();
            else
                d->stepIntervals.append(interval);
            while (d->stepIntervals.size() > kPaceSteps)
                d->stepIntervals.removeFirst();
            d->lastStepAt = now;
        } else {
            d->stepIntervals.clear();
            d->lastStepAt.reset();
        }
    }
    d->lastPrefetch = ImagePipelinePrivate::LastPrefetch { photos, index, stepDirection, ahead,
        behind, url, pace };

    // Steps faster than a preview is made: deeper ahead, nothing behind, and the window is set
    // again once they stop.
    const std::optional<double> interval = stepIntervalMs();
    int reach = 0;
    if (pace == Pace::followSteps && ahead > 0 && interval && d->previewMs > *interval) {
        ahead = prefetchDepth(ahead, *interval, d->previewMs);
        reach = prefetchReach(*interval, d->previewMs, ahead);
        behind = 0;
        d->settleTimer->start(int(std::ceil(2 * *interval)) + 1);
    }

    const QList<PrefetchSlot> window
        = prefetchWindow(int(photos.size()), index, stepDirection, ahead, behind);
    if (window.isEmpty())
        return;
    QSet<QString> wanted;
    for (const PrefetchSlot &slot : window) {
        if (const std::shared_ptr<Photo> &photo = photos.at(slot.position))
            wanted.insert(photo->previewURL());
    }
    // Work that left the window and that no request waits for any more stops; the entries go
    // when their jobs finish. A request still waiting keeps its job: it gets its image.
    for (auto it = d->previewTasks.cbegin(); it != d->previewTasks.cend(); ++it) {
        if (!wanted.contains(it.key()) && !isAsked(it.value()->waiters))
            it.value()->op->cancel();
    }
    const int target = previewTarget();
    for (const PrefetchSlot &slot : window) {
        const std::shared_ptr<Photo> &photo = photos.at(slot.position);
        if (!photo)
            continue;
        const QString url = photo->previewURL();
        const std::shared_ptr<ImageBox> box = d->previewCache.object(url);
        if (box && isSufficient(box->target(), target))
            continue;
        // Photos nearer than the reach are left before a preview started now would be made:
        // what waits for them is dropped, and the photo reached waits behind the photos ahead
        // until the steps stop. What already runs goes on.
        const int distance = std::abs(slot.position - index);
        const bool late = distance < reach;
        const std::shared_ptr<ImageJob> job = d->previewTasks.value(url);
        if (job && !job->op->isCancelled()) {
            if (job->op->isExecuting())
                continue;
            if (late && distance > 0 && !isAsked(job->waiters))
                job->op->cancel();
            else
                job->op->setQueuePriority(
                    late && distance == 0 ? QueuePriority::veryLow : slot.priority);
            continue;
        }
        if (!late)
            d->startPreview(photo, slot.priority, target);
    }
}

void ImagePipeline::settlePrefetch()
{
    d->settleTimer->stop();
    if (!d->lastPrefetch)
        return;
    if (const std::optional<double> interval = stepIntervalMs()) {
        // The steps may still come: look again when the next one is two steps late, so that
        // the photo reached is raised once they have stopped, whenever this is called.
        if (d->lastStepAt && d->lastPrefetch->pace == Pace::followSteps) {
            const double left = *d->lastStepAt + 2 * *interval - (*d->clock)();
            d->settleTimer->start(int(std::ceil(std::clamp(left, 0.0, 2 * *interval))) + 1);
        }
        return;
    }
    const ImagePipelinePrivate::LastPrefetch last = *d->lastPrefetch;
    // The photo reached first again, with the photos around it at their given depth.
    d->settling = true;
    prefetch(last.photos, last.index, last.stepDirection, last.ahead, last.behind, Pace::fixed);
    d->settling = false;
    // Still the large view's window: the next steps of a held key follow their pace again.
    if (d->lastPrefetch)
        d->lastPrefetch->pace = last.pace;
}

std::optional<double> ImagePipeline::stepIntervalMs() const
{
    if (d->stepIntervals.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const double interval : std::as_const(d->stepIntervals))
        sum += interval;
    const double mean = sum / double(d->stepIntervals.size());
    if (!d->lastStepAt || (*d->clock)() - *d->lastStepAt >= 2 * mean)
        return std::nullopt;
    return mean;
}

double ImagePipeline::previewMs() const
{
    return d->previewMs;
}

bool ImagePipeline::isOutpaced() const
{
    const std::optional<double> interval = stepIntervalMs();
    return interval && d->previewMs > *interval;
}

void ImagePipeline::setClock(Clock clock)
{
    d->clock = std::make_shared<const Clock>(clock ? std::move(clock) : Clock(&steadyMs));
    d->lastStepAt.reset();
    d->stepIntervals.clear();
}

int ImagePipeline::prefetchReach(double stepMs, double previewMs, int depth)
{
    if (!(stepMs > 0) || !std::isfinite(previewMs) || previewMs <= stepMs || depth < 1)
        return 0;
    const double steps = std::ceil(previewMs / stepMs);
    return steps >= depth - 1 ? std::max(0, depth - 1) : int(steps);
}

int ImagePipeline::prefetchDepth(int ahead, double stepMs, double previewMs)
{
    if (!(stepMs > 0) || !std::isfinite(previewMs) || previewMs <= stepMs)
        return ahead;
    const double steps = std::ceil(previewMs / stepMs) + 1;
    const int depth = steps >= maxPrefetchAhead ? maxPrefetchAhead : int(steps);
    return std::max(ahead, depth);
}

QList<ImagePipeline::PrefetchSlot> ImagePipeline::prefetchWindow(
    int count, int index, int stepDirection, int ahead, int behind)
{
    QList<PrefetchSlot> window;
    if (index < 0 || index >= count)
        return window;
    const int dir = stepDirection < 0 ? -1 : 1;
    const auto inside = [count](qint64 position) { return position >= 0 && position < count; };
    window.append({ index, QueuePriority::veryHigh });
    if (ahead > 0 && inside(qint64(index) + dir)) {
        window.append({ index + dir, QueuePriority::high });
        for (int k = 2; k <= ahead; ++k) {
            const qint64 position = qint64(index) + qint64(dir) * k;
            if (!inside(position))
                break;
            window.append({ int(position), QueuePriority::normal });
        }
    }
    for (int k = 1; k <= behind; ++k) {
        const qint64 position = qint64(index) - qint64(dir) * k;
        if (!inside(position))
            break;
        window.append({ int(position), QueuePriority::low });
    }
    return window;
}

// ---- Full resolution ------------------------------------------------------------------------

QFuture<QImage> ImagePipeline::full(const std::shared_ptr<Photo> &photo)
{
    if (!photo)
        return readyFuture({});
    const QString url = photo->previewURL();
    if (d->fullKey == url && !d->fullImg.isNull())
        return readyFuture(d->fullImg);
    const Promise promise = startedPromise();
    if (d->fullKey == url && d->fullTask) {
        d->fullTask->waiters.append(promise);
        return promise->future();
    }

    // A new decode; the one running for another photo goes on and answers only its own
    // requests.
    d->fullKey = url;
    d->fullImg = QImage();
    auto job = std::make_shared<FullJob>();
    job->url = url;
    job->waiters.append(promise);
    d->fullTask = job;
    auto *watcher = new QFutureWatcher<ImageOp::Output>(d->context.get());
    d->interactiveStarted();
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, d->context.get(), [this, job, watcher] {
            watcher->deleteLater();
            d->interactiveEnded();
            const ImageOp::Output output = watcher->result();
            if (d->fullKey == job->url) {
                d->fullImg = output.image;
                if (d->fullTask == job)
                    d->fullTask.reset();
                if (!output.turned.isNull())
                    d->fullRot = FullTurn { output.image, output.turns, output.turned };
            }
            const QList<Promise> waiters = std::exchange(job->waiters, {});
            for (const Promise &waiter : waiters)
                fulfil(waiter, output.image);
        });
    // The photo's turn is made on the worker too, so that rotatedFull finds it ready.
    watcher->setFuture(QtConcurrent::run(
        [decoders = d->decoders, url, raw = photo->previewIsRaw(), turns = photo->rotation()] {
            return turnedOutput(decoders->full(url, raw), turns);
        }));
    return promise->future();
}

QImage ImagePipeline::loadedFull(const Photo &photo)
{
    if (d->fullKey != photo.previewURL() || d->fullImg.isNull())
        return {};
    return rotatedFull(d->fullImg, photo);
}

QImage ImagePipeline::rotatedFull(const QImage &image, const Photo &photo)
{
    const int turns = photo.rotation() & 3;
    if (turns == 0 || image.isNull())
        return image;
    if (d->fullRot && d->fullRot->turns == turns
        && d->fullRot->source.cacheKey() == image.cacheKey())
        return d->fullRot->image;
    QImage turned = rotateCGImage(image, turns);
    d->fullRot = FullTurn { image, turns, turned };
    return turned;
}

// ---- Target, viewport, disk kind --------------------------------------------------------------

int ImagePipeline::previewTarget() const
{
    const std::optional<QString> resolution
        = d->preferences->string(QStringLiteral("previewResolution"));
    const bool fixed = resolution
        && (*resolution == QLatin1String("2560") || *resolution == QLatin1String("3840")
            || *resolution == QLatin1String("5120"));
    const int screen
        = fixed || d->viewportLong >= 1 ? 0 : int(Prefs::previewResolution(*d->preferences));
    return previewTargetFor(resolution, d->viewportLong, screen);
}

int ImagePipeline::previewTargetFor(
    const std::optional<QString> &resolution, int viewportLong, int screenResolution)
{
    if (resolution) {
        if (*resolution == QLatin1String("2560"))
            return 2560;
        if (*resolution == QLatin1String("3840"))
            return 3840;
        if (*resolution == QLatin1String("5120"))
            return 5120;
    }
    // "screen": the preview area rounded up to a multiple of 256, within 1024 to 4096.
    const qint64 base = viewportLong >= 1 ? viewportLong : screenResolution;
    const qint64 sum = base + 255;
    if (sum < 1024)
        return 1024;
    return int(std::min<qint64>(4096, sum / 256 * 256));
}

int ImagePipeline::prefetchAheadSetting(const Preferences &preferences)
{
    return int(std::clamp<qint64>(Prefs::prefetchAhead(preferences),
        std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool ImagePipeline::isSufficient(int made, int wanted)
{
    return made == 0 || qint64(made) * 100 >= qint64(wanted) * 85;
}

void ImagePipeline::updateViewport(double width, double height)
{
    const double longer = std::max(width, height);
    if (!std::isfinite(longer) || longer < 0.5 || longer >= double(std::numeric_limits<int>::max()))
        return;
    const int side = int(std::lround(longer));
    if (side > 0 && std::abs(qint64(side) - d->viewportLong) >= 9)
        d->viewportLong = side;
}

int ImagePipeline::viewportLong() const
{
    return d->viewportLong;
}

void ImagePipeline::configureFolder(const QString &folder)
{
    d->configuredFolder = folder;
    using Found = std::pair<DiskKind, std::optional<bool>>;
    auto *watcher = new QFutureWatcher<Found>(d->context.get());
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, d->context.get(), [this, watcher, folder] {
            watcher->deleteLater();
            // A detection that ends after another folder was configured changes nothing.
            if (d->configuredFolder != folder)
                return;
            const auto [flag, seekBound] = watcher->result();
            const bool bound = seekBound.value_or(flag == DiskKind::rotational);
            setDiskKind(DiskKinds::measuredKind(flag, seekBound), bound);
        });
    // The device's flag is a hint: a local disk's seeks are measured (once per device).
    watcher->setFuture(QtConcurrent::run(
        [detect = d->decoders->diskKind, measure = d->decoders->seekBound, folder] {
            const DiskKind kind = detect(folder);
            const std::optional<bool> seekBound
                = kind == DiskKind::network ? std::nullopt : measure(folder);
            return Found { kind, seekBound };
        }));
}

const std::optional<QString> &ImagePipeline::configuredFolder() const
{
    return d->configuredFolder;
}

void ImagePipeline::setDiskKind(DiskKind kind)
{
    setDiskKind(kind, kind == DiskKind::rotational);
}

void ImagePipeline::setDiskKind(DiskKind kind, bool seekBound)
{
    d->diskKind = kind;
    d->seekBound = seekBound;
    const QueueWidths widths = queueWidths(kind, d->cores);
    d->thumbWidth = widths.thumbnails;
    d->thumbQueue.setMaxConcurrentOperationCount(widths.thumbnails);
    d->previewQueue.setMaxConcurrentOperationCount(widths.previews);
    d->readQueue.setMaxConcurrentOperationCount(readWidth(kind, seekBound, d->cores));
    d->lendSparePlaces();
}

DiskKind ImagePipeline::diskKind() const
{
    return d->diskKind;
}

bool ImagePipeline::seekBound() const
{
    return d->seekBound;
}

int ImagePipeline::cores() const
{
    return d->cores;
}

ImagePipeline::QueueWidths ImagePipeline::queueWidths(DiskKind kind, int cores)
{
    Q_UNUSED(kind);
    return { std::max(2, cores - 2), cores < 6 ? 3 : std::min(cores / 2, 6) };
}

int ImagePipeline::readWidth(DiskKind kind, bool seekBound, int cores)
{
    if (seekBound)
        return 2;
    if (kind == DiskKind::network)
        return 4;
    const QueueWidths widths = queueWidths(kind, cores);
    return widths.thumbnails + widths.previews;
}

// ---- Purge and inspection -------------------------------------------------------------------

void ImagePipeline::purge()
{
    d->fullKey.reset();
    d->fullImg = QImage();
    d->fullTask.reset();
    d->fullRot.reset();
    ++d->generation;
    d->thumbQueue.cancelAllOperations();
    d->standInQueue.cancelAllOperations();
    d->previewQueue.cancelAllOperations();
    d->readQueue.cancelAllOperations();
    d->thumbCache.clear();
    d->previewCache.clear();
    d->previewTasks.clear();
    d->thumbTasks.clear();
    d->lastPrefetch.reset();
    d->heldPrefetch.reset();
    d->lastStepAt.reset();
    d->stepIntervals.clear();
    d->settleTimer->stop();
}

OperationQueue &ImagePipeline::thumbQueue() const
{
    return d->thumbQueue;
}

OperationQueue &ImagePipeline::previewQueue() const
{
    return d->previewQueue;
}

OperationQueue &ImagePipeline::standInQueue() const
{
    return d->standInQueue;
}

OperationQueue &ImagePipeline::readQueue() const
{
    return d->readQueue;
}

int ImagePipeline::decodesRunning() const
{
    return d->decodeCount->running.load();
}

int ImagePipeline::peakDecodes() const
{
    return d->decodeCount->peak.load();
}

MemoryImageCache &ImagePipeline::thumbCache() const
{
    return d->thumbCache;
}

MemoryImageCache &ImagePipeline::previewCache() const
{
    return d->previewCache;
}

std::optional<ImagePipeline::PreviewTask> ImagePipeline::previewTask(const QString &url) const
{
    const std::shared_ptr<ImageJob> job = d->previewTasks.value(url);
    if (!job)
        return std::nullopt;
    return PreviewTask { job->op, job->target };
}

QStringList ImagePipeline::previewTaskKeys() const
{
    return d->previewTasks.keys();
}

const std::optional<QString> &ImagePipeline::fullKey() const
{
    return d->fullKey;
}

QImage ImagePipeline::fullImage() const
{
    return d->fullImg;
}
