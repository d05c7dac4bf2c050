/*
 * Runs whole exports on real files and compares what the runner reports with what is left on disk.
 * A typical test makes small JPEGs in a temporary folder, starts a runner, keeps the event loop
 * going until the completion is called, and then reads the counts, paths and errors. Workers
 * finish in no fixed order, so results from several items are compared as sets, counts or sorted
 * names. Hooks step in at set points to cancel a run or to fail a write. The worker count and the
 * race for a name are checked without a run.
 */
#include "export/ExportAccumulator.h"
#include "export/ExportRunner.h"
#include "platform/files/AtomicFile.h"

#include "support/FixtureMaker.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

// Only an upper limit for a run that hangs: a wait ends as soon as its condition holds.
constexpr int waitMs = 120000;

// The mode says how the value is read: 2048 with longSide is in pixels, 80 with percent is a share
// of the original.
ExportSize sized(const QString &name, SizeMode mode, qint64 value)
{
    ExportSize size;
    size.name = name;
    size.mode = mode;
    size.value = value;
    return size;
}

// completeBaseName cuts at the last dot only, so "a.b.jpg" gives "a.b". The item's naming values
// stay unset, since no test here renames by a pattern.
ExportItem plainItemFor(const QString &path)
{
    const QFileInfo info(path);
    ExportItem item;
    item.source = info.absoluteFilePath();
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    return item;
}

