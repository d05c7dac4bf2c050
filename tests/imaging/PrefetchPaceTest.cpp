// The prefetch under a held arrow key: the window's depth from the pace of the steps and the time
// previews take (on a clock the tests move by hand), no queued work for photos already passed, the
// current photo's preview ahead of every prefetch, the window set again once the key is let go,
// and the DCT scale a preview is decoded at.

#include "imaging/ImagePipeline.h"

#include "imaging/MemoryImageCache.h"
#include "imaging/OperationQueue.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// A loader on fake decoders whose clock moves only when the test moves it.
struct PacedLoader
{
    explicit PacedLoader(int previewWidth)
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , fake(FakeDecoder::make())
        , now(std::make_shared<std::atomic<double>>(10000))
        , pipeline(std::make_unique<ImagePipeline>(preferences, FakeDecoder::decoders(fake), 8))
    {
        pipeline->setClock([now = now] { return now->load(); });
        pipeline->updateViewport(1000, 700);
        pipeline->previewQueue().setMaxConcurrentOperationCount(previewWidth);
        for (int i = 0; i < 40; ++i) {
            photos.append(
                fakePhoto(QStringLiteral("/fotos/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))));
        }
    }

    ~PacedLoader()
    {
        fake->openGate();
        pipeline.reset();
    }

    void advance(double ms) { now->store(now->load() + ms); }

    // One preview made while the clock moves on by `ms`, so that the loader has seen previews
    // take that long.
    bool teachPreviewTime(double ms)
    {
        const std::shared_ptr<Photo> photo = fakePhoto(QStringLiteral("/fotos/teach.jpg"));
        fake->closeGate();
        const QFuture<QImage> future = pipeline->preview(photo, QueuePriority::normal);
        if (!fake->waitRunning(1))
            return false;
        advance(ms);
        fake->openGate();
        const bool made = !awaitImage(future).isNull();
        pipeline->previewCache().clear();
        return made && waitFor([this] { return pipeline->previewTaskKeys().isEmpty(); });
    }

    // Closes the gate and fills every place of the preview queue (its width and the urgent
    // place) with decodes of photos outside the list, so that no photo of the list runs and
    // what the loader queues for them is all there is to see.
    bool holdPlaces()
    {
        fake->closeGate();
        const int places = pipeline->previewQueue().maxConcurrentOperationCount()
            + pipeline->previewQueue().urgentPlaces();
        for (int i = 0; i < places; ++i) {
            blockers.append(pipeline->preview(
                fakePhoto(QStringLiteral("/fotos/held-%1.jpg").arg(i)), QueuePriority::veryHigh));
        }
        return fake->waitRunning(places);
    }

    // One step to the photo at `index` every `intervalMs`, as the large view asks: the request
    // of the photo left is withdrawn, the photo reached asked, then the prefetch follows.
    void stepTo(int index, double intervalMs)
    {
        advance(intervalMs);
        current.cancel();
        current = pipeline->preview(photos.at(index), QueuePriority::veryHigh);
        pipeline->prefetch(photos, index, 1, 3, 1);
    }

    // Positions of the photos with a preview job that is not cancelled.
    QList<int> wantedPositions() const
    {
        QList<int> positions;
        for (int i = 0; i < photos.size(); ++i) {
            const std::optional<ImagePipeline::PreviewTask> task
                = pipeline->previewTask(photos.at(i)->previewURL());
            if (task && !task->op->isCancelled())
                positions.append(i);
        }
        return positions;
    }

    TempDir dir;
    Preferences preferences;
    std::shared_ptr<FakeDecoder> fake;
    std::shared_ptr<std::atomic<double>> now;
    std::unique_ptr<ImagePipeline> pipeline;
    QList<std::shared_ptr<Photo>> photos;
    QList<QFuture<QImage>> blockers;
    // The large view's request of the photo reached by the last step.
    QFuture<QImage> current;
};

QList<int> positionRange(int first, int last)
{
    QList<int> positions;
    for (int i = first; i <= last; ++i)
        positions.append(i);
    return positions;
}

} // namespace

TEST(PrefetchPace, TheDepthFollowsTheStepsAPreviewTakes)
{
    struct Case
    {
        const char *name;
        int ahead;
        double stepMs;
        double previewMs;
        int depth;
    };
    const QList<Case> cases {
        { "a preview within a step", 3, 125, 100, 3 },
        { "a preview as long as a step", 3, 100, 100, 3 },
        { "25 steps a second, previews of 100 ms", 3, 40, 100, 4 },
        { "50 steps a second", 3, 20, 100, 6 },
        { "previews of 300 ms", 3, 40, 300, 9 },
        { "at most the bound", 3, 10, 1000, ImagePipeline::maxPrefetchAhead },
        { "never less than asked", 8, 40, 100, 8 },
        { "no pace", 3, 0, 100, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImagePipeline::prefetchDepth(c.ahead, c.stepMs, c.previewMs), c.depth);
    }
}

// The same steps at three rates: the faster they come, the further the window reaches, and
// nothing is kept behind while they come faster than a preview.
TEST(PrefetchPace, TheWindowReachesFurtherAsTheStepsComeFaster)
{
    struct Case
    {
        double intervalMs;
        QList<int> window;
    };
    // Faster than a preview, the photos the steps reach before a preview started now could be
    // made get none (their waiting jobs are cancelled: nothing runs while the gate is closed), and
    // the photo reached waits behind the photos ahead.
    const QList<Case> cases {
        { 125, positionRange(9, 13) },
        { 40, QList<int> { 10, 13, 14 } },
        { 20, QList<int> { 10, 15, 16 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.intervalMs);
        PacedLoader loader(2);
        ASSERT_TRUE(loader.teachPreviewTime(100));
        EXPECT_DOUBLE_EQ(loader.pipeline->previewMs(), 100);
        ASSERT_TRUE(loader.holdPlaces());
        for (int i = 0; i <= 10; ++i)
            loader.stepTo(i, c.intervalMs);
        ASSERT_TRUE(loader.pipeline->stepIntervalMs());
        EXPECT_DOUBLE_EQ(*loader.pipeline->stepIntervalMs(), c.intervalMs);
        EXPECT_EQ(loader.wantedPositions(), c.window);
        const std::optional<ImagePipeline::PreviewTask> reached
            = loader.pipeline->previewTask(loader.photos.at(10)->previewURL());
        ASSERT_TRUE(reached);
        EXPECT_EQ(reached->op->queuePriority(),
            c.intervalMs < 100 ? QueuePriority::veryLow : QueuePriority::veryHigh);
        EXPECT_FALSE(reached->op->isExecuting());
    }
}

TEST(PrefetchPace, TheReachIsTheStepsAPreviewTakes)
{
    struct Case
    {
        double stepMs;
        double previewMs;
        int depth;
        int reach;
    };
    const QList<Case> cases {
        { 125, 100, 3, 0 },
        { 40, 100, 4, 3 },
        { 20, 100, 6, 5 },
        { 40, 427, 12, 11 },
        { 10, 1000, 12, 11 },
        { 0, 100, 3, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stepMs);
        SCOPED_TRACE(c.previewMs);
        EXPECT_EQ(ImagePipeline::prefetchReach(c.stepMs, c.previewMs, c.depth), c.reach);
    }
}

TEST(PrefetchPace, SteppingQuicklyLeavesNoQueuedDecodeForPassedPhotos)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    for (int index = 0; index < 20; ++index) {
        loader.stepTo(index, 40);
        // The pace is known from the second step on.
        if (index < 2)
            continue;
        SCOPED_TRACE(index);
        for (int passed = 0; passed < index; ++passed) {
            const std::optional<ImagePipeline::PreviewTask> task
                = loader.pipeline->previewTask(loader.photos.at(passed)->previewURL());
            // A passed photo's job is gone, cancelled, or already running (it cannot be stopped).
            if (task && !task->op->isCancelled()) {
                EXPECT_TRUE(task->op->isExecuting()) << "passed photo " << passed << " waits";
            }
        }
    }
    // What waits in the queue is all ahead of the photo reached.
    for (const QString &key : loader.pipeline->previewTaskKeys()) {
        const std::optional<ImagePipeline::PreviewTask> task = loader.pipeline->previewTask(key);
        if (!task || task->op->isCancelled() || task->op->isExecuting())
            continue;
        const auto position = std::find_if(loader.photos.cbegin(), loader.photos.cend(),
            [&key](const std::shared_ptr<Photo> &photo) { return photo->previewURL() == key; });
        ASSERT_NE(position, loader.photos.cend());
        EXPECT_GE(position - loader.photos.cbegin(), 19) << key.toStdString();
    }
    loader.fake->openGate();
    ASSERT_TRUE(waitFor([&] { return loader.pipeline->previewTaskKeys().isEmpty(); }));
    // No passed photo was decoded: the places were held by other photos while the gate was
    // closed, and nothing queued for a passed photo ran once it opened.
    const QStringList started = loader.fake->started();
    QStringList passedDecoded;
    for (int passed = 0; passed < 19; ++passed) {
        if (started.contains(loader.photos.at(passed)->previewURL()))
            passedDecoded.append(QString::number(passed));
    }
    EXPECT_TRUE(passedDecoded.isEmpty()) << passedDecoded.join(u' ').toStdString();
}

// The prefetches take the queue's width; the current photo's preview still starts at once, and
// among the waiting jobs it comes first.
TEST(PrefetchPace, TheCurrentPhotoNeverWaitsBehindPrefetches)
{
    PacedLoader loader(2);
    OperationQueue &queue = loader.pipeline->previewQueue();
    loader.fake->closeGate();
    loader.pipeline->prefetch(loader.photos, 0, 1, 3, 0);
    ASSERT_TRUE(loader.fake->waitRunning(2));
    EXPECT_EQ(queue.executingCount(), 2);

    // A jump far ahead: the photo reached starts beside the two running prefetches.
    const QFuture<QImage> current
        = loader.pipeline->preview(loader.photos.at(20), QueuePriority::veryHigh);
    ASSERT_TRUE(loader.fake->waitRunning(3)) << loader.fake->running();
    EXPECT_TRUE(
        loader.pipeline->previewTask(loader.photos.at(20)->previewURL())->op->isExecuting());
    // The other prefetches wait for the width: no more than it runs besides the urgent place.
    EXPECT_EQ(queue.executingCount(), 3);

    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(current).isNull());
    ASSERT_TRUE(waitFor([&] { return loader.pipeline->previewTaskKeys().isEmpty(); }));
    const QStringList started = loader.fake->started();
    ASSERT_EQ(started.size(), 5);
    EXPECT_EQ(started.at(2), loader.photos.at(20)->previewURL());
    EXPECT_LE(loader.fake->maxRunning(), 3);

    // Among waiting jobs too, the current photo's comes first: a prefetch window waits behind
    // the two running jobs, then the photo reached is asked.
    loader.pipeline->previewCache().clear();
    loader.fake->closeGate();
    const QStringList before = loader.fake->started();
    loader.pipeline->prefetch(loader.photos, 30, 1, 3, 1, ImagePipeline::Pace::fixed);
    ASSERT_TRUE(loader.fake->waitRunning(2));
    const QFuture<QImage> held
        = loader.pipeline->preview(loader.photos.at(35), QueuePriority::veryHigh);
    ASSERT_TRUE(loader.fake->waitRunning(3));
    const QFuture<QImage> next
        = loader.pipeline->preview(loader.photos.at(36), QueuePriority::veryHigh);
    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(held).isNull());
    EXPECT_FALSE(awaitImage(next).isNull());
    ASSERT_TRUE(waitFor([&] { return loader.pipeline->previewTaskKeys().isEmpty(); }));
    const QStringList after = loader.fake->started().mid(before.size());
    ASSERT_GE(after.size(), 4);
    // Two of the window ran first, then the urgent one; the next current photo came before the
    // rest of the window.
    EXPECT_EQ(after.at(2), loader.photos.at(35)->previewURL());
    EXPECT_EQ(after.at(3), loader.photos.at(36)->previewURL());
}

