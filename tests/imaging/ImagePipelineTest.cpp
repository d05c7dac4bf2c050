/*
 * Tests the image loader's scheduling and caching with fake decoders, so that no picture file is
 * read and the calls can be counted. Requests return futures, while the jobs behind them wait in
 * queues for thumbnails, previews and reads. Closing the fake's gate holds decodes in progress,
 * which lets a test look at queued jobs, priorities and cancellation in a known state; opening it
 * lets the answers come. Tests that depend on start order first cut a queue to one job at a time.
 * Image cache keys show whether an answer is the very same image or a new one.
 */
#include "imaging/ImagePipeline.h"

#include "imaging/ImageBox.h"
#include "imaging/MemoryImageCache.h"
#include "imaging/OperationQueue.h"
#include "imaging/QuarterTurn.h"
#include "model/Photo.h"
#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A loader on fake decoders and its own settings file.
struct Loader
{
    // The default of 8 processors gives six thumbnail jobs and four preview jobs at a time. The
    // initialisers follow the order of the members, so the folder exists before the settings file
    // in it is named, and the fake before the pipeline that calls it.
    explicit Loader(int cores = 8)
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , fake(FakeDecoder::make())
        , pipeline(std::make_unique<ImagePipeline>(preferences, FakeDecoder::decoders(fake), cores))
    { }

    // A decode held at a closed gate cannot end, and a failed assertion can leave a test with the
    // gate closed. So the gate opens first, and the pipeline then goes while the settings and the
    // fake it uses are still alive.
    ~Loader()
    {
        fake->openGate();
        pipeline.reset();
    }

    // No such folder is needed: the fake decoders answer for a path without a file behind it.
    QString path(const QString &name) const { return QStringLiteral("/fotos/") + name; }

    // The order of these members matters: each one is used by a later one, and destruction runs in
    // reverse.
    TempDir dir;
    Preferences preferences;
    std::shared_ptr<FakeDecoder> fake;
    std::unique_ptr<ImagePipeline> pipeline;
};

// The number in the file name equals the photo's position in the list, so positions in a prefetch
// window can be matched with paths.
QList<std::shared_ptr<Photo>> photoList(const Loader &loader, int count)
{
    QList<std::shared_ptr<Photo>> photos;
    for (int i = 0; i < count; ++i)
        photos.append(fakePhoto(loader.path(QStringLiteral("IMG_%1.JPG").arg(i))));
    return photos;
}

// Keeps the order of the pairs, because the window tests compare the order of the slots as well as
// their contents.
QList<ImagePipeline::PrefetchSlot> slotList(
    std::initializer_list<std::pair<int, QueuePriority>> pairs)
{
    QList<ImagePipeline::PrefetchSlot> window;
    for (const auto &[position, priority] : pairs)
        window.append({ position, priority });
    return window;
}

} // namespace

TEST(ImagePipeline, QueueWidthsFollowTheDiskKindAndTheProcessorCount)
{
    struct Case
    {
        int cores;
        ImagePipeline::QueueWidths solidState;
    };
    // Each pair is thumbnails, then previews. The rows fit processors minus two, at least 2, for
    // thumbnails, and half the processors, held between 3 and 6, for previews: 10 gives 8 and 5,
    // while 16 gives 14 and 6 rather than 8.
    const QList<Case> cases { { 1, { 2, 3 } }, { 2, { 2, 3 } }, { 4, { 2, 3 } }, { 5, { 3, 3 } },
        { 6, { 4, 3 } }, { 8, { 6, 4 } }, { 10, { 8, 5 } }, { 12, { 10, 6 } }, { 16, { 14, 6 } },
        { 64, { 62, 6 } } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cores);
        EXPECT_EQ(ImagePipeline::queueWidths(DiskKind::ssd, c.cores), c.solidState);
        EXPECT_EQ(ImagePipeline::queueWidths(DiskKind::unknown, c.cores), c.solidState);
        // Decodes are bounded by the processors on every disk; the disk bounds the reads.
        EXPECT_EQ(ImagePipeline::queueWidths(DiskKind::rotational, c.cores), c.solidState);
        EXPECT_EQ(ImagePipeline::queueWidths(DiskKind::network, c.cores), c.solidState);
        EXPECT_EQ(ImagePipeline::readWidth(DiskKind::rotational, true, c.cores), 2);
        EXPECT_EQ(ImagePipeline::readWidth(DiskKind::network, false, c.cores), 4);
        // On a solid-state disk reads are as wide as both decode queues together, so no decode job
        // waits for a read slot; with 10 processors that is 8 + 5 = 13.
        EXPECT_EQ(ImagePipeline::readWidth(DiskKind::ssd, false, c.cores),
            c.solidState.thumbnails + c.solidState.previews);
    }

    // A new loader starts with the widths of an unknown disk; setting a kind sizes the reads.
    Loader loader(10);
    EXPECT_EQ(loader.pipeline->diskKind(), DiskKind::unknown);
    EXPECT_EQ(loader.pipeline->thumbQueue().maxConcurrentOperationCount(), 8);
    EXPECT_EQ(loader.pipeline->previewQueue().maxConcurrentOperationCount(), 5);
    EXPECT_EQ(loader.pipeline->readQueue().maxConcurrentOperationCount(), 13);
    loader.pipeline->setDiskKind(DiskKind::rotational);
    EXPECT_EQ(loader.pipeline->diskKind(), DiskKind::rotational);
    // A spinning disk counts as bound by seeks, a network share does not, although both narrow the
    // reads.
    EXPECT_TRUE(loader.pipeline->seekBound());
    EXPECT_EQ(loader.pipeline->thumbQueue().maxConcurrentOperationCount(), 8);
    EXPECT_EQ(loader.pipeline->previewQueue().maxConcurrentOperationCount(), 5);
    // Changing the disk kind resizes the live read queue from 13 to 2 and leaves the two decode
    // queues as they were.
    EXPECT_EQ(loader.pipeline->readQueue().maxConcurrentOperationCount(), 2);
    loader.pipeline->setDiskKind(DiskKind::network);
    EXPECT_FALSE(loader.pipeline->seekBound());
    EXPECT_EQ(loader.pipeline->thumbQueue().maxConcurrentOperationCount(), 8);
    EXPECT_EQ(loader.pipeline->previewQueue().maxConcurrentOperationCount(), 5);
    EXPECT_EQ(loader.pipeline->readQueue().maxConcurrentOperationCount(), 4);
}