// Small JPEGs named name0.jpg, name1.jpg... in `folder`.
QList<ExportItem> photos(const TempDir &dir, const QString &folder, int count,
    const QString &name = QStringLiteral("IMG_"))
{
    QList<ExportItem> items;
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(
            folder + QLatin1Char('/') + name + QString::number(i) + QStringLiteral(".jpg"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        FixtureMaker::JpegOptions options;
        // Small enough to export quickly, while a whole copy is still well over the 100 bytes that
        // some tests use to tell it from an empty file.
        options.size = QSize(120, 80);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
        items.append(plainItemFor(path));
    }
    return items;
}

// What the completion handed over. The flag is separate because an empty list is a valid result
// and must not look like a completion that never came.
struct Finished
{
    bool called = false;
    QList<qint64> items;
};

// Starts the run and waits for its completion.
Finished runToEnd(
    ExportRunner &runner, const QList<ExportItem> &items, const ExportSettings &settings)
{
    // The callback holds a share of this, so a completion that comes after the wait timed out
    // still writes to living memory.
    auto finished = std::make_shared<Finished>();
    runner.start(items, settings, [finished](const QList<qint64> &indexes) {
        finished->called = true;
        finished->items = indexes;
    });
    // qWaitFor handles events while it waits; blocking this thread instead would keep queued
    // completions from being delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished->called; }, waitMs));
    EXPECT_EQ(runner.phase(), ExportRunner::Phase::finished);
    return *finished;
}

// An unreadable file gives an empty array, which can't equal a real digest, so a source that
// vanished counts as changed.
QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Hidden files are listed so that a leftover temporary file is noticed. Subfolders are not
// entered, and a missing folder gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ExportRunWorkers, FollowTheProcessorsAndTheHeaviestSize)
{
    struct Case
    {
        int processors;
        QList<ExportSize> sizes;
        int workers;
    };
    const ExportSize web = sized(QStringLiteral("Web"), SizeMode::longSide, 2048);
    // The results follow half the processors, never below 2 and with a ceiling of 6, or of 4 once
    // any size is original or above 60 percent. For 12 processors that is 6 with Web alone, but 4
    // when Alta is added. For 16, half is 8, cut to 6 at 60 percent and to 4 at 61. For 3 or 1,
    // half is too little and 2 is used.
    const QList<Case> cases {
        { 4, { sized(QStringLiteral("P"), SizeMode::percent, 80) }, 2 },
        { 12, { web }, 6 },
        { 12, { web, sized(QStringLiteral("Alta"), SizeMode::original, 100) }, 4 },
        { 16, { sized(QStringLiteral("P"), SizeMode::percent, 60) }, 6 },
        { 16, { sized(QStringLiteral("P"), SizeMode::percent, 61) }, 4 },
        { 8, { web }, 4 },
        { 3, { web }, 2 },
        { 1, { web }, 2 },
        { 2, {}, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.processors);
        EXPECT_EQ(ExportRunner::workerCount(c.sizes, c.processors), c.workers);
    }
}

TEST(ExportRun, WritesEveryItemInEverySizeAndPublishesTheResults)
{
    TempDir dir;
    const QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 5);
    ExportSettings settings;
    // Five photos in two sizes make the ten jobs expected below.
    settings.sizes = { sized(QStringLiteral("Web"), SizeMode::longSide, 60),
        sized(QStringLiteral("Alta"), SizeMode::original, 100) };
    ExportRunner runner;
    QList<qint64> progress;
    // Keeps the count seen at each signal. How many signals come is not checked, only that the
    // last one shows the final count.
    QObject::connect(&runner, &ExportRunner::doneChanged, [&] { progress.append(runner.done()); });
    const Finished finished = runToEnd(runner, items, settings);
    EXPECT_EQ(runner.total(), 10);
    EXPECT_EQ(runner.done(), 10);
    EXPECT_EQ(runner.written().size(), 10);
    EXPECT_TRUE(runner.errors().isEmpty());
    EXPECT_FALSE(runner.cancelled());
    // Compared as a set, because items complete in whatever order the workers reach the end. An
    // item appears once, not once per size.
    EXPECT_EQ(QSet<qint64>(finished.items.cbegin(), finished.items.cend()),
        (QSet<qint64> { 0, 1, 2, 3, 4 }));
    const QString exported = dir.filePath(QStringLiteral("Fotos/Exportadas"));
    // The folders come sorted, Alta before Web, although the settings list Web first.
    EXPECT_EQ(runner.folders(),
        (QStringList { exported + QStringLiteral("/Alta"), exported + QStringLiteral("/Web") }));
    qint64 bytes = 0;
    for (const QString &path : runner.written()) {
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        bytes += QFileInfo(path).size();
    }
    // The runner's sum has to match the sizes of the finished files on disk.
    EXPECT_EQ(runner.bytes(), bytes);
    EXPECT_EQ(filesIn(exported + QStringLiteral("/Web")).size(), 5);
    EXPECT_EQ(filesIn(exported + QStringLiteral("/Alta")).size(), 5);
    // Stops here when no signal came, as last() needs a list with something in it.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 10);
}

TEST(ExportRun, NoItemOrNoSizeWritesNothingAndFinishes)
{
    TempDir dir;
    ExportSettings noSize;
    // Switches off the one size the defaults have; the size is still in the list, but there is
    // nothing to export.
    noSize.sizes.first().enabled = false;
    const QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 1);
    for (const auto &[list, settings] :
        { std::pair { QList<ExportItem>(), ExportSettings() }, std::pair { items, noSize } }) {
        ExportRunner runner;
        // Even an empty run has to call the completion and reach the finished phase, which
        // runToEnd checks.
        const Finished finished = runToEnd(runner, list, settings);
        EXPECT_EQ(runner.total(), 0);
        EXPECT_TRUE(runner.written().isEmpty());
        EXPECT_TRUE(finished.items.isEmpty());
    }
    // Nothing was to be written, so the destination folder must not have been made either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Fotos/Exportadas"))));
}

