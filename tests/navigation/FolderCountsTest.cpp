// The folder counts of the tiles: what one folder counts on disk, the count texts, and the
// loading of counts off the main thread that drops the results of tiles gone from view.

#include "NavigationTestSupport.h"

#include "model/FolderScan.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/AppState.h"
#include "model/GroupedNumber.h"
#include "model/ScanResult.h"
#include "navigation/FolderCountText.h"
#include "navigation/FolderCoverCache.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using NavigationTest::makeFolder;
using NavigationTest::waitUntil;

void touch(const QString &path, const QByteArray &content = QByteArrayLiteral("x"))
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// Removes, when the test ends, entries whose names Qt cannot reach (QTemporaryDir leaves them).
struct UnlinkedAtEnd
{
    QList<QByteArray> paths;
    ~UnlinkedAtEnd()
    {
        for (const QByteArray &path : std::as_const(paths))
            ::unlink(path.constData());
    }
};

TEST(FolderCountsOnDisk, AFolderOfEveryKindOfEntry)
{
    TempDir dir;
    const QString root = makeFolder(dir.filePath(QStringLiteral("Sesion")));
    // A pair counts once, also across letter case; videos count; sidecars and other files not.
    for (const char *name : { "A.CR2", "A.JPG", "B.jpg", "b.NEF", "C.mov", "D.heic", "E.xmp",
             "notas.txt", "sin-extension", "F.tar.jpg" })
        touch(root + QLatin1Char('/') + QString::fromLatin1(name));
    // Hidden entries are not there at all.
    touch(root + QStringLiteral("/.G.jpg"));
    makeFolder(root + QStringLiteral("/.oculta"));
    // Folders count as folders, also one named like an image.
    makeFolder(root + QStringLiteral("/Boda"));
    makeFolder(root + QStringLiteral("/X.jpg"));
    makeFolder(root + QStringLiteral("/Boda/Dentro"));
    // A link is never a folder; one named like an image counts as one, as its name says.
    ASSERT_EQ(::symlink(QFile::encodeName(root + QStringLiteral("/Boda")).constData(),
                  QFile::encodeName(root + QStringLiteral("/enlace")).constData()),
        0);
    const QByteArray danglingLink = QFile::encodeName(root + QStringLiteral("/H.png"));
    ASSERT_EQ(::symlink("/nada/que/ver", danglingLink.constData()), 0);

    const FolderCounts counts = FolderCoverCache::countContents(root);
    // A (CR2+JPG), B (jpg+NEF), C, D, F.tar, H
    EXPECT_EQ(counts.photos, 6);
    EXPECT_EQ(counts.folders, 2);

    // find, the system's own walker, agrees on the folders.
    if (hasTool(QStringLiteral("find"))) {
        const ToolResult found = runTool(QStringLiteral("find"),
            { root, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                QStringLiteral("1"), QStringLiteral("-type"), QStringLiteral("d"),
                QStringLiteral("!"), QStringLiteral("-name"), QStringLiteral(".*") });
        ASSERT_EQ(found.exitCode, 0);
        EXPECT_EQ(found.out.trimmed().split('\n').size(), counts.folders);
    }
}