TEST(ImagePipeline, PreviewTargetFollowsTheSettingTheViewportAndTheScreen)
{
    struct Case
    {
        std::optional<QString> setting;
        int viewport;
        int screen;
        int target;
    };
    // Without a fixed size, the viewport, or the screen while the viewport is 0, is rounded up to
    // a multiple of 256 and held between 1024 and 4096. So 1025 becomes 5 * 256 = 1280, 769
    // becomes 1024, and 5000 would become 5120 but stops at 4096. The settings 2560, 3840 and 5120
    // are taken as they are and may pass that upper bound.
    const QList<Case> cases {
        { std::nullopt, 1000, 0, 1024 },
        { std::nullopt, 2000, 0, 2048 },
        { std::nullopt, 5000, 0, 4096 },
        { std::nullopt, 1, 0, 1024 },
        { std::nullopt, 769, 0, 1024 },
        { std::nullopt, 1025, 0, 1280 },
        { std::nullopt, 1280, 0, 1280 },
        { std::nullopt, 0, 2880, 3072 }, // a 1440-point screen at scale 2, before any viewport
        { std::nullopt, 0, 3840, 3840 },
        { QStringLiteral("screen"), 2000, 3840, 2048 },
        { QStringLiteral("5120"), 1000, 800, 5120 },
        { QStringLiteral("3840"), 1000, 800, 3840 },
        { QStringLiteral("2560"), 5000, 800, 2560 },
        { QStringLiteral("4000"), 2000, 800, 2048 }, // anything else is "screen"
        { QStringLiteral(""), 0, 1440, 1536 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.value_or(QStringLiteral("(absent)")).toStdString() + " "
            + std::to_string(c.viewport) + " " + std::to_string(c.screen));
        EXPECT_EQ(ImagePipeline::previewTargetFor(c.setting, c.viewport, c.screen), c.target);
    }

    // The offscreen test screen stands in until the first viewport.
    Loader loader;
    const int screen = int(Prefs::previewResolution(loader.preferences));
    EXPECT_GT(screen, 0);
    EXPECT_LE(screen, 3840);
    EXPECT_EQ(
        loader.pipeline->previewTarget(), ImagePipeline::previewTargetFor(std::nullopt, 0, screen));
    // The long side, 2000, is what counts; rounded up to a multiple of 256 it gives 2048.
    loader.pipeline->updateViewport(2000, 1200);
    EXPECT_EQ(loader.pipeline->previewTarget(), 2048);
    // The loader is not told of the change: the next call for the target must already follow the
    // setting, in both directions.
    loader.preferences.setValue(QStringLiteral("previewResolution"), QStringLiteral("5120"));
    EXPECT_EQ(loader.pipeline->previewTarget(), 5120);
    loader.preferences.setValue(QStringLiteral("previewResolution"), QStringLiteral("screen"));
    EXPECT_EQ(loader.pipeline->previewTarget(), 2048);
}

TEST(ImagePipeline, TheViewportChangesOnlyByNinePixelsOrMore)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    EXPECT_EQ(pipeline.viewportLong(), 0);
    // A view without a size leaves the value at 0, which still means that no viewport is known.
    pipeline.updateViewport(0, 0);
    EXPECT_EQ(pipeline.viewportLong(), 0);
    pipeline.updateViewport(1200.4, 1999.5); // halves round away from zero
    EXPECT_EQ(pipeline.viewportLong(), 2000);
    // Both this and 1992 are 8 away from 2000 and are ignored, in either direction. 2009 is 9 away
    // and is taken, and so is the step of 9 back to 2000.
    pipeline.updateViewport(2008, 100);
    EXPECT_EQ(pipeline.viewportLong(), 2000);
    pipeline.updateViewport(1992, 100);
    EXPECT_EQ(pipeline.viewportLong(), 2000);
    pipeline.updateViewport(2009, 100);
    EXPECT_EQ(pipeline.viewportLong(), 2009);
    pipeline.updateViewport(100, 2000);
    EXPECT_EQ(pipeline.viewportLong(), 2000);
    // An empty view or a size that is not a number must not wipe out the last good value, since
    // preview targets are derived from it.
    pipeline.updateViewport(0, 0);
    EXPECT_EQ(pipeline.viewportLong(), 2000);
    pipeline.updateViewport(std::numeric_limits<double>::quiet_NaN(), 10);
    EXPECT_EQ(pipeline.viewportLong(), 2000);
}