TEST(ExportRun, AnUnreadableItemFailsOncePerSizeAndIsNotInTheCompletion)
{
    TempDir dir;
    QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 1);
    // Put first, so that the unreadable item has index 0 and the good one index 1, the only index
    // the completion may list.
    items.prepend(plainItemFor(dir.write(QStringLiteral("Fotos/DSC_1234.JPG"), "not a picture")));
    ExportSettings settings;
    settings.sizes = { sized(QStringLiteral("Web"), SizeMode::longSide, 60),
        sized(QStringLiteral("Grande"), SizeMode::longSide, 100) };
    ExportRunner runner;
    const Finished finished = runToEnd(runner, items, settings);
    // Both errors belong to one item, so their order is that of the sizes. Each names the source
    // file with its extension and then the size.
    EXPECT_EQ(runner.errors(),
        (QStringList { QStringLiteral("DSC_1234.JPG (Web): no se pudo leer la imagen"),
            QStringLiteral("DSC_1234.JPG (Grande): no se pudo leer la imagen") }));
    // Failed jobs count as done too: of the four jobs, two fail and two are written.
    EXPECT_EQ(runner.done(), runner.total());
    EXPECT_EQ(runner.written().size(), 2);
    EXPECT_EQ(finished.items, QList<qint64> { 1 });
}

TEST(ExportRun, SkipWithEveryNameTakenSkipsEverything)
{
    TempDir dir;
    const QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 3);
    // The names taken differ from the planned ones in letter case, as IMG_0.JPG does from
    // IMG_0.jpg, and must still count as taken.
    for (const ExportItem &item : items)
        dir.write(QStringLiteral("Fotos/Exportadas/") + item.originalBase.toUpper()
                + QStringLiteral(".JPG"),
            "taken");
    ExportSettings settings;
    settings.conflict = ConflictMode::skip;
    ExportRunner runner;
    const Finished finished = runToEnd(runner, items, settings);
    // Skipped jobs are part of the total, so here the two numbers meet at 3.
    EXPECT_EQ(runner.skipped(), runner.total());
    EXPECT_EQ(runner.skipped(), 3);
    EXPECT_TRUE(runner.written().isEmpty());
    EXPECT_TRUE(runner.errors().isEmpty());
    // An item with no copy written is not reported as exported, though skipping is no error.
    EXPECT_TRUE(finished.items.isEmpty());
    // Still the three files from before: no numbered copy was put beside them.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("Fotos/Exportadas"))).size(), 3);
}

TEST(ExportRun, CancelKeepsAndListsTheFilesWritten)
{
    TempDir dir;
    // Far more than the three copies after which the hook cancels, so that plenty of jobs are
    // still waiting by then.
    const QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 24);
    ExportRunner runner;
    // Called as jobs finish, with the count so far. Using >= rather than == sets the flag again
    // for copies that finish after the third, which changes nothing.
    runner.setJobFinishedHook([](qint64 finished, CancelFlag &flag) {
        if (finished >= 3)
            flag.setCancelled(true);
    });
    auto finished = std::make_shared<Finished>();
    runner.start(items, ExportSettings(), [finished](const QList<qint64> &indexes) {
        finished->called = true;
        finished->items = indexes;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished->called; }, waitMs));
    EXPECT_TRUE(runner.cancelled());
    // Jobs given up are counted as done, so the progress reaches its end after a cancel as well.
    EXPECT_EQ(runner.done(), runner.total());
    // A range and not a number: copies already under way on other workers may still be finished
    // after the flag is set.
    EXPECT_GE(runner.written().size(), 3);
    EXPECT_LT(runner.written().size(), 24);
    // A job dropped by the cancel is neither an error nor a skip.
    EXPECT_TRUE(runner.errors().isEmpty());
    EXPECT_EQ(runner.skipped(), 0);
    QStringList names;
    for (const QString &path : runner.written())
        names.append(QFileInfo(path).fileName());
    names.sort();
    // Works both ways: each listed file is on disk, and no file is there that the runner doesn't
    // list, temporary ones included.
    EXPECT_EQ(filesIn(dir.filePath(QStringLiteral("Fotos/Exportadas"))), names);
}