// The tile of a folder counts the photos the folder shows when it opens: pairs once, a still
// and a video of one name twice, names alike but for letter case or for bytes that are not
// UTF-8 each once, and neither folders nor FIFOs named like photos.
TEST(FolderCountsOnDisk, TheTileCountsWhatTheFolderScanShows)
{
    struct Case
    {
        const char *what;
        QList<QByteArray> files;
        int photos;
    };
    const QList<Case> cases = {
        { "a RAW and its JPEG", { "A.CR2", "a.jpg", "A.xmp" }, 1 },
        { "a still and a video of one name", { "QuickTime.heic", "QuickTime.mov" }, 2 },
        { "two videos of one name", { "CLIP.MP4", "CLIP.MOV" }, 1 },
        { "names alike but for letter case", { "dup.JPG", "Dup.jpg", "dup.CR2" }, 2 },
        { "names alike but for a byte that is not UTF-8", { "bad\xff.jpg", "bad\xfe.jpg" }, 2 },
        { "everything together",
            { "A.CR2", "a.jpg", "QuickTime.heic", "QuickTime.mov", "dup.JPG", "Dup.jpg",
                "bad\xff.jpg", "bad\xfe.jpg", "notas.txt", ".oculta.jpg" },
            7 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        UnlinkedAtEnd unlinked;
        const QString root = makeFolder(dir.filePath(QStringLiteral("Sesion")));
        const QByteArray rootBytes = QFile::encodeName(root);
        for (const QByteArray &name : c.files) {
            const QByteArray path = rootBytes + '/' + name;
            std::FILE *file = std::fopen(path.constData(), "wb");
            ASSERT_NE(file, nullptr);
            std::fputc('x', file);
            std::fclose(file);
            unlinked.paths.append(path);
        }
        makeFolder(root + QStringLiteral("/Album.jpg"));
        const QByteArray fifo = rootBytes + "/tubo.jpg";
        ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

        const FolderCounts counts = FolderCoverCache::countContents(root);
        const ScanResult scan = scanFolderWithSubfolderList(root);
        EXPECT_EQ(counts.photos, c.photos);
        EXPECT_EQ(counts.photos, scan.items.size());
        EXPECT_EQ(counts.folders, scan.subfolders.size());
        EXPECT_EQ(counts.folders, 1);
    }
}

TEST(FolderCountsOnDisk, FoldersThatCannotBeListedCountNothing)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("foto.jpg"));
    touch(file);
    const QString locked = makeFolder(dir.filePath(QStringLiteral("cerrada")));
    touch(locked + QStringLiteral("/A.jpg"));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const struct
    {
        const char *name;
        QString path;
    } cases[] = {
        { "missing", dir.filePath(QStringLiteral("no-existe")) },
        { "a file", file },
        { "empty", makeFolder(dir.filePath(QStringLiteral("vacia"))) },
        { "unreadable", locked },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        if (std::string(test.name) == "unreadable" && ::geteuid() == 0)
            continue; // the superuser reads every folder
        EXPECT_EQ(FolderCoverCache::countContents(test.path), (FolderCounts { 0, 0 }));
    }
    QFile::setPermissions(
        locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FolderCountText, Lines)
{
    const struct
    {
        std::optional<FolderCounts> counts;
        QString line;
    } cases[] = {
        { std::nullopt, QStringLiteral(" ") },
        { FolderCounts { 1, 0 }, QStringLiteral("1 imagen") },
        { FolderCounts { 0, 2 }, QStringLiteral("2 carpetas") },
        { FolderCounts { 0, 1 }, QStringLiteral("1 carpeta") },
        { FolderCounts { 12345, 1 }, QStringLiteral("12.345 imágenes · 1 carpeta") },
        { FolderCounts { 2, 1234 }, QStringLiteral("2 imágenes · 1234 carpetas") },
        { FolderCounts { 1234567, 3 }, QStringLiteral("1.234.567 imágenes · 3 carpetas") },
        { FolderCounts { 0, 0 }, QStringLiteral("Vacía") },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.line.toStdString());
        EXPECT_EQ(FolderCountText::tileLine(test.counts), test.line);
    }
}

TEST(FolderCountText, SummariesAndPhotoCounts)
{
    EXPECT_EQ(FolderCountText::gridSummary(1, 3, true), QStringLiteral("1 carpeta · 3 archivos"));
    EXPECT_EQ(FolderCountText::gridSummary(1, 3, false), QStringLiteral("1 carpeta"));
    EXPECT_EQ(FolderCountText::gridSummary(0, 1, true), QStringLiteral("1 archivo"));
    EXPECT_EQ(FolderCountText::gridSummary(12345, 0, true), QStringLiteral("12345 carpetas"));
    EXPECT_EQ(FolderCountText::gridSummary(0, 0, true), QString());
    EXPECT_EQ(FolderCountText::photoCount(1), QStringLiteral("1 imagen"));
    EXPECT_EQ(FolderCountText::photoCount(2), QStringLiteral("2 imágenes"));
    EXPECT_EQ(FolderCountText::photoCount(999), QStringLiteral("999 imágenes"));
    EXPECT_EQ(FolderCountText::photoCount(1234), QStringLiteral("1.234 imágenes"));
    EXPECT_EQ(FolderCountText::photoCount(12345), QStringLiteral("12.345 imágenes"));
    EXPECT_EQ(FolderCountText::photoCount(100000), QStringLiteral("100.000 imágenes"));
    EXPECT_EQ(groupedNumber(-1234567), QStringLiteral("-1.234.567"));
    EXPECT_EQ(groupedNumber(std::numeric_limits<qint64>::min()),
        QStringLiteral("-9.223.372.036.854.775.808"));
}