TEST(ImagePipeline, APreviewServesWhileItReachesEightyFivePercentOfTheTarget)
{
    struct Case
    {
        int made;
        int wanted;
        bool sufficient;
    };
    // The bound is inclusive: 85 percent of 2560 is 2176 and of 3840 is 3264, so one pixel less
    // fails. A made size of 0 serves whatever is wanted.
    const QList<Case> cases { { 2176, 2560, true }, { 2175, 2560, false }, { 0, 5120, true },
        { 2048, 2048, true }, { 4096, 2048, true }, { 2048, 3840, false }, { 3264, 3840, true },
        { 3263, 3840, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.made) + " for " + std::to_string(c.wanted));
        EXPECT_EQ(ImagePipeline::isSufficient(c.made, c.wanted), c.sufficient);
    }

    // A preview made at 2048 is decoded again once the setting asks for 3840.
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    pipeline.updateViewport(2000, 1333);
    const std::shared_ptr<Photo> photo = fakePhoto(loader.path(QStringLiteral("a.jpg")));
    EXPECT_FALSE(pipeline.hasPreview(*photo));
    // The fake makes its image as wide as the target it is given, so the width tells at which
    // target the preview was decoded.
    EXPECT_EQ(awaitImage(pipeline.preview(photo, QueuePriority::veryHigh)).width(), 2048);
    EXPECT_TRUE(pipeline.hasPreview(*photo));
    EXPECT_EQ(awaitImage(pipeline.preview(photo, QueuePriority::veryHigh)).width(), 2048);
    // The second request above was answered from the cache, so the decoder has run once.
    EXPECT_EQ(loader.fake->calls(photo->previewURL()), 1);

    loader.preferences.setValue(QStringLiteral("previewResolution"), QStringLiteral("3840"));
    // The cached preview is still there, but 2048 is below the 3264 needed for 3840, so it no
    // longer counts as a preview.
    EXPECT_FALSE(pipeline.hasPreview(*photo));
    EXPECT_EQ(awaitImage(pipeline.preview(photo, QueuePriority::veryHigh)).width(), 3840);
    EXPECT_EQ(loader.fake->targets(photo->previewURL()), (QList<int> { 2048, 3840 }));
    // The larger preview has replaced the smaller one under the same key, which is why the switch
    // back below needs no decode.
    EXPECT_EQ(pipeline.previewCache().peek(photo->previewURL())->target(), 3840);

    // Back at 2048 the larger preview serves without a decode.
    loader.preferences.setValue(QStringLiteral("previewResolution"), QStringLiteral("screen"));
    EXPECT_TRUE(pipeline.hasPreview(*photo));
    // The answer is the cached image in its own size, not scaled down to 2048, so callers must
    // accept more pixels than the target.
    EXPECT_EQ(awaitImage(pipeline.preview(photo, QueuePriority::normal)).width(), 3840);
    EXPECT_EQ(loader.fake->calls(photo->previewURL()), 2);
}

TEST(ImagePipeline, TwoRequestsForOnePreviewShareOneDecode)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    pipeline.updateViewport(1000, 600);
    const QString path = loader.path(QStringLiteral("shared.jpg"));
    const std::shared_ptr<Photo> upright = fakePhoto(path);
    // Another view of the same file, turned a quarter to the right.
    const std::shared_ptr<Photo> turned = fakePhoto(path, 1);

    // With the gate closed the first decode cannot finish before the second request arrives, so
    // that request has to join the job rather than find a cached image.
    loader.fake->closeGate();
    const QFuture<QImage> first = pipeline.preview(upright, QueuePriority::normal);
    const QFuture<QImage> second = pipeline.preview(turned, QueuePriority::veryHigh);
    ASSERT_TRUE(loader.fake->waitRunning(1));
    // Jobs are keyed by file path alone. The rotation is not part of the key, so both photos meet
    // in one job.
    EXPECT_EQ(pipeline.previewTaskKeys(), QStringList { path });
    loader.fake->openGate();

    const QImage a = awaitImage(first);
    const QImage b = awaitImage(second);
    EXPECT_EQ(loader.fake->calls(path), 1);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // The target for a viewport of 1000 is 1024, and two thirds of that, cut to a whole number, is
    // 682.
    EXPECT_EQ(a.size(), QSize(1024, 682));
    EXPECT_EQ(b.size(), QSize(682, 1024));
    // Images in different pixel formats do not compare equal, so both sides are brought to one
    // format before the turned answer is checked against a turn of the upright one.
    EXPECT_EQ(b.convertToFormat(QImage::Format_RGB32),
        rotateCGImage(a, 1).convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());

    // The turned variant is kept in the box: asking again gives the very same image.
    const QImage again = awaitImage(pipeline.preview(turned, QueuePriority::normal));
    // An equal cache key means the same image data, so the quarter turn was not done a second
    // time.
    EXPECT_EQ(again.cacheKey(), b.cacheKey());
    EXPECT_EQ(loader.fake->calls(path), 1);
}

TEST(ImagePipeline, AnUrgentRequestRaisesAQueuedJobButNotARunningOne)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    // With one job at a time the other two photos must wait, and the order in which they start
    // shows their priorities at work.
    pipeline.previewQueue().setMaxConcurrentOperationCount(1);
    const std::shared_ptr<Photo> running = fakePhoto(loader.path(QStringLiteral("running.jpg")));
    const std::shared_ptr<Photo> later = fakePhoto(loader.path(QStringLiteral("later.jpg")));
    const std::shared_ptr<Photo> urgent = fakePhoto(loader.path(QStringLiteral("urgent.jpg")));

    loader.fake->closeGate();
    const QFuture<QImage> first = pipeline.preview(running, QueuePriority::normal);
    ASSERT_TRUE(loader.fake->waitRunning(1));
    const QFuture<QImage> second = pipeline.preview(later, QueuePriority::normal);
    const QFuture<QImage> third = pipeline.preview(urgent, QueuePriority::low);
    EXPECT_EQ(pipeline.previewTask(urgent->previewURL())->op->queuePriority(), QueuePriority::low);

    // Joining with a higher priority raises the waiting job; with a lower one it stays.
    const QFuture<QImage> raised = pipeline.preview(urgent, QueuePriority::veryHigh);
    // Two requests now share the waiting job. It takes the higher of their priorities, so a
    // prefetch at low priority cannot hold back the photo on screen.
    EXPECT_EQ(
        pipeline.previewTask(urgent->previewURL())->op->queuePriority(), QueuePriority::veryHigh);
    const QFuture<QImage> lower = pipeline.preview(later, QueuePriority::veryLow);
    EXPECT_EQ(
        pipeline.previewTask(later->previewURL())->op->queuePriority(), QueuePriority::normal);
    // The running job keeps its priority.
    const QFuture<QImage> onRunning = pipeline.preview(running, QueuePriority::veryHigh);
    // Raising a job that has already started would have no effect on its order, so its priority is
    // left at normal.
    EXPECT_TRUE(pipeline.previewTask(running->previewURL())->op->isExecuting());
    EXPECT_EQ(
        pipeline.previewTask(running->previewURL())->op->queuePriority(), QueuePriority::normal);

    loader.fake->openGate();
    for (const QFuture<QImage> &future : { first, second, third, raised, lower, onRunning })
        EXPECT_FALSE(awaitImage(future).isNull());
    // The photo named urgent was queued last and at low priority, yet starts before the one queued
    // at normal: the raise did reorder the queue. Six requests led to three decodes.
    EXPECT_EQ(loader.fake->started(),
        (QStringList { running->previewURL(), urgent->previewURL(), later->previewURL() }));
    EXPECT_EQ(loader.fake->totalCalls(), 3);
}