TEST(ExportRun, ARunnerDestroyedMidRunPublishesNothingButTheFilesAreWhole)
{
    TempDir dir;
    const QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 8);
    bool called = false;
    {
        // On the heap, so that it can be destroyed while its run is still going.
        auto *runner = new ExportRunner;
        runner->start(items, ExportSettings(), [&called](const QList<qint64> &) { called = true; });
        delete runner;
    }
    // The workers outlive the runner. The wait has to come before the folder is read, and before
    // TempDir removes the files they are writing.
    ExportRunner::waitForRuns();
    // Delivers what was still queued for this thread, so a completion posted in spite of the
    // deletion would show up in the check below.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
    const QString exported = dir.filePath(QStringLiteral("Fotos/Exportadas"));
    const QStringList files = filesIn(exported);
    // Destroying the runner is not a cancel: all eight copies are still written.
    EXPECT_EQ(files.size(), 8);
    for (const QString &name : files)
        EXPECT_GT(QFileInfo(exported + QLatin1Char('/') + name).size(), 100) << name.toStdString();
}

TEST(ExportRun, TwoWorkersRacingForOneKeepBothNameGetTwoNames)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("out"));
    // The plain name is taken from the start, so both threads have to look for a number.
    dir.write(QStringLiteral("out/IMG_0001.jpg"), "existing");
    const QString candidate = folder + QStringLiteral("/IMG_0001.jpg");
    // A race doesn't show at every attempt, so it is tried many times.
    for (int round = 0; round < 20; ++round) {
        // A new accumulator each round, with no reservations left from the round before.
        ExportAccumulator results;
        std::atomic<int> ready { 0 };
        QString first;
        QString second;
        const auto racer = [&](QString &into) {
            // Each thread reports in and then spins until the other has too, so that both calls to
            // reserve start as close together as possible.
            ++ready;
            while (ready < 2) { }
            // A reservation without a path becomes an empty string and is checked after the join,
            // back on the test's thread.
            into = results.reserve(candidate, ConflictMode::keepBoth).path.value_or(QString());
        };
        // std::thread copies its arguments; std::ref makes the racer write to the variables of
        // this round.
        std::thread a(racer, std::ref(first));
        std::thread b(racer, std::ref(second));
        a.join();
        b.join();
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        EXPECT_NE(first, second);
        // Either thread may come first, so only the pair of names is fixed: -2 and -3.
        EXPECT_EQ(QSet<QString>({ first, second }),
            QSet<QString>({ folder + QStringLiteral("/IMG_0001-2.jpg"),
                folder + QStringLiteral("/IMG_0001-3.jpg") }));
        // The reservation is an empty file on disk, which holds the name until the copy takes its
        // place.
        EXPECT_EQ(QFileInfo(first).size(), 0);
        // Frees both numbers, or the next round would start at -4.
        QFile::remove(first);
        QFile::remove(second);
    }
    EXPECT_EQ(dir.read(QStringLiteral("out/IMG_0001.jpg")), QByteArray("existing"));
}

TEST(ExportRun, EqualNamesFromTwoFoldersBesideAnExistingCopyReplaceNothing)
{
    TempDir dir;
    // Gives a/IMG_0000.jpg and b/img_0000.jpg, which are the same name once letter case is set
    // aside, and the same as the file already in out.
    QList<ExportItem> items = photos(dir, QStringLiteral("a"), 1, QStringLiteral("IMG_000"));
    items += photos(dir, QStringLiteral("b"), 1, QStringLiteral("img_000"));
    const QString out = dir.mkdir(QStringLiteral("out"));
    dir.write(QStringLiteral("out/IMG_0000.jpg"), "existing");
    ExportSettings settings;
    settings.useSourceFolder = false;
    settings.destPath = out;
    settings.subfolder.clear();
    ExportRunner runner;
    runToEnd(runner, items, settings);
    EXPECT_TRUE(runner.errors().isEmpty());
    QStringList names = filesIn(out);
    // The existing file and one copy for each source; fewer would mean that something was
    // replaced.
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(names.contains(QStringLiteral("IMG_0000.jpg")));
    EXPECT_EQ(dir.read(QStringLiteral("out/IMG_0000.jpg")), QByteArray("existing"));
    // One is planned as img_0000-2; each reserves the first free number.
    names.removeAll(QStringLiteral("IMG_0000.jpg"));
    for (const QString &name : names)
        EXPECT_TRUE(name.startsWith(QStringLiteral("IMG_0000-"), Qt::CaseInsensitive))
            << name.toStdString();
}