TEST(PrefetchPace, LettingGoSetsTheWindowAgainAroundThePhotoReached)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    for (int i = 0; i <= 10; ++i)
        loader.stepTo(i, 20);
    EXPECT_EQ(loader.wantedPositions(), (QList<int> { 10, 15, 16 }));

    // Settling while the steps still come changes nothing.
    loader.advance(20);
    loader.pipeline->settlePrefetch();
    EXPECT_EQ(loader.wantedPositions(), (QList<int> { 10, 15, 16 }));

    // Two steps' time without a step: the key is let go.
    loader.advance(40);
    EXPECT_FALSE(loader.pipeline->stepIntervalMs());
    loader.pipeline->settlePrefetch();
    EXPECT_EQ(loader.wantedPositions(), positionRange(9, 13));
    const std::optional<ImagePipeline::PreviewTask> reached
        = loader.pipeline->previewTask(loader.photos.at(10)->previewURL());
    ASSERT_TRUE(reached);
    if (!reached->op->isExecuting()) {
        EXPECT_EQ(reached->op->queuePriority(), QueuePriority::veryHigh);
    }
    EXPECT_EQ(loader.pipeline->previewTask(loader.photos.at(9)->previewURL())->op->queuePriority(),
        QueuePriority::low);

    // A step after a long pause starts the pace again: the window keeps its given depth.
    loader.advance(5000);
    loader.stepTo(11, 0);
    EXPECT_FALSE(loader.pipeline->stepIntervalMs());
    EXPECT_EQ(loader.wantedPositions(), positionRange(10, 14));
}