TEST(ImagePipeline, ThePrefetchWindowAtBothEndsAndInTheMiddle)
{
    using P = QueuePriority;
    struct Case
    {
        const char *name;
        // The sign of direction tells which neighbours count as ahead. The other two numbers are
        // how many photos to take on each side, before the ends of the list cut them off.
        int count, index, direction, ahead, behind;
        QList<ImagePipeline::PrefetchSlot> window;
    };
    // Slots come in the order current photo, ahead, behind. The current one is veryHigh, the
    // nearest ahead high, further ones ahead normal, those behind low. Stepping back from photo 0
    // leaves nothing ahead, so only photo 1, behind, joins it. An index outside the list gives an
    // empty window.
    const QList<Case> cases {
        { "first photo stepping back, large view", 10, 0, -1, 3, 1,
            slotList({ { 0, P::veryHigh }, { 1, P::low } }) },
        { "last photo stepping on, large view", 10, 9, 1, 3, 1,
            slotList({ { 9, P::veryHigh }, { 8, P::low } }) },
        { "last photo stepping on, grid", 10, 9, 1, 1, 0, slotList({ { 9, P::veryHigh } }) },
        { "first photo stepping on", 10, 0, 1, 3, 1,
            slotList({ { 0, P::veryHigh }, { 1, P::high }, { 2, P::normal }, { 3, P::normal } }) },
        { "middle forward", 10, 5, 1, 3, 1,
            slotList({ { 5, P::veryHigh }, { 6, P::high }, { 7, P::normal }, { 8, P::normal },
                { 4, P::low } }) },
        { "middle backward", 10, 5, -1, 3, 1,
            slotList({ { 5, P::veryHigh }, { 4, P::high }, { 3, P::normal }, { 2, P::normal },
                { 6, P::low } }) },
        { "no direction counts as forward", 10, 5, 0, 1, 1,
            slotList({ { 5, P::veryHigh }, { 6, P::high }, { 4, P::low } }) },
        { "ahead stops at the end", 10, 8, 1, 3, 2,
            slotList({ { 8, P::veryHigh }, { 9, P::high }, { 7, P::low }, { 6, P::low } }) },
        { "behind stops at the start", 10, 1, 1, 1, 3,
            slotList({ { 1, P::veryHigh }, { 2, P::high }, { 0, P::low } }) },
        { "nothing ahead", 10, 5, 1, 0, 0, slotList({ { 5, P::veryHigh } }) },
        { "a single photo", 1, 0, 1, 3, 1, slotList({ { 0, P::veryHigh } }) },
        { "index past the end", 10, 10, 1, 3, 1, {} },
        { "negative index", 10, -1, 1, 3, 1, {} },
        { "empty list", 0, 0, 1, 3, 1, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImagePipeline::prefetchWindow(c.count, c.index, c.direction, c.ahead, c.behind),
            c.window);
    }
}