// A counter that holds every count until the test lets it go (never past a deadline) and says
// how often each folder was counted.
class GatedCounter final
{
public:
    FolderCounts count(const QString &path)
    {
        std::unique_lock locker(m_lock);
        m_counted.append(path);
        m_changed.wait_for(locker, std::chrono::seconds(10), [this] { return m_open; });
        ++m_done;
        return { int(path.size()), 1 };
    }
    void open()
    {
        {
            std::lock_guard locker(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    int done() const
    {
        std::lock_guard locker(m_lock);
        return m_done;
    }
    int times(const QString &path) const
    {
        std::lock_guard locker(m_lock);
        return int(m_counted.count(path));
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QStringList m_counted;
    int m_done = 0;
    bool m_open = false;
};

TEST(FolderCountTasks, ResultsOfTilesGoneFromViewAreDropped)
{
    FolderCoverCache cache;
    auto counter = std::make_shared<GatedCounter>();
    FolderCountTasks tasks(cache, [counter](const QString &path) { return counter->count(path); });
    QSignalSpy ready(&tasks, &FolderCountTasks::countsReady);
    const QString kept = QStringLiteral("/fotos/queda");
    const QString gone = QStringLiteral("/fotos/se-va");

    tasks.setInView({ kept, gone });
    ASSERT_TRUE(waitUntil([&] { return counter->times(kept) == 1 && counter->times(gone) == 1; }));
    EXPECT_FALSE(tasks.counts(kept));
    // The second tile scrolls away before its count comes back.
    tasks.setInView({ kept });
    EXPECT_FALSE(tasks.isCounting(gone));
    counter->open();
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(ready.at(0).at(0).toString(), kept);
    EXPECT_EQ(cache.counts(kept), (FolderCounts { int(kept.size()), 1 }));
    // Let the dropped count end too (its watcher goes once it has come back): it is neither
    // stored nor announced.
    ASSERT_TRUE(waitUntil([&] {
        return counter->done() == 2 && tasks.findChildren<QFutureWatcherBase *>().isEmpty();
    }));
    EXPECT_FALSE(cache.counts(gone));
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(tasks.runningCount(), 0);

    // Back in view, it is counted again; a folder counted once is not.
    tasks.setInView({ kept, gone });
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 2; }));
    EXPECT_EQ(counter->times(gone), 2);
    EXPECT_EQ(counter->times(kept), 1);
    EXPECT_EQ(cache.counts(gone), (FolderCounts { int(gone.size()), 1 }));
}

TEST(FolderCountTasks, ACountedFolderKeepsItsNumbersForTheRun)
{
    TempDir dir;
    const QString folder = makeFolder(dir.filePath(QStringLiteral("Boda")));
    touch(folder + QStringLiteral("/A.jpg"));
    FolderCoverCache cache;
    FolderCountTasks tasks(cache, &FolderCoverCache::countContents);
    QSignalSpy ready(&tasks, &FolderCountTasks::countsReady);
    tasks.setInView({ folder });
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(tasks.counts(folder), (FolderCounts { 1, 0 }));

    touch(folder + QStringLiteral("/B.jpg"));
    makeFolder(folder + QStringLiteral("/Nueva"));
    tasks.setInView({});
    tasks.setInView({ folder });
    EXPECT_FALSE(tasks.isCounting(folder));
    EXPECT_EQ(tasks.counts(folder), (FolderCounts { 1, 0 }));

    // Another view over the same cache sees them at once.
    FolderCountTasks other(cache, &FolderCoverCache::countContents);
    other.setInView({ folder });
    EXPECT_EQ(other.runningCount(), 0);
    EXPECT_EQ(other.counts(folder), (FolderCounts { 1, 0 }));
}

TEST(FolderCountTasks, ARecountReadsTheFoldersAgain)
{
    TempDir dir;
    const QString shown = makeFolder(dir.filePath(QStringLiteral("Boda")));
    const QString hidden = makeFolder(dir.filePath(QStringLiteral("Viaje")));
    touch(shown + QStringLiteral("/A.jpg"));
    touch(hidden + QStringLiteral("/A.jpg"));
    FolderCoverCache cache;
    FolderCountTasks tasks(cache, &FolderCoverCache::countContents);
    QSignalSpy ready(&tasks, &FolderCountTasks::countsReady);
    tasks.setInView({ shown, hidden });
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 2; }));
    tasks.setInView({ shown });

    // The application wrote into both.
    touch(shown + QStringLiteral("/B.jpg"));
    touch(hidden + QStringLiteral("/B.jpg"));
    tasks.recount({ shown, hidden });
    // The tile in view keeps its numbers until the new ones come; the other is forgotten.
    EXPECT_TRUE(tasks.isCounting(shown));
    EXPECT_EQ(tasks.counts(shown), (FolderCounts { 1, 0 }));
    EXPECT_FALSE(tasks.isCounting(hidden));
    EXPECT_FALSE(cache.counts(hidden));
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 3; }));
    EXPECT_EQ(tasks.counts(shown), (FolderCounts { 2, 0 }));
    tasks.setInView({ shown, hidden });
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 4; }));
    EXPECT_EQ(tasks.counts(hidden), (FolderCounts { 2, 0 }));
}