// Slow steps, or a window that keeps its depth (the grid), never reach further.
TEST(PrefetchPace, AFixedWindowKeepsItsDepth)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    for (int i = 0; i <= 10; ++i) {
        loader.advance(20);
        loader.pipeline->prefetch(loader.photos, i, 1, 1, 0, ImagePipeline::Pace::fixed);
    }
    EXPECT_EQ(loader.wantedPositions(), positionRange(10, 11));
}

// A held key through photos whose previews all wait (the queue's places are held), then let go:
// the requests that are kept, as another view keeps what it asked, all get their image, none a
// null one, and the photo reached gets its own.
TEST(PrefetchPace, EveryRequestKeptThroughAHeldKeyGetsItsImage)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    QList<QFuture<QImage>> asked;
    for (int i = 0; i <= 20; ++i) {
        loader.advance(40);
        asked.append(loader.pipeline->preview(loader.photos.at(i), QueuePriority::veryHigh));
        loader.pipeline->prefetch(loader.photos, i, 1, 3, 1);
    }
    loader.advance(100);
    loader.pipeline->settlePrefetch();
    loader.fake->openGate();
    for (int i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        const QImage image = awaitImage(asked.at(i));
        EXPECT_TRUE(asked.at(i).isFinished());
        EXPECT_FALSE(asked.at(i).isCanceled());
        EXPECT_FALSE(image.isNull());
    }
    EXPECT_TRUE(waitFor([&] { return loader.pipeline->previewTaskKeys().isEmpty(); }));
}

