/*
 * Checks the disk cache of decoded pictures: how a source file becomes a key, how entries are
 * written, read back and pruned, and how thumbnails use it. The first tests build caches of their
 * own over temporary folders and set file times by hand, so that ages and sizes are exact. The
 * last two go through the shared cache that DiskImageCache::thumbs() returns, with source files in
 * fresh folders. The write hook belongs to the class, not to one cache, so the test that sets it
 * must also take it away.
 */
#include "imaging/DiskImageCache.h"
#include "imaging/ImagePipeline.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Sets a file's access and modification times, in seconds since 1970 (fractions kept).
void setTimes(const QString &path, double accessed, double modified)
{
    // Splits the time into whole seconds and nanoseconds: 1700000000.5 becomes 1700000000 and
    // 500000000. The cast cuts toward zero, so this holds for times from 1970 on.
    auto toTimespec = [](double seconds) {
        timespec value {};
        value.tv_sec = time_t(seconds);
        value.tv_nsec = long((seconds - double(value.tv_sec)) * 1e9);
        return value;
    };
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = { toTimespec(accessed), toTimespec(modified) };
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// A single flat colour survives lossy compression almost unchanged, so a pixel read back can be
// compared with a small tolerance.
QImage picture()
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(QColor(20, 140, 220));
    return image;
}

} // namespace

TEST(DiskImageCache, KeyTextAndDigest)
{
    TempDir dir;
    const QString file
        = dir.write(QStringLiteral("DCIM/../DCIM/IMG_0001.JPG"), QByteArray(2345, 'x'));
    // The file was named through a detour, DCIM/../DCIM; the key text must hold the cleaned path,
    // or one file would have several entries.
    const QString standardized = QDir::cleanPath(dir.filePath(QStringLiteral("DCIM/IMG_0001.JPG")));
    // Half a second is exact in binary, so the text shows .5 with no rounding noise.
    setTimes(standardized, 1700000000.5, 1700000000.5);
    EXPECT_EQ(
        DiskImageCache::keyText(dir.path() + QStringLiteral("/DCIM/../DCIM/IMG_0001.JPG"), 420),
        standardized + QStringLiteral("|1700000000.5|2345|420"));
    // A whole second still carries its .0, which keeps the key text in one form.
    setTimes(standardized, 1700000000, 1700000000);
    EXPECT_EQ(DiskImageCache::keyText(standardized, 480),
        standardized + QStringLiteral("|1700000000.0|2345|480"));

    // The digest is the SHA-256 that sha256sum gives for the same text.
    const QString text = *DiskImageCache::keyText(standardized, 420);
    const QString key = *DiskImageCache::key(standardized, 420);
    // 32 digest bytes written as hexadecimal digits.
    EXPECT_EQ(key.size(), 64);
    if (hasTool(QStringLiteral("sha256sum"))) {
        // sha256sum prints the digest and then a file name; only the first 64 characters are
        // compared.
        const ToolResult sum = runTool(QStringLiteral("sha256sum"), {}, text.toUtf8());
        EXPECT_EQ(QString::fromLatin1(sum.out.left(64)), key);
    }

    // The pixel size is part of the key, so two sizes of one picture never share an entry.
    EXPECT_NE(*DiskImageCache::key(standardized, 420), *DiskImageCache::key(standardized, 480));
    // A file that does not exist has no modification time or size to build from, so there is no
    // key.
    EXPECT_FALSE(DiskImageCache::key(dir.filePath(QStringLiteral("gone.jpg")), 420));
}