TEST(ImagePipeline, PrefetchKeepsWorkOnTheWindowAndCancelsWhatLeftIt)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    pipeline.updateViewport(1000, 700);
    // One job runs and the rest of the window stays queued, where its priorities can be read and
    // changed.
    pipeline.previewQueue().setMaxConcurrentOperationCount(1);
    const QList<std::shared_ptr<Photo>> photos = photoList(loader, 10);
    const auto url = [&photos](int i) { return photos.at(i)->previewURL(); };

    loader.fake->closeGate();
    pipeline.prefetch(photos, 5, 1, 3, 1);
    ASSERT_TRUE(loader.fake->waitRunning(1));
    EXPECT_EQ(loader.fake->started(), QStringList { url(5) });
    QStringList keys = pipeline.previewTaskKeys();
    // The order in which the pipeline lists its jobs is not what is tested here, so both lists are
    // sorted before they are compared.
    keys.sort();
    QStringList expected { url(4), url(5), url(6), url(7), url(8) };
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(pipeline.previewTask(url(6))->op->queuePriority(), QueuePriority::high);
    EXPECT_EQ(pipeline.previewTask(url(7))->op->queuePriority(), QueuePriority::normal);
    EXPECT_EQ(pipeline.previewTask(url(8))->op->queuePriority(), QueuePriority::normal);
    EXPECT_EQ(pipeline.previewTask(url(4))->op->queuePriority(), QueuePriority::low);

    // The window moved one step on holds the same photos: what waits is ranked again.
    pipeline.prefetch(photos, 6, 1, 2, 2);
    EXPECT_EQ(pipeline.previewTask(url(6))->op->queuePriority(), QueuePriority::veryHigh);
    EXPECT_EQ(pipeline.previewTask(url(7))->op->queuePriority(), QueuePriority::high);
    EXPECT_EQ(pipeline.previewTask(url(4))->op->queuePriority(), QueuePriority::low);
    // The new window ranks photo 5 as low, being behind, but its job is already running and keeps
    // veryHigh.
    EXPECT_EQ(pipeline.previewTask(url(5))->op->queuePriority(), QueuePriority::veryHigh);
    // And back: this may lower a waiting job.
    pipeline.prefetch(photos, 5, 1, 3, 1);
    // Unlike a request through preview, which can only raise a shared job, prefetch sets the rank
    // of the new window, so photo 6 drops from veryHigh to high.
    EXPECT_EQ(pipeline.previewTask(url(6))->op->queuePriority(), QueuePriority::high);
    EXPECT_EQ(pipeline.previewTask(url(7))->op->queuePriority(), QueuePriority::normal);
    EXPECT_FALSE(pipeline.previewTask(url(7))->op->isCancelled());
    EXPECT_EQ(loader.fake->totalCalls(), 1);

    // A jump cancels the jobs outside the new window; the running one finishes.
    const std::shared_ptr<ImageOp> runningOp = pipeline.previewTask(url(5))->op;
    const std::shared_ptr<ImageOp> leftOp = pipeline.previewTask(url(7))->op;
    // The new window is photos 0 and 1, so every job from the old one falls outside it.
    pipeline.prefetch(photos, 0, 1, 1, 0);
    EXPECT_TRUE(leftOp->isCancelled());
    // Cancelling marks the running job but does not stop its decode, so the operation reads as
    // cancelled and executing at once.
    EXPECT_TRUE(runningOp->isCancelled());
    EXPECT_TRUE(runningOp->isExecuting());
    EXPECT_FALSE(pipeline.previewTask(url(0))->op->isCancelled());
    EXPECT_EQ(pipeline.previewTask(url(0))->op->queuePriority(), QueuePriority::veryHigh);
    EXPECT_EQ(pipeline.previewTask(url(1))->op->queuePriority(), QueuePriority::high);

    loader.fake->openGate();
    ASSERT_TRUE(waitFor([&] { return pipeline.previewTaskKeys().isEmpty(); }));
    // Photos 4, 6, 7 and 8 were cancelled while waiting and never reached the decoder. Photo 5 had
    // started, so its decode ends and its preview is cached despite the cancellation.
    EXPECT_EQ(loader.fake->started(), (QStringList { url(5), url(0), url(1) }));
    for (int i : { 4, 6, 7, 8 })
        EXPECT_FALSE(pipeline.previewCache().contains(url(i))) << i;
    for (int i : { 0, 1, 5 })
        EXPECT_TRUE(pipeline.previewCache().contains(url(i))) << i;

    // A prefetch elsewhere leaves cached previews in memory, and cached photos are not decoded
    // again.
    pipeline.prefetch(photos, 9, -1, 3, 1);
    ASSERT_TRUE(waitFor([&] { return pipeline.previewTaskKeys().isEmpty(); }));
    // This window is photos 1 and 0, both cached, so no job is made at all.
    pipeline.prefetch(photos, 1, -1, 1, 0);
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());
    EXPECT_TRUE(pipeline.previewCache().contains(url(0)));
    EXPECT_TRUE(pipeline.previewCache().contains(url(9)));
    EXPECT_EQ(loader.fake->calls(url(1)), 1);
    EXPECT_EQ(loader.fake->calls(url(5)), 1);
}

// The grid's window of previews waits for the thumbnails on their way (the cells on screen come
// first); the large view's never does.
TEST(ImagePipeline, AFixedWindowWaitsForTheThumbnailsOnTheirWay)
{
    // Pace::fixed gives way to thumbnails and Pace::followSteps does not; the same photo list is
    // used for both so that the cache shows which windows were decoded.
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    pipeline.updateViewport(1000, 700);
    const QList<std::shared_ptr<Photo>> photos = photoList(loader, 6);
    const auto url = [&photos](int i) { return photos.at(i)->previewURL(); };
    const std::shared_ptr<Photo> cell = fakePhoto(loader.path(QStringLiteral("cell.jpg")));
    const std::shared_ptr<Photo> other = fakePhoto(loader.path(QStringLiteral("other.jpg")));

    loader.fake->closeGate();
    const QFuture<QImage> thumbnail = pipeline.thumbnail(cell);
    const QFuture<QImage> second = pipeline.thumbnail(other);
    // Both thumbnails are in progress and held at the gate, so the window below has to wait for
    // something that cannot end yet.
    ASSERT_TRUE(loader.fake->waitRunning(2));
    pipeline.prefetch(photos, 0, 1, 1, 0, ImagePipeline::Pace::fixed);
    // Held back: no preview job at all, and only the latest window is kept.
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());
    // Replaces the held window of photos 0 and 1 with one of photos 3 and 4. The held windows do
    // not add up: photos 0 and 1 are never decoded.
    pipeline.prefetch(photos, 3, 1, 1, 0, ImagePipeline::Pace::fixed);
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());

    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(thumbnail).isNull());
    EXPECT_FALSE(awaitImage(second).isNull());
    // Set once the last thumbnail has come: the latest window, decoded.
    ASSERT_TRUE(waitFor([&] {
        // The wait covers both the delayed start of the window and its decodes, since nothing here
        // asks for these previews directly.
        return pipeline.previewCache().contains(url(3)) && pipeline.previewCache().contains(url(4));
    }));
    EXPECT_EQ(loader.fake->calls(url(0)), 0);
    EXPECT_EQ(loader.fake->calls(url(1)), 0);

    // The large view's window starts at once, thumbnails or not.
    loader.fake->closeGate();
    const QFuture<QImage> more
        = pipeline.thumbnail(fakePhoto(loader.path(QStringLiteral("more.jpg"))));
    ASSERT_TRUE(loader.fake->waitRunning(1));
    // Photo 1 has not been decoded yet, and the gate is closed, so its job must still be listed
    // right after this call.
    pipeline.prefetch(photos, 1, 1, 0, 0, ImagePipeline::Pace::followSteps);
    EXPECT_EQ(pipeline.previewTaskKeys(), QStringList { url(1) });

    // A purge forgets a window held back.
    pipeline.prefetch(photos, 5, 1, 0, 0, ImagePipeline::Pace::fixed);
    pipeline.purge();
    loader.fake->openGate();
    // The running thumbnail still answers; its end sets nothing that was held.
    awaitImage(more);
    // An empty queue and a round of event handling give a wrongly kept window its chance to start.
    // Without them the checks below could pass simply by being too early.
    ASSERT_TRUE(waitFor([&] { return pipeline.thumbQueue().operationCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.fake->calls(url(5)), 0);
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());
}

