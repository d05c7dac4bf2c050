// How the loader sizes its work by the disk: decodes on the processors whatever the disk is
// called, reads of files not in memory bounded by what the disk sustains.

#include "imaging/DiskKind.h"
#include "imaging/ImagePipeline.h"
#include "imaging/OperationQueue.h"
#include "model/Photo.h"
#include "platform/disk/ReadGate.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "support/TempDir.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int kDiskLoadCores = 8;

// Reads of the loader's read stage, held at a gate until the test opens it (never longer than
// a deadline), with the most that ran at once.
class HeldReads
{
public:
    void warm(const QString &path)
    {
        std::unique_lock locker(m_lock);
        m_read.append(path);
        ++m_running;
        m_most = std::max(m_most, m_running);
        m_changed.notify_all();
        m_changed.wait_for(locker, std::chrono::seconds(20), [this] { return m_open; });
        --m_running;
        m_changed.notify_all();
    }

    void open()
    {
        {
            std::lock_guard locker(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }

    int running() const
    {
        std::lock_guard locker(m_lock);
        return m_running;
    }

    int most() const
    {
        std::lock_guard locker(m_lock);
        return m_most;
    }

    QStringList read() const
    {
        std::lock_guard locker(m_lock);
        return m_read;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_running = 0;
    int m_most = 0;
    QStringList m_read;
};

struct DiskLoader
{
    explicit DiskLoader(ImagePipeline::Decoders decoders)
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , pipeline(
              std::make_unique<ImagePipeline>(preferences, std::move(decoders), kDiskLoadCores))
    { }

    ~DiskLoader()
    {
        fake->openGate();
        pipeline.reset();
    }

    TempDir dir;
    Preferences preferences;
    std::shared_ptr<FakeDecoder> fake = FakeDecoder::make();
    std::unique_ptr<ImagePipeline> pipeline;
};

// Files written and read back: every page of them is in memory.
QStringList warmFiles(const TempDir &dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.write(QStringLiteral("fotos/IMG_%1.JPG").arg(i),
            QByteArray(256 * 1024 + i, char('a' + i % 26)));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
        paths.append(path);
    }
    return paths;
}

enum class DiskLoadKind { thumbnails, previews };

// Thumbnail and preview (or full-image) decodes held until the test lets them go, one by one or
// all at once (never longer than a deadline), counted apart.
class HeldDecodes
{
public:
    DecodedImage thumbnail(const QString &path) { return hold(path, m_thumbs); }
    DecodedImage other(const QString &path) { return hold(path, m_others); }

    void release(const QString &path)
    {
        {
            std::lock_guard locker(m_lock);
            m_released.insert(path);
        }
        m_changed.notify_all();
    }

    void releaseAll()
    {
        {
            std::lock_guard locker(m_lock);
            m_all = true;
        }
        m_changed.notify_all();
    }

    int thumbsRunning() const
    {
        std::lock_guard locker(m_lock);
        return m_thumbs.running;
    }

    int mostThumbs() const
    {
        std::lock_guard locker(m_lock);
        return m_thumbs.most;
    }

    int othersRunning() const
    {
        std::lock_guard locker(m_lock);
        return m_others.running;
    }

    QStringList thumbsStarted() const
    {
        std::lock_guard locker(m_lock);
        return m_thumbs.started;
    }

private:
    struct Count
    {
        int running = 0;
        int most = 0;
        QStringList started;
    };

    DecodedImage hold(const QString &path, Count &count)
    {
        std::unique_lock locker(m_lock);
        count.started.append(path);
        ++count.running;
        count.most = std::max(count.most, count.running);
        m_changed.wait_for(
            locker, std::chrono::seconds(20), [&] { return m_all || m_released.contains(path); });
        --count.running;
        return { FakeDecoder::imageFor(path, ImagePipeline::thumbPixels), QStringLiteral("JPEG") };
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    Count m_thumbs;
    Count m_others;
    QSet<QString> m_released;
    bool m_all = false;
};

} // namespace

TEST(DiskLoad, HotFolderOnARotationalDiskUsesEveryProcessorForDecoding)
{
    for (const DiskLoadKind kind : { DiskLoadKind::thumbnails, DiskLoadKind::previews }) {
        SCOPED_TRACE(kind == DiskLoadKind::thumbnails ? "thumbnails" : "previews");
        auto fake = FakeDecoder::make();
        DiskLoader loader(FakeDecoder::decoders(fake));
        loader.fake = fake;
        ImagePipeline &pipeline = *loader.pipeline;
        // Told that the disk is a spinning one; the files are all in memory.
        pipeline.setDiskKind(DiskKind::rotational);
        ASSERT_TRUE(pipeline.seekBound());
        const QStringList paths = warmFiles(loader.dir, 16);
        for (const QString &path : paths)
            ASSERT_FALSE(ReadGate::needsRead(path)) << path.toStdString();

        // With no preview asked, the thumbnails take every processor.
        const int width = kind == DiskLoadKind::thumbnails
            ? kDiskLoadCores
            : ImagePipeline::queueWidths(DiskKind::ssd, kDiskLoadCores).previews;
        ASSERT_GT(width, ImagePipeline::readWidth(DiskKind::rotational, true, kDiskLoadCores));

        fake->closeGate();
        QList<QFuture<QImage>> futures;
        for (const QString &path : paths) {
            const std::shared_ptr<Photo> photo = fakePhoto(path);
            futures.append(kind == DiskLoadKind::thumbnails
                    ? pipeline.thumbnail(photo)
                    : pipeline.preview(photo, QueuePriority::normal));
        }
        // As many decodes run at once as the processors allow, none waiting for the disk.
        EXPECT_TRUE(fake->waitRunning(width)) << fake->running();
        EXPECT_EQ(pipeline.decodesRunning(), width);
        EXPECT_EQ(pipeline.readQueue().operationCount(), 0);
        fake->openGate();
        for (const QFuture<QImage> &future : futures)
            EXPECT_FALSE(awaitImage(future).isNull());
        EXPECT_EQ(fake->maxRunning(), width);
        EXPECT_EQ(pipeline.peakDecodes(), width);
        EXPECT_EQ(fake->totalCalls(), paths.size());
    }
}

TEST(DiskLoad, ThumbnailsLeaveProcessorsToAPreviewOrFullImageOnlyWhileOneIsBeingMade)
{
    enum class Asked { preview, full };
    for (const Asked asked : { Asked::preview, Asked::full }) {
        SCOPED_TRACE(asked == Asked::preview ? "preview" : "full image");
        auto held = std::make_shared<HeldDecodes>();
        ImagePipeline::Decoders decoders = FakeDecoder::decoders(FakeDecoder::make());
        decoders.thumbnail = [held](const QString &path, bool) {
            return ImagePipeline::ThumbResult { held->thumbnail(path), false };
        };
        decoders.preview = [held](const QString &path, bool, int) { return held->other(path); };
        decoders.full = [held](const QString &path, bool) { return held->other(path).image; };
        DiskLoader loader(decoders);
        // Whatever fails, nothing is left held when the loader goes.
        const auto letGo = qScopeGuard([held] { held->releaseAll(); });
        ImagePipeline &pipeline = *loader.pipeline;
        pipeline.setDiskKind(DiskKind::ssd);
        const int width = ImagePipeline::queueWidths(DiskKind::ssd, kDiskLoadCores).thumbnails;
        ASSERT_LT(width, kDiskLoadCores);

        QHash<QString, QFuture<QImage>> thumbs;
        for (int i = 0; i < 2 * kDiskLoadCores; ++i) {
            const QString path = QStringLiteral("/fotos/IMG_%1.JPG").arg(i);
            thumbs.insert(path, pipeline.thumbnail(fakePhoto(path)));
        }
        // Nothing else asked: a thumbnail decodes on every processor.
        ASSERT_TRUE(waitFor([&] { return held->thumbsRunning() == kDiskLoadCores; }));
        EXPECT_EQ(pipeline.decodesRunning(), kDiskLoadCores);

        // Asked while every place is taken, the preview starts at once, without waiting for a
        // thumbnail to end.
        const std::shared_ptr<Photo> photo = fakePhoto(QStringLiteral("/fotos/vista.JPG"));
        const QFuture<QImage> wanted = asked == Asked::preview
            ? pipeline.preview(photo, QueuePriority::veryHigh)
            : pipeline.full(photo);
        ASSERT_TRUE(waitFor([&] { return held->othersRunning() == 1; }));
        EXPECT_EQ(held->thumbsRunning(), kDiskLoadCores);

        // While it is made, the thumbnails that end give their places back down to the width:
        // of three that end, only one is followed by another.
        const QStringList first = held->thumbsStarted();
        ASSERT_EQ(first.size(), kDiskLoadCores);
        for (int i = 0; i < 3; ++i)
            held->release(first.at(i));
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(awaitImage(thumbs.value(first.at(i))).isNull());
        const int left = kDiskLoadCores - 3;
        ASSERT_TRUE(waitFor([&] {
            return pipeline.thumbQueue().executingCount() == width
                && held->thumbsStarted().size() == kDiskLoadCores + (width - left);
        })) << pipeline.thumbQueue().executingCount()
            << " " << held->thumbsStarted().size();
        EXPECT_EQ(held->thumbsRunning(), width);

        // Once it is made, the thumbnails take every processor again.
        held->release(photo->previewURL());
        EXPECT_FALSE(awaitImage(wanted).isNull());
        ASSERT_TRUE(waitFor([&] {
            return held->thumbsRunning() == kDiskLoadCores
                && pipeline.thumbQueue().executingCount() == kDiskLoadCores;
        })) << held->thumbsRunning();

        held->releaseAll();
        for (const QFuture<QImage> &future : thumbs)
            EXPECT_FALSE(awaitImage(future).isNull());
        EXPECT_EQ(held->mostThumbs(), kDiskLoadCores);
        EXPECT_EQ(held->thumbsStarted().size(), thumbs.size());
    }
}

TEST(DiskLoad, ColdFilesOfASeekBoundDiskAreReadAFewAtATimeWhileWarmOnesDecode)
{
    for (const DiskLoadKind kind : { DiskLoadKind::thumbnails, DiskLoadKind::previews }) {
        SCOPED_TRACE(kind == DiskLoadKind::thumbnails ? "thumbnails" : "previews");
        auto fake = FakeDecoder::make();
        auto reads = std::make_shared<HeldReads>();
        ImagePipeline::Decoders decoders = FakeDecoder::decoders(fake);
        // Files named "frio" are not in memory.
        decoders.needsRead
            = [](const QString &path, int) { return path.contains(QLatin1String("frio")); };
        decoders.warm = [reads](const QString &path) { reads->warm(path); };
        DiskLoader loader(decoders);
        loader.fake = fake;
        ImagePipeline &pipeline = *loader.pipeline;
        pipeline.setDiskKind(DiskKind::rotational, true);
        const int readers = ImagePipeline::readWidth(DiskKind::rotational, true, kDiskLoadCores);
        ASSERT_EQ(pipeline.readQueue().maxConcurrentOperationCount(), readers);

        QList<QFuture<QImage>> cold;
        QList<QFuture<QImage>> warm;
        QStringList coldPaths;
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/fotos/frio_%1.JPG").arg(i);
            coldPaths.append(path);
            const std::shared_ptr<Photo> photo = fakePhoto(path);
            cold.append(kind == DiskLoadKind::thumbnails
                    ? pipeline.thumbnail(photo)
                    : pipeline.preview(photo, QueuePriority::normal));
        }
        for (int i = 0; i < 6; ++i) {
            const std::shared_ptr<Photo> photo
                = fakePhoto(QStringLiteral("/fotos/calor_%1.JPG").arg(i));
            warm.append(kind == DiskLoadKind::thumbnails
                    ? pipeline.thumbnail(photo)
                    : pipeline.preview(photo, QueuePriority::normal));
        }
        // The disk's reads are held: the warm files come back all the same.
        // Jobs reach the read queue through the main thread: its events go on while it waits.
        ASSERT_TRUE(waitFor([&] { return reads->running() >= readers; }));
        for (const QFuture<QImage> &future : warm)
            EXPECT_FALSE(awaitImage(future).isNull());
        EXPECT_EQ(reads->most(), readers);
        reads->open();
        for (const QFuture<QImage> &future : cold)
            EXPECT_FALSE(awaitImage(future).isNull());
        // No more than the disk's few at once, each cold file read once.
        EXPECT_EQ(reads->most(), readers);
        QStringList read = reads->read();
        read.sort();
        EXPECT_EQ(read, coldPaths);
        EXPECT_EQ(fake->totalCalls(), 12);
    }
}

TEST(DiskLoad, ReadsAreOnlyBoundedWhereTheDiskNeedsIt)
{
    // A disk that is not seek-bound reads as many files as both queues decode; reads never wait.
    const ImagePipeline::QueueWidths widths = ImagePipeline::queueWidths(DiskKind::ssd, 15);
    EXPECT_EQ(widths.thumbnails, 13);
    EXPECT_EQ(
        ImagePipeline::readWidth(DiskKind::ssd, false, 15), widths.thumbnails + widths.previews);
    EXPECT_EQ(ImagePipeline::readWidth(DiskKind::unknown, false, 15),
        widths.thumbnails + widths.previews);
    EXPECT_EQ(ImagePipeline::readWidth(DiskKind::rotational, true, 15), 2);
    EXPECT_EQ(ImagePipeline::readWidth(DiskKind::ssd, true, 15), 2);
    EXPECT_EQ(ImagePipeline::readWidth(DiskKind::network, false, 15), 4);
    for (const DiskKind kind :
        { DiskKind::ssd, DiskKind::rotational, DiskKind::network, DiskKind::unknown })
        EXPECT_EQ(ImagePipeline::queueWidths(kind, 15), widths)
            << DiskKinds::rawValue(kind).toStdString();

    // A measured disk: the flag is only a hint.
    struct Case
    {
        DiskKind flag;
        std::optional<bool> seekBound;
        DiskKind kind;
    };
    const QList<Case> cases { { DiskKind::rotational, false, DiskKind::ssd },
        { DiskKind::rotational, true, DiskKind::rotational },
        { DiskKind::rotational, std::nullopt, DiskKind::rotational },
        { DiskKind::ssd, true, DiskKind::rotational }, { DiskKind::ssd, false, DiskKind::ssd },
        { DiskKind::unknown, true, DiskKind::rotational },
        { DiskKind::unknown, false, DiskKind::unknown },
        { DiskKind::network, true, DiskKind::network },
        { DiskKind::network, false, DiskKind::network } };
    for (const Case &c : cases) {
        SCOPED_TRACE(DiskKinds::rawValue(c.flag).toStdString() + " "
            + (c.seekBound ? (*c.seekBound ? "seek-bound" : "not seek-bound") : "unmeasured"));
        EXPECT_EQ(DiskKinds::measuredKind(c.flag, c.seekBound), c.kind);
    }
}

TEST(DiskLoad, AMeasuredDiskSetsTheKindAndTheReads)
{
    // A virtual disk flagged as spinning whose random reads are fast.
    auto fake = FakeDecoder::make();
    ImagePipeline::Decoders decoders = FakeDecoder::decoders(fake);
    decoders.seekBound = [](const QString &folder) -> std::optional<bool> {
        return folder == QLatin1String("/media/plato");
    };
    DiskLoader loader(decoders);
    loader.fake = fake;
    fake->setDiskKind(QStringLiteral("/media/virtio"), DiskKind::rotational);
    fake->setDiskKind(QStringLiteral("/media/plato"), DiskKind::rotational);
    ImagePipeline &pipeline = *loader.pipeline;
    const ImagePipeline::QueueWidths processors
        = ImagePipeline::queueWidths(DiskKind::ssd, kDiskLoadCores);

    pipeline.configureFolder(QStringLiteral("/media/plato"));
    ASSERT_TRUE(waitFor([&] { return pipeline.diskKind() == DiskKind::rotational; }));
    EXPECT_TRUE(pipeline.seekBound());
    EXPECT_EQ(pipeline.readQueue().maxConcurrentOperationCount(), 2);

    pipeline.configureFolder(QStringLiteral("/media/virtio"));
    ASSERT_TRUE(waitFor([&] { return pipeline.diskKind() == DiskKind::ssd; }));
    EXPECT_FALSE(pipeline.seekBound());
    EXPECT_EQ(pipeline.thumbQueue().maxConcurrentOperationCount(), processors.thumbnails);
    EXPECT_EQ(pipeline.previewQueue().maxConcurrentOperationCount(), processors.previews);
    EXPECT_EQ(pipeline.readQueue().maxConcurrentOperationCount(),
        processors.thumbnails + processors.previews);
}