TEST(DiskImageCache, AnEditedFileMissesAndTheOldEntryStays)
{
    TempDir files;
    TempDir cacheDir;
    DiskImageCache cache(cacheDir.path(), 0.82, 0);
    const QString file = files.write(QStringLiteral("a.jpg"), "one");
    const QString before = *DiskImageCache::key(file, 420);
    cache.write(picture(), before);
    const QImage back = cache.read(before);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(120, 80));
    // The entry is a JPEG, so the blue of 220 may come back slightly off.
    EXPECT_NEAR(back.pixelColor(60, 40).blue(), 220, 6);

    // The new content has 6 bytes instead of 3, so the key changes even if both writes fall on the
    // same timestamp.
    files.write(QStringLiteral("a.jpg"), "edited");
    const QString after = *DiskImageCache::key(file, 420);
    EXPECT_NE(after, before);
    EXPECT_TRUE(cache.read(after).isNull());
    // A new key does not remove the entry under the old one; that is left to pruning or clearing.
    EXPECT_TRUE(QFileInfo::exists(cache.entryPath(before)));
    // Nothing but the entry is left in the folder.
    EXPECT_EQ(QDir(cacheDir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { before + QStringLiteral(".jpg") });
}

TEST(DiskImageCache, DamagedEntriesMissAndFailedWritesLeaveNothing)
{
    TempDir cacheDir;
    DiskImageCache cache(cacheDir.path(), 0.82, 0);
    cacheDir.write(QStringLiteral("abc.jpg"), "damaged");
    EXPECT_TRUE(cache.read(QStringLiteral("abc")).isNull());
    // Writing under the same key must replace the damaged file, not keep it because the name is
    // taken.
    cache.write(picture(), QStringLiteral("abc"));
    EXPECT_FALSE(cache.read(QStringLiteral("abc")).isNull());

    DiskImageCache missing(cacheDir.filePath(QStringLiteral("gone")), 0.82, 0);
    // The folder is removed after the cache is built, so the write below finds it gone whether or
    // not the constructor made it.
    QDir(missing.dir()).removeRecursively();
    missing.write(picture(), QStringLiteral("k"));
    EXPECT_FALSE(QFileInfo::exists(missing.dir()));

    cache.writeAsync(picture(), QStringLiteral("later"));
    // The entry is written in the background; reading before this wait could miss it.
    cache.waitForWrites();
    EXPECT_FALSE(cache.read(QStringLiteral("later")).isNull());
    EXPECT_GT(cache.totalSize(), 0);
    // The leading dot hides this file, so the listing below asks for hidden files too; clear must
    // remove leftovers as well as entries.
    cacheDir.write(QStringLiteral(".abc.0000.tmp"), "left by a crash");
    cache.clear();
    EXPECT_EQ(cache.totalSize(), 0);
    EXPECT_TRUE(QDir(cacheDir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(DiskImageCache, PruneByAgeAndBySize)
{
    const double now = double(QDateTime::currentSecsSinceEpoch());
    const double day = 24 * 3600;
    TempDir cacheDir;
    // A cap of 1000 bytes: the trim goes down to 800.
    DiskImageCache capped(cacheDir.path(), 0.88, 1000);
    struct Entry
    {
        const char *name;
        double accessedDaysAgo;
    };
    // Five files of 300 bytes make 1500 bytes. The names are not in order of age, so removal by
    // name would give a different result.
    const Entry entries[]
        = { { "a.jpg", 1 }, { "b.jpg", 5 }, { "c.jpg", 3 }, { "d.jpg", 2 }, { "old.jpg", 100 } };
    auto fill = [&] {
        for (const Entry &entry : entries) {
            const QString path
                = cacheDir.write(QString::fromLatin1(entry.name), QByteArray(300, 'x'));
            // Set after the write, which would reset the times. Both times are alike, so the
            // expected result holds whichever one pruning goes by.
            setTimes(path, now - entry.accessedDaysAgo * day, now - entry.accessedDaysAgo * day);
        }
    };
    auto names = [&] { return QDir(cacheDir.path()).entryList(QDir::Files, QDir::Name); };

    fill();
    capped.prune(90); // old.jpg goes by age; 1200 bytes remain, over the cap: b, then c go
    // Dropping b.jpg leaves 900 bytes, under the cap of 1000 but still over the target of 800, so
    // c.jpg goes too and 600 remain.
    EXPECT_EQ(names(), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("d.jpg") }));

    // Told to stop (the quit), it ends before removing anything more.
    capped.clear();
    fill();
    capped.prune(90, [] { return true; });
    EXPECT_EQ(names().size(), 5);
    // Stopped once the age pass is done: the size cap's trim is left for the next time.
    int checks = 0;
    // The folder still holds all five files from the stopped call above. The check answers no five
    // times, enough for the age pass over them, and yes from the sixth on.
    capped.prune(90, [&checks] { return ++checks > 5; });
    // Only old.jpg is gone: the 1200 bytes left are over the cap and stay so.
    EXPECT_EQ(names().size(), 4);

    capped.clear();
    fill();
    // By size alone the oldest go first: old.jpg, b.jpg and c.jpg take 1500 bytes down to 1200,
    // 900 and 600.
    capped.prune(0); // "Nunca": nothing by age, but the size cap still trims to 800 bytes
    EXPECT_EQ(names(), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("d.jpg") }));

    // Without a cap only age counts.
    DiskImageCache uncapped(cacheDir.path(), 0.82, 0);
    uncapped.clear();
    fill();
    uncapped.prune(0);
    EXPECT_EQ(names().size(), 5);
    // With a limit of 4 days, b.jpg at 5 and old.jpg at 100 go, while c.jpg at 3 stays.
    uncapped.prune(4);
    EXPECT_EQ(names(),
        (QStringList {
            QStringLiteral("a.jpg"), QStringLiteral("c.jpg"), QStringLiteral("d.jpg") }));
}