TEST(ImagePipeline, PurgeForgetsTheFolderAndStillAnswersEveryRequest)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    pipeline.updateViewport(1000, 700);
    // One job at a time makes the second photo wait behind the first, so the purge meets a running
    // job and a queued one.
    pipeline.previewQueue().setMaxConcurrentOperationCount(1);
    const std::shared_ptr<Photo> cached = fakePhoto(loader.path(QStringLiteral("cached.jpg")));
    const std::shared_ptr<Photo> running = fakePhoto(loader.path(QStringLiteral("running.jpg")));
    const std::shared_ptr<Photo> waiting = fakePhoto(loader.path(QStringLiteral("waiting.jpg")));
    // Fills the thumbnail cache, the preview cache and the single full image, so that the purge
    // has something to clear in each.
    ASSERT_FALSE(awaitImage(pipeline.thumbnail(cached)).isNull());
    ASSERT_FALSE(awaitImage(pipeline.preview(cached, QueuePriority::normal)).isNull());
    ASSERT_FALSE(awaitImage(pipeline.full(cached)).isNull());
    EXPECT_EQ(pipeline.fullKey(), cached->previewURL());

    loader.fake->closeGate();
    const QFuture<QImage> runningPreview = pipeline.preview(running, QueuePriority::veryHigh);
    ASSERT_TRUE(loader.fake->waitRunning(1));
    const QFuture<QImage> waitingPreview = pipeline.preview(waiting, QueuePriority::veryHigh);
    const QFuture<QImage> waitingAgain = pipeline.preview(waiting, QueuePriority::low);

    pipeline.purge();
    EXPECT_EQ(pipeline.thumbCache().count(), 0);
    EXPECT_EQ(pipeline.previewCache().count(), 0);
    // The running job is gone from the list as well, although its decode goes on; its future is
    // still answered further down.
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());
    EXPECT_FALSE(pipeline.fullKey().has_value());
    EXPECT_TRUE(pipeline.fullImage().isNull());
    EXPECT_TRUE(pipeline.loadedFull(*cached).isNull());

    // The job that had not started answers nothing to both of its requests, without decoding.
    ASSERT_TRUE(waitFor([&] { return waitingPreview.isFinished() && waitingAgain.isFinished(); }));
    EXPECT_TRUE(waitingPreview.result().isNull());
    EXPECT_TRUE(waitingAgain.result().isNull());
    EXPECT_EQ(loader.fake->calls(waiting->previewURL()), 0);

    // The running one finishes, answers and is kept.
    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(runningPreview).isNull());
    // The preview was asked for before the purge but stored after it, so an emptied cache can fill
    // again from work that was already running.
    EXPECT_TRUE(pipeline.previewCache().contains(running->previewURL()));
    // The queue lets its operation go once the operation has answered, a moment after the
    // answer arrives.
    EXPECT_TRUE(waitFor([&] { return pipeline.previewQueue().operationCount() == 0; }));
}