TEST(FolderCountTasks, AWriteRecountsTheFolderAndThoseHoldingIt)
{
    TempDir dir;
    const QString shoot = makeFolder(dir.filePath(QStringLiteral("Boda")));
    const QString day = makeFolder(shoot + QStringLiteral("/Sabado"));
    const QString other = makeFolder(dir.filePath(QStringLiteral("Viaje")));
    const QString away = makeFolder(shoot + QStringLiteral("/Domingo"));
    FolderCoverCache cache;
    FolderCountTasks tasks(cache, &FolderCoverCache::countContents);
    QSignalSpy ready(&tasks, &FolderCountTasks::countsReady);
    tasks.setInView({ shoot, day, other, away });
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 4; }));
    tasks.setInView({ shoot, day, other });

    // A folder made inside "Sabado" with a photo in it.
    const QString made = makeFolder(day + QStringLiteral("/Entregas"));
    touch(made + QStringLiteral("/A.jpg"));
    tasks.recountWritten({ made });
    // "Sabado" and "Boda" hold it: counted again, showing their numbers meanwhile; "Viaje"
    // and "Domingo" are left alone.
    EXPECT_TRUE(tasks.isCounting(day));
    EXPECT_TRUE(tasks.isCounting(shoot));
    EXPECT_FALSE(tasks.isCounting(other));
    EXPECT_EQ(tasks.counts(day), (FolderCounts { 0, 0 }));
    EXPECT_TRUE(cache.counts(away));
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 6; }));
    EXPECT_EQ(tasks.counts(day), (FolderCounts { 0, 1 }));
    EXPECT_EQ(tasks.counts(shoot), (FolderCounts { 0, 2 }));

    // A write into a folder counted but out of view forgets its numbers until it shows again;
    // the way a folder is written (a trailing "/") does not matter.
    touch(away + QStringLiteral("/B.jpg"));
    tasks.recountWritten({ away + QStringLiteral("/") });
    EXPECT_FALSE(cache.counts(away));
    EXPECT_TRUE(tasks.isCounting(shoot));
}

TEST(FolderCountTasks, ALoaderThatGoesAwayLeavesNothingBehind)
{
    FolderCoverCache cache;
    auto counter = std::make_shared<GatedCounter>();
    {
        FolderCountTasks tasks(
            cache, [counter](const QString &path) { return counter->count(path); });
        tasks.setInView({ QStringLiteral("/fotos/a") });
        ASSERT_TRUE(waitUntil([&] { return counter->times(QStringLiteral("/fotos/a")) == 1; }));
    }
    counter->open();
    ASSERT_TRUE(waitUntil([&] { return counter->done() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.size(), 0);
}

} // namespace