TEST(DiskImageCache, AgesReachingBefore1970RemoveNothingByAge)
{
    const double now = double(QDateTime::currentSecsSinceEpoch());
    TempDir cacheDir;
    DiskImageCache uncapped(cacheDir.path(), 0.82, 0);
    const QString path = cacheDir.write(QStringLiteral("entry.jpg"), QByteArray(300, 'x'));
    // Stored settings are not checked against the choices offered: a huge count of days is
    // read as it stands.
    for (const int days : { 200'000, 1'000'000, std::numeric_limits<int>::max() }) {
        // At 100 days old, the file would be removed if the cutoff wrapped round to a recent time.
        // Even 200,000 days are 17,280,000,000 seconds, more than a 32-bit int holds.
        setTimes(path, now - 100 * 24 * 3600, now - 100 * 24 * 3600);
        uncapped.prune(days);
        EXPECT_TRUE(QFileInfo::exists(path)) << days;
    }
}

TEST(DiskImageCache, ThumbnailsGoThroughTheThumbnailCache)
{
    TempDir dir;
    FixtureMaker::JpegOptions options;
    options.size = QSize(1200, 800);
    const QString path = dir.filePath(QStringLiteral("IMG_1.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));

    const ImagePipeline::ThumbResult first = ImagePipeline::thumbWork(path, false);
    EXPECT_FALSE(first.fromDisk);
    EXPECT_EQ(first.decoded.label, ImagePipeline::labelJpeg);
    // The longer side is brought to 420 and the other follows: 800 x 420 / 1200 = 280.
    EXPECT_EQ(first.decoded.image.size(), QSize(420, 280));
    // Qt's test mode moves the standard folders under .qttest, hence the second place accepted.
    EXPECT_TRUE(DiskImageCache::thumbs().dir().startsWith(qEnvironmentVariable("XDG_CACHE_HOME"))
        || DiskImageCache::thumbs().dir().contains(QLatin1String(".qttest")));

    // The file is unchanged, so its key is the same and the entry left by the first call must
    // answer.
    const ImagePipeline::ThumbResult second = ImagePipeline::thumbWork(path, false);
    EXPECT_TRUE(second.fromDisk);
    EXPECT_EQ(second.decoded.label, ImagePipeline::labelDiskCache);
    EXPECT_EQ(second.decoded.image.size(), QSize(420, 280));
}

TEST(DiskImageCache, ThumbnailsNeverWaitForTheirDiskWrites)
{
    // The cache's writer held at a write the test controls (a slow disk), or every write failing
    // (a full disk): either way every thumbnail arrives, and the held writes land once released.
    struct Case
    {
        const char *what;
        bool hold;
        bool fail;
    };
    for (const Case c :
        { Case { "slow writes", true, false }, Case { "failing writes", false, true } }) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        QList<std::shared_ptr<Photo>> photos;
        for (int i = 0; i < 4; ++i) {
            FixtureMaker::JpegOptions options;
            options.size = QSize(1200, 800);
            options.fill = QColor(30 * i, 90, 200);
            const QString path = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
            ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
            photos.append(fakePhoto(path));
        }

        // Guards released and writes, which the cache's writer and the test both touch.
        std::mutex lock;
        std::condition_variable changed;
        // The failing case starts released, so its hook never waits.
        bool released = !c.hold;
        int writes = 0;
        // Called for a write before it lands: it counts the call, wakes the test, then blocks
        // until released. Returning false makes the write fail.
        DiskImageCache::setWriteHookForTesting([&](const QString &) {
            std::unique_lock locker(lock);
            ++writes;
            changed.notify_all();
            changed.wait(locker, [&] { return released; });
            return !c.fail;
        });
        const auto unhook = qScopeGuard([] { DiskImageCache::setWriteHookForTesting({}); });
        const auto release = [&] {
            std::lock_guard locker(lock);
            released = true;
            changed.notify_all();
        };
        // Declared after unhook, so it runs first on leaving: a held writer is let go before the
        // hook is removed and before the lock and condition go away.
        const auto releaseOnFailure = qScopeGuard(release);
        DiskImageCache &cache = DiskImageCache::thumbs();
        if (c.hold) {
            // The writer is busy with another write before the first thumbnail is asked for.
            cache.writeAsync(picture(), QStringLiteral("held-by-the-test"));
            std::unique_lock locker(lock);
            // Waits until the writer is inside the hook, so that the thumbnails' own writes are
            // sure to queue behind it.
            ASSERT_TRUE(
                changed.wait_for(locker, std::chrono::seconds(20), [&] { return writes == 1; }));
        }

        Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
        ImagePipeline pipeline(preferences);
        QList<QFuture<QImage>> futures;
        for (const std::shared_ptr<Photo> &photo : photos)
            futures.append(pipeline.thumbnail(photo));
        // The writer is still held here, so a thumbnail that waited for its disk write would not
        // arrive.
        for (const QFuture<QImage> &future : futures)
            EXPECT_EQ(awaitImage(future).size(), QSize(420, 280));
        if (c.hold) {
            std::lock_guard locker(lock);
            // Still only the test's own write: none of the thumbnails' writes has reached the
            // hook.
            EXPECT_EQ(writes, 1);
        }

        release();
        // Must come after the release, or it would wait for a writer that is itself waiting for
        // the test.
        cache.waitForWrites();
        for (const std::shared_ptr<Photo> &photo : photos) {
            const QString entry = cache.entryPath(*DiskImageCache::key(photo->previewURL(), 420));
            // Entries exist exactly when writes were allowed to succeed.
            EXPECT_EQ(QFileInfo::exists(entry), !c.fail) << entry.toStdString();
            if (!c.fail) {
                EXPECT_EQ(cache.read(*DiskImageCache::key(photo->previewURL(), 420)).size(),
                    QSize(420, 280));
            }
        }
        // A failed write leaves no temporary file behind.
        EXPECT_TRUE(QDir(cache.dir())
                        .entryList({ QStringLiteral("*.tmp") }, QDir::Files | QDir::Hidden)
                        .isEmpty());
        // Stopped while the photos and the temporary folder it works on still exist.
        pipeline.shutDown();
    }
}