// As the large view asks: each step withdraws the request of the photo left. What waited for the
// photos passed is dropped undecoded, every request still finishes, the photo reached at the
// release is made and delivered, and no entry is left behind.
TEST(PrefetchPace, WithdrawnRequestsFinishAndThePhotoReachedIsMade)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    QList<QFuture<QImage>> asked;
    QFuture<QImage> current;
    for (int i = 0; i <= 20; ++i) {
        loader.advance(40);
        current.cancel();
        current = loader.pipeline->preview(loader.photos.at(i), QueuePriority::veryHigh);
        asked.append(current);
        loader.pipeline->prefetch(loader.photos, i, 1, 3, 1);
    }
    // Let go: two steps' time without a step.
    loader.advance(100);
    loader.pipeline->settlePrefetch();
    const std::optional<ImagePipeline::PreviewTask> reached
        = loader.pipeline->previewTask(loader.photos.at(20)->previewURL());
    ASSERT_TRUE(reached);
    EXPECT_FALSE(reached->op->isCancelled());
    EXPECT_EQ(reached->op->queuePriority(), QueuePriority::veryHigh);
    loader.fake->openGate();

    const QImage last = awaitImage(current);
    EXPECT_FALSE(current.isCanceled());
    EXPECT_FALSE(last.isNull());
    for (int i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(waitFor([&] { return asked.at(i).isFinished(); }));
    }
    EXPECT_TRUE(waitFor([&] { return loader.pipeline->previewTaskKeys().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return loader.pipeline->previewQueue().operationCount() == 0; }));
    // The places were held while the key was, so nothing of a photo passed ran but the one
    // behind the photo reached in the window set again at the release.
    const QStringList started = loader.fake->started();
    for (int passed = 0; passed < 19; ++passed) {
        EXPECT_FALSE(started.contains(loader.photos.at(passed)->previewURL()))
            << "passed photo " << passed;
    }
    EXPECT_TRUE(started.contains(loader.photos.at(20)->previewURL()));
}