TEST(ExportRun, ASourceIsNeverReplacedWhateverTheMode)
{
    // Both modes must give the same result, since overwrite acts as keepBoth beside the sources.
    for (const ConflictMode mode : { ConflictMode::overwrite, ConflictMode::keepBoth }) {
        SCOPED_TRACE(int(mode));
        TempDir dir;
        // The copy would be IMG_0003.jpg, which differs from this source only in the letter case
        // of its extension; the second source has exactly the name of its copy.
        const QString source = dir.filePath(QStringLiteral("IMG_0003.JPG"));
        FixtureMaker::JpegOptions options;
        options.size = QSize(90, 60);
        ASSERT_TRUE(FixtureMaker::writeJpeg(source, options));
        const QString lower = dir.filePath(QStringLiteral("img_0002.jpg"));
        ASSERT_TRUE(FixtureMaker::writeJpeg(lower, options));
        const QByteArray before = sha256(source);
        const QByteArray lowerBefore = sha256(lower);
        ExportSettings settings;
        // Without a subfolder the copies land beside their sources, where the names clash.
        settings.subfolder.clear();
        settings.conflict = mode;
        ExportRunner runner;
        runToEnd(runner, { plainItemFor(source), plainItemFor(lower) }, settings);
        EXPECT_TRUE(runner.errors().isEmpty());
        EXPECT_EQ(sha256(source), before);
        EXPECT_EQ(sha256(lower), lowerBefore);
        // Both copies get -2 and keep the letter case of their source's base, while the extension
        // is written in lower case.
        EXPECT_EQ(filesIn(dir.path()),
            (QStringList { QStringLiteral("IMG_0003-2.jpg"), QStringLiteral("IMG_0003.JPG"),
                QStringLiteral("img_0002-2.jpg"), QStringLiteral("img_0002.jpg") }));
    }
}

TEST(ExportRun, OverwriteElsewhereSendsTheOldFileToTheTrash)
{
    TempDir dir;
    const QList<ExportItem> items
        = photos(dir, QStringLiteral("Fotos"), 1, QStringLiteral("IMG_000"));
    const QString out = dir.mkdir(QStringLiteral("out"));
    dir.write(QStringLiteral("out/IMG_0000.JPG"), "old copy");
    ExportSettings settings;
    settings.useSourceFolder = false;
    settings.destPath = out;
    settings.subfolder.clear();
    settings.conflict = ConflictMode::overwrite;
    ExportRunner runner;
    runToEnd(runner, items, settings);
    EXPECT_TRUE(runner.errors().isEmpty());
    // The new copy has the name; the old one (named alike but for letter case) is gone from
    // the folder, so no two names differ only in case.
    EXPECT_EQ(filesIn(out), QStringList { QStringLiteral("IMG_0000.jpg") });
    EXPECT_GT(QFileInfo(out + QStringLiteral("/IMG_0000.jpg")).size(), 100);
    // The old file is in the home Trash, or in the Trash of the disk the folder is on.
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The Trash may rename a file and may hold others with a similar name, so the name only
    // narrows the search and the content decides.
    bool trashed = false;
    const QStringList trashes { home + QStringLiteral("/Trash/files"),
        QStringLiteral("/tmp/.Trash-%1/files").arg(::getuid()) };
    for (const QString &trash : trashes) {
        for (const QString &name : filesIn(trash)) {
            QFile file(trash + QLatin1Char('/') + name);
            if (name.startsWith(QStringLiteral("IMG_0000")) && file.open(QIODevice::ReadOnly)
                && file.readAll() == "old copy")
                trashed = true;
        }
    }
    EXPECT_TRUE(trashed);
}