TEST(ImagePipeline, ThumbnailRequestsShareAJobAndAnAbandonedOneCachesNothing)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    ASSERT_EQ(pipeline.thumbQueue().maxConcurrentOperationCount(), 6);
    // Narrowed from six to one, so that the first photo holds the queue and the requests after it
    // can be joined or cancelled before they start.
    pipeline.thumbQueue().setMaxConcurrentOperationCount(1);
    const std::shared_ptr<Photo> busy = fakePhoto(loader.path(QStringLiteral("busy.jpg")));
    const std::shared_ptr<Photo> twice = fakePhoto(loader.path(QStringLiteral("twice.jpg")));
    // The same path with three quarter turns: it shares the job of the upright photo and differs
    // in the answer alone.
    const std::shared_ptr<Photo> twiceTurned = fakePhoto(twice->previewURL(), 3);
    const std::shared_ptr<Photo> abandoned
        = fakePhoto(loader.path(QStringLiteral("abandoned.jpg")));
    const std::shared_ptr<Photo> halfAbandoned = fakePhoto(loader.path(QStringLiteral("half.jpg")));

    loader.fake->closeGate();
    QFuture<QImage> first = pipeline.thumbnail(busy);
    ASSERT_TRUE(loader.fake->waitRunning(1));
    QFuture<QImage> a = pipeline.thumbnail(twice);
    QFuture<QImage> b = pipeline.thumbnail(twiceTurned);
    QFuture<QImage> gone = pipeline.thumbnail(abandoned);
    QFuture<QImage> stays = pipeline.thumbnail(halfAbandoned);
    QFuture<QImage> leaves = pipeline.thumbnail(halfAbandoned);
    // Six requests make four jobs: one for the busy photo, one for the pair of rotations, one for
    // the abandoned photo and one for the two requests of the last.
    EXPECT_EQ(pipeline.thumbQueue().operationCount(), 4);

    // This was the only request for its job, so the job has nobody left to answer and skips its
    // decode. The next one leaves a second request behind, which keeps that job alive.
    gone.cancel();
    leaves.cancel();

    loader.fake->openGate();
    EXPECT_FALSE(awaitImage(first).isNull());
    const QImage upright = awaitImage(a);
    const QImage turned = awaitImage(b);
    EXPECT_EQ(upright.size(), QSize(420, 280));
    EXPECT_EQ(turned.size(), QSize(280, 420));
    EXPECT_EQ(awaitImage(stays).size(), QSize(420, 280));
    EXPECT_TRUE(gone.isCanceled());
    EXPECT_EQ(loader.fake->calls(twice->previewURL()), 1);
    EXPECT_EQ(loader.fake->calls(halfAbandoned->previewURL()), 1);
    EXPECT_EQ(loader.fake->calls(abandoned->previewURL()), 0);
    EXPECT_FALSE(pipeline.thumbCache().contains(abandoned->previewURL()));
    ASSERT_TRUE(waitFor([&] { return pipeline.thumbQueue().operationCount() == 0; }));

    // From the cache now, turned by each photo's rotation.
    EXPECT_EQ(awaitImage(pipeline.thumbnail(twiceTurned)).cacheKey(), turned.cacheKey());
    EXPECT_EQ(awaitImage(pipeline.thumbnail(twice)).cacheKey(), upright.cacheKey());
    EXPECT_EQ(loader.fake->calls(twice->previewURL()), 1);

    // Asked again, the abandoned photo gets a job of its own.
    EXPECT_EQ(awaitImage(pipeline.thumbnail(abandoned)).size(), QSize(420, 280));
    EXPECT_EQ(loader.fake->calls(abandoned->previewURL()), 1);

    // A failed decode answers nothing and caches nothing.
    const std::shared_ptr<Photo> broken = fakePhoto(loader.path(QStringLiteral("broken.jpg")));
    loader.fake->failOn(broken->previewURL());
    EXPECT_TRUE(awaitImage(pipeline.thumbnail(broken)).isNull());
    // An empty image in the cache would keep the photo blank even after its file became readable.
    EXPECT_FALSE(pipeline.thumbCache().contains(broken->previewURL()));
}

TEST(ImagePipeline, OfflinePhotosShowTheirCatalogueThumbnailAndNeverTheFile)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    // The catalogue image is deliberately smaller than a thumbnail's 420, and landscape, so its
    // own size and the turn both show in the answers.
    QImage small(120, 80, QImage::Format_RGB32);
    small.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buffer, "JPEG"));

    const std::shared_ptr<Photo> offline = fakePhoto(loader.path(QStringLiteral("offline.jpg")), 1);
    offline->setOffline(true);
    offline->setCatalogThumb(jpeg);
    // An offline photo without a catalogue image, and below it one whose image data cannot be
    // decoded: both answer with an empty image rather than falling back to the file.
    const std::shared_ptr<Photo> bare = fakePhoto(loader.path(QStringLiteral("bare.jpg")));
    bare->setOffline(true);
    const std::shared_ptr<Photo> junk = fakePhoto(loader.path(QStringLiteral("junk.jpg")));
    junk->setOffline(true);
    junk->setCatalogThumb(QByteArray("not an image"));

    const QImage thumb = awaitImage(pipeline.thumbnail(offline));
    EXPECT_EQ(thumb.size(), QSize(80, 120));
    // A preview request gets the same small picture, turned, although it is far below the preview
    // target.
    EXPECT_EQ(
        awaitImage(pipeline.preview(offline, QueuePriority::veryHigh)).size(), QSize(80, 120));
    // The key is asked from thumbKey and not taken from the path, since the cached picture came
    // from the catalogue and not from the file.
    EXPECT_TRUE(pipeline.thumbCache().contains(ImagePipeline::thumbKey(*offline)));
    EXPECT_TRUE(awaitImage(pipeline.thumbnail(bare)).isNull());
    EXPECT_TRUE(awaitImage(pipeline.preview(bare, QueuePriority::veryHigh)).isNull());
    EXPECT_TRUE(awaitImage(pipeline.thumbnail(junk)).isNull());
    // The fake decoders were not called once, so the file was left alone in all five requests.
    EXPECT_EQ(loader.fake->totalCalls(), 0);
}