// A request of another view (a face close-up, the compare view) for a photo outside the window
// keeps its job when the window moves on.
TEST(PrefetchPace, ARequestOutsideTheWindowKeepsItsJob)
{
    struct Case
    {
        const char *name;
        ImagePipeline::Pace pace;
        int ahead;
        int behind;
    };
    const QList<Case> cases {
        { "the large view's window", ImagePipeline::Pace::followSteps, 3, 1 },
        { "the grid's window", ImagePipeline::Pace::fixed, 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PacedLoader loader(2);
        ASSERT_TRUE(loader.holdPlaces());
        const QFuture<QImage> other
            = loader.pipeline->preview(loader.photos.at(30), QueuePriority::veryHigh);
        for (int i = 0; i <= 5; ++i) {
            loader.advance(40);
            loader.pipeline->prefetch(loader.photos, i, 1, c.ahead, c.behind, c.pace);
        }
        const std::optional<ImagePipeline::PreviewTask> task
            = loader.pipeline->previewTask(loader.photos.at(30)->previewURL());
        ASSERT_TRUE(task);
        EXPECT_FALSE(task->op->isCancelled());
        loader.fake->openGate();
        EXPECT_FALSE(awaitImage(other).isNull());
        EXPECT_FALSE(other.isCanceled());
    }
}

// The large view asks for the photo reached before the prefetch hears of the step. While a held
// key steps faster than previews are made, that request waits behind the photos ahead instead of
// taking the urgent place, which a photo left 40 ms later would only waste.
TEST(PrefetchPace, AHeldStepAskedBeforeThePrefetchWaitsBehindThePhotosAhead)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    for (int i = 0; i <= 10; ++i)
        loader.stepTo(i, 40);
    loader.advance(40);
    const QFuture<QImage> next
        = loader.pipeline->preview(loader.photos.at(11), QueuePriority::veryHigh);
    const std::optional<ImagePipeline::PreviewTask> task
        = loader.pipeline->previewTask(loader.photos.at(11)->previewURL());
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->op->isExecuting());
    EXPECT_LT(task->op->queuePriority(), QueuePriority::normal);
    EXPECT_TRUE(loader.pipeline->isOutpaced());
    // The prefetch that follows puts it behind the photos ahead.
    loader.pipeline->prefetch(loader.photos, 11, 1, 3, 1);
    EXPECT_EQ(task->op->queuePriority(), QueuePriority::veryLow);

    // A photo asked that is not the next step (a jump) takes the urgent place as before.
    const QFuture<QImage> jump
        = loader.pipeline->preview(loader.photos.at(30), QueuePriority::veryHigh);
    EXPECT_EQ(loader.pipeline->previewTask(loader.photos.at(30)->previewURL())->op->queuePriority(),
        QueuePriority::veryHigh);
    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(next).isNull());
    EXPECT_FALSE(awaitImage(jump).isNull());
}

// The loader's own timer settles the window once the steps stop, even when a settling came while
// they could still come: it looks again, and the photo reached is raised.
TEST(PrefetchPace, AnEarlySettlingLooksAgainOnceTheStepsHaveStopped)
{
    PacedLoader loader(2);
    ASSERT_TRUE(loader.teachPreviewTime(100));
    ASSERT_TRUE(loader.holdPlaces());
    QFuture<QImage> current;
    for (int i = 0; i <= 10; ++i) {
        loader.advance(40);
        current.cancel();
        current = loader.pipeline->preview(loader.photos.at(i), QueuePriority::veryHigh);
        loader.pipeline->prefetch(loader.photos, i, 1, 3, 1);
    }
    const auto reachedPriority = [&] {
        const std::optional<ImagePipeline::PreviewTask> task
            = loader.pipeline->previewTask(loader.photos.at(10)->previewURL());
        return task ? task->op->queuePriority() : QueuePriority::normal;
    };
    EXPECT_EQ(reachedPriority(), QueuePriority::veryLow);
    loader.pipeline->settlePrefetch();
    EXPECT_EQ(reachedPriority(), QueuePriority::veryLow);
    // The key is let go: no step comes for more than two steps' time.
    loader.advance(100);
    EXPECT_TRUE(waitFor([&] { return reachedPriority() == QueuePriority::veryHigh; }));
    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(current).isNull());
}

// A 6000 x 4000 JPEG decoded for views of several sizes: the DCT scale (1/2, 1/4, 1/8) whose
// picture still covers the preview asked for, or a scaled full decode past the largest scale.
TEST(PrefetchPace, PreviewsAreDecodedAtTheDctScaleThatFitsTheView)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_0001.JPG"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(6000, 4000);
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
    struct Case
    {
        int viewport;
        int longSide;
    };
    const QList<Case> cases {
        { 2560, 3000 },
        { 1400, 1500 },
        { 800, 1500 },
        { 3500, 3584 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewport);
        Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
        ImagePipeline pipeline(preferences);
        pipeline.updateViewport(c.viewport, c.viewport * 2 / 3);
        const QImage preview
            = awaitImage(pipeline.preview(fakePhoto(path), QueuePriority::veryHigh));
        EXPECT_EQ(std::max(preview.width(), preview.height()), c.longSide);
        EXPECT_GE(std::max(preview.width(), preview.height()), c.viewport);
        pipeline.shutDown();
    }
}