TEST(ExportRun, AFailedWriteLeavesNoEmptyPlaceholder)
{
    TempDir dir;
    const QList<ExportItem> items = photos(dir, QStringLiteral("Fotos"), 1);
    // Fails the write at its last step, with the copy already in its temporary file. By then the
    // final name is held by an empty reserved file, which the run has to remove again.
    AtomicFile::setBeforeRenameHookForTesting([](const QString &temporary) {
        QFile::remove(temporary);
        return false;
    });
    ExportRunner runner;
    runToEnd(runner, items, ExportSettings());
    // The hook isn't tied to this runner and would fail the writes of later tests if it stayed
    // set.
    AtomicFile::setBeforeRenameHookForTesting({});
    ASSERT_EQ(runner.errors().size(), 1);
    // Only the start is fixed, the file and the size; the reason after it is left open.
    EXPECT_TRUE(runner.errors().first().startsWith(QStringLiteral("IMG_0.jpg (Web): ")));
    EXPECT_TRUE(runner.written().isEmpty());
    EXPECT_TRUE(filesIn(dir.filePath(QStringLiteral("Fotos/Exportadas"))).isEmpty());
}

// A copy that replaces a file is written whole before the old file goes: on a disk with room
// for the Trash's record but not for the copy, the old file stays where it was and the error
// says so; nothing of the attempt is left in the folder.
TEST(ExportRun, AReplacingCopyThatDoesNotFitLeavesTheOldFileInPlace)
{
    // A disk of 4 MiB, so that it can be filled quickly and its free room set exactly.
    SmallDisk disk(4 * 1024 * 1024);
    if (!disk.isValid())
        GTEST_SKIP() << qPrintable(disk.error());
    TempDir dir;
    // A real photo instead of the 120x80 picture, since the copy has to need more than the 32 KiB
    // released below.
    const QString source = dir.copy(
        fixturePath(QStringLiteral("faces/astronaut-1024.jpg")), QStringLiteral("IMG_0000.jpg"));
    const QString out = disk.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    QFile old(out + QStringLiteral("/IMG_0000.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
    // Closing writes the content out before the disk is filled; later there might be no room for
    // it.
    old.close();
    // Filling first and then releasing a set amount makes the free room known, whatever the file
    // system uses for itself.
    ASSERT_TRUE(disk.fill());
    // Room for the Trash's folders and its record of the old file, far too little for the copy.
    ASSERT_TRUE(disk.release(32 * 1024));

    ExportSettings settings;
    settings.useSourceFolder = false;
    settings.destPath = out;
    settings.subfolder.clear();
    settings.conflict = ConflictMode::overwrite;
    ExportRunner runner;
    runToEnd(runner, { plainItemFor(source) }, settings);

    ASSERT_EQ(runner.errors().size(), 1);
    EXPECT_TRUE(
        runner.errors().first().contains(QStringLiteral("el archivo anterior sigue en su sitio")))
        << qPrintable(runner.errors().first());
    EXPECT_TRUE(runner.written().isEmpty());
    // Hidden files are in this list as well, so a temporary file cut short by the full disk would
    // be noticed.
    EXPECT_EQ(filesIn(out), QStringList { QStringLiteral("IMG_0000.jpg") });
    QFile kept(out + QStringLiteral("/IMG_0000.jpg"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The name alone would not tell the old file from a damaged new copy, so the content is
    // compared.
    EXPECT_EQ(kept.readAll(), QByteArray("old copy"));
}