TEST(ImagePipeline, OneFullImageIsHeldAndTurnedOnce)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    const std::shared_ptr<Photo> first = fakePhoto(loader.path(QStringLiteral("a.jpg")));
    const std::shared_ptr<Photo> second = fakePhoto(loader.path(QStringLiteral("b.jpg")), 1);

    // A then B at once: A's request still gets A's image, but only B's is held.
    loader.fake->closeGate();
    const QFuture<QImage> fullA = pipeline.full(first);
    const QFuture<QImage> fullAAgain = pipeline.full(first);
    const QFuture<QImage> fullB = pipeline.full(second);
    ASSERT_TRUE(loader.fake->waitRunning(2));
    // The key moves to the second photo as soon as it is requested, before its decode ends. That
    // is how the first result is known to be outdated when it arrives.
    EXPECT_EQ(pipeline.fullKey(), second->previewURL());
    loader.fake->openGate();
    const QImage a = awaitImage(fullA);
    EXPECT_EQ(a, FakeDecoder::imageFor(first->previewURL(), FakeDecoder::fullLongSide));
    // The repeated request joined the first one's decode and got the same image, even though that
    // photo is no longer the one being held.
    EXPECT_EQ(awaitImage(fullAAgain).cacheKey(), a.cacheKey());
    const QImage b = awaitImage(fullB);
    EXPECT_EQ(b.size(), QSize(600, 400)); // unturned
    EXPECT_EQ(loader.fake->calls(first->previewURL()), 1);
    EXPECT_EQ(pipeline.fullImage().cacheKey(), b.cacheKey());
    // Asking for the loaded full image of a photo that is not held gives an empty image and does
    // not start a decode.
    EXPECT_TRUE(pipeline.loadedFull(*first).isNull());

    // The held image is turned by the photo's rotation, once.
    const QImage turned = pipeline.loadedFull(*second);
    EXPECT_EQ(turned.size(), QSize(400, 600));
    // The turned image is kept after the first turn, so both calls return the same data. Without a
    // rotation the image comes back as it was given.
    EXPECT_EQ(pipeline.rotatedFull(b, *second).cacheKey(), turned.cacheKey());
    EXPECT_EQ(pipeline.rotatedFull(b, *second).cacheKey(), turned.cacheKey());
    EXPECT_EQ(pipeline.rotatedFull(a, *first).cacheKey(), a.cacheKey());
    EXPECT_EQ(awaitImage(pipeline.full(second)).cacheKey(), b.cacheKey());
    EXPECT_EQ(loader.fake->calls(second->previewURL()), 1);

    // A decode that gave nothing is tried again at the next request.
    const std::shared_ptr<Photo> broken = fakePhoto(loader.path(QStringLiteral("broken.jpg")));
    loader.fake->failOn(broken->previewURL());
    EXPECT_TRUE(awaitImage(pipeline.full(broken)).isNull());
    EXPECT_TRUE(awaitImage(pipeline.full(broken)).isNull());
    // Two requests made two decodes, so the failure was not remembered as the held image.
    EXPECT_EQ(loader.fake->calls(broken->previewURL()), 2);
}

TEST(ImagePipeline, OnlyTheLatestFolderDetectionSetsTheWidths)
{
    Loader loader(8);
    ImagePipeline &pipeline = *loader.pipeline;
    const QString spinning = QStringLiteral("/media/disco");
    const QString share = QStringLiteral("/mnt/red");
    loader.fake->setDiskKind(spinning, DiskKind::rotational);
    loader.fake->setDiskKind(share, DiskKind::network);

    // The detection runs in the background: the folder is set at once, the disk kind and the width
    // of the reads follow later.
    pipeline.configureFolder(spinning);
    EXPECT_EQ(pipeline.configuredFolder(), spinning);
    ASSERT_TRUE(waitFor([&] { return pipeline.diskKind() == DiskKind::rotational; }));
    EXPECT_EQ(pipeline.readQueue().maxConcurrentOperationCount(), 2);

    // The first folder's detection ends after the second folder was configured: it is ignored.
    loader.fake->closeGate();
    loader.fake->holdDetectionOf(spinning);
    // Back to unknown, so that the wait for the network kind cannot be met by an old value and a
    // late rotational answer would be noticed.
    pipeline.setDiskKind(DiskKind::unknown);
    // Configuring the same folder again starts a new detection, which the fake holds back while
    // the one for the share goes through.
    pipeline.configureFolder(spinning);
    pipeline.configureFolder(share);
    ASSERT_TRUE(waitFor([&] { return pipeline.diskKind() == DiskKind::network; }));
    loader.fake->openGate();
    // One detection from the first part and two from this one. Reaching three shows that the held
    // one did end and had an answer to give.
    ASSERT_TRUE(waitFor([&] { return loader.fake->detections() == 3; }));
    // Waits for the worker threads and then delivers their posted events, so the outdated answer
    // has arrived before the kind is checked. Checking sooner would pass without proving anything.
    QThreadPool::globalInstance()->waitForDone(10000);
    drainPostedEvents();
    EXPECT_EQ(pipeline.diskKind(), DiskKind::network);
    EXPECT_EQ(pipeline.readQueue().maxConcurrentOperationCount(), 4);

    // A purge keeps the kind.
    pipeline.purge();
    EXPECT_EQ(pipeline.diskKind(), DiskKind::network);
}

TEST(ImagePipeline, ThePreviewCacheIsBoundedByCountAndBytes)
{
    Loader loader;
    ImagePipeline &pipeline = *loader.pipeline;
    EXPECT_EQ(pipeline.previewCache().countLimit(), 30);
    EXPECT_EQ(pipeline.previewCache().totalCostLimit(), 1'153'433'600);
    EXPECT_EQ(pipeline.thumbCache().countLimit(), 5000);
    EXPECT_EQ(pipeline.thumbCache().totalCostLimit(), qint64(1) << 30);
    pipeline.updateViewport(1000, 700);
    const QList<std::shared_ptr<Photo>> photos = photoList(loader, 35);
    // Each preview is awaited before the next is requested, so they enter the cache in list order
    // and the first photo is the oldest.
    for (const std::shared_ptr<Photo> &photo : photos)
        ASSERT_FALSE(awaitImage(pipeline.preview(photo, QueuePriority::normal)).isNull());
    EXPECT_EQ(pipeline.previewCache().count(), 30);
    EXPECT_FALSE(pipeline.previewCache().contains(photos.first()->previewURL()));
    EXPECT_TRUE(pipeline.previewCache().contains(photos.last()->previewURL()));
    const qint64 bytes = qint64(1024) * 682 * 4;
    // The cost of an entry is four bytes a pixel: 1024 * 682 * 4 = 2,793,472. Thirty of them come
    // to about 84 million, far below the byte limit, so here it is the count of 30 that pushes the
    // oldest out.
    EXPECT_EQ(pipeline.previewCache().totalCost(), 30 * bytes);
}
