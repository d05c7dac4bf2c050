// The rescan of the open folder and what it changes, pass by pass, on a real folder: new files
// taken after two passes with one size, gone files, the request and its gate, the passes that
// end early, and the subfolder tiles. Passes run when a test asks ("watchFolder" is off, so the
// watcher's own requests are dropped).

#include "NavigationTestSupport.h"
#include "WatchTestSupport.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "navigation/DelayedTask.h"
#include "navigation/FolderPath.h"
#include "navigation/FolderWatcher.h"
#include "navigation/LiveFolder.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using NavigationTest::waitUntil;

// Gives each test an empty folder named carpeta and a look at the waiting rescan. Tests change
// files on disk, run passes by hand and then compare the photos, the pending sizes and the waiting
// task held by the live folder.
class Rescan : public WatchTest::StateOnDisk
{
protected:
    // The base class goes first because the lines after it use m_prefs and m_dir. The setting is
    // off before a test opens a folder, so the watcher has no chance to add a pass of its own
    // between two counted ones.
    void SetUp() override
    {
        StateOnDisk::SetUp();
        m_prefs->setValue(QStringLiteral("watchFolder"), false);
        m_folder = m_dir.mkdir(QStringLiteral("carpeta"));
    }

    // The result is relative to m_dir, as the helpers that write files expect; wrap it in
    // m_dir.filePath() for calls that need a full path.
    QString inFolder(const QString &name) const { return QStringLiteral("carpeta/") + name; }
    // Gives the task only while its delay is still running. No task, an object of another type and
    // a task that no longer waits all give null, so a null result does not prove that watchTask()
    // is empty.
    DelayedTask *waitingRescan() const
    {
        auto *task = qobject_cast<DelayedTask *>(m_state->liveFolder().watchTask().data());
        return task && task->isWaiting() ? task : nullptr;
    }

    QString m_folder;
};

TEST_F(Rescan, ANewFileBecomesAPhotoOnTheSecondPass)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    ASSERT_TRUE(open(m_folder));
    ASSERT_TRUE(m_state->liveFolder().watcher());
    // Written after the folder was opened, so the load cannot have brought it and only the passes
    // can.
    const QString path = jpeg(inFolder(QStringLiteral("b.jpg")));
    const qint64 size = QFileInfo(path).size();

    ASSERT_TRUE(pass());
    EXPECT_EQ(names(), QStringList { QStringLiteral("a.jpg") });
    // The first pass only notes the file with its size. One look cannot tell a finished file from
    // one still being copied.
    EXPECT_EQ(m_state->liveFolder().watchPending(), (QHash<QString, qint64> { { path, size } }));

    // The size matches the one noted, so the file becomes a photo and its pending entry goes.
    ASSERT_TRUE(pass());
    EXPECT_EQ(names(), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") }));
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
    const std::shared_ptr<Photo> arrived = named(QStringLiteral("b.jpg"));
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(arrived->isNew());
    // The mark belongs to arrivals; a photo from the load does not get it.
    EXPECT_FALSE(named(QStringLiteral("a.jpg"))->isNew());
    EXPECT_EQ(m_state->newCount(), 1);
    EXPECT_EQ(m_state->visible().size(), 2);
    EXPECT_EQ(toast(), QStringLiteral("Ha llegado 1 imagen nueva"));
    // Its metadata was read like a load's.
    EXPECT_TRUE(arrived->meta());

    // It is known now: a third pass changes nothing.
    const AppState::PhotoList before = m_state->photos();
    ASSERT_TRUE(pass());
    EXPECT_EQ(m_state->photos(), before);
}

TEST_F(Rescan, AGrowingFileWaitsUntilTwoPassesAgree)
{
    ASSERT_TRUE(open(m_folder));
    // The content is no real picture, which does not matter here: the size alone decides when the
    // file is taken.
    const QString path = m_dir.write(inFolder(QStringLiteral("c.jpg")), QByteArray(100, 'x'));
    ASSERT_TRUE(pass());
    // The pass above noted 100 bytes. Each round adds 100 before its pass, so the passes find 200
    // and then 300, never the size noted before, and only the pending entry moves on.
    for (int grow = 0; grow < 2; ++grow) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(100, 'y'));
        // Closing writes out what is buffered, so the pass sees the full new size on disk.
        file.close();
        ASSERT_TRUE(pass());
        EXPECT_TRUE(m_state->photos().isEmpty());
        EXPECT_EQ(m_state->liveFolder().watchPending().value(path), 200 + 100 * grow);
    }
    // Nothing was added since the last pass, so 300 meets 300 and the photo is taken with that
    // size.
    ASSERT_TRUE(pass());
    ASSERT_EQ(m_state->photos().size(), 1);
    EXPECT_EQ(m_state->photos().at(0)->fileSize(), 300);
}

TEST_F(Rescan, AnEmptyFileIsNeverTaken)
{
    ASSERT_TRUE(open(m_folder));
    const QString path = m_dir.write(inFolder(QStringLiteral("vacia.jpg")), {});
    // From the second pass on the size agrees, 0 and 0, yet the file must not be taken. It stays
    // pending, so it can still arrive once it has content.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pass());
        EXPECT_TRUE(m_state->photos().isEmpty());
        EXPECT_EQ(m_state->liveFolder().watchPending(), (QHash<QString, qint64> { { path, 0 } }));
    }
}

TEST_F(Rescan, ArrivalsAreCountedAndAnnounced)
{
    // The setting decides only about the message; the photos and the count are the same either
    // way. Each round uses its own folder, so the second does not start with the first one's
    // files.
    for (const bool notify : { true, false }) {
        SCOPED_TRACE(notify);
        m_prefs->setValue(QStringLiteral("notifyNew"), notify);
        const QString folder = m_dir.mkdir(notify ? QStringLiteral("con") : QStringLiteral("sin"));
        jpeg(QFileInfo(folder).fileName() + QStringLiteral("/viejo.jpg"));
        ASSERT_TRUE(open(folder));
        // A message left from before would otherwise be mistaken for one about the arrivals, above
        // all in the round that expects none.
        m_state->setToast(std::nullopt);
        for (const QString &name :
            { QStringLiteral("n1.jpg"), QStringLiteral("n2.jpg"), QStringLiteral("n3.jpg") })
            jpeg(QFileInfo(folder).fileName() + QLatin1Char('/') + name);
        ASSERT_TRUE(pass());
        ASSERT_TRUE(pass());
        // One photo came with the load and three arrived, so there are four photos but three new
        // ones.
        EXPECT_EQ(m_state->photos().size(), 4);
        EXPECT_EQ(m_state->newCount(), 3);
        EXPECT_EQ(toast(), notify ? QStringLiteral("Han llegado 3 imágenes nuevas") : QString());
    }
}

TEST_F(Rescan, GoneFilesTakeTheirPhotosAway)
{
    for (const QString &name : { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"),
             QStringLiteral("c.jpg"), QStringLiteral("IMG_1.JPG") })
        jpeg(inFolder(name));
    // Shares its base name with IMG_1.JPG, so the two files form one photo: five files give the
    // four names below, the pair under its raw file.
    sample(QStringLiteral("exiftool/CanonRaw.cr2"), inFolder(QStringLiteral("IMG_1.CR2")));
    ASSERT_TRUE(open(m_folder));
    ASSERT_EQ(names(),
        (QStringList { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
            QStringLiteral("IMG_1.CR2") }));
    const std::shared_ptr<Photo> b = named(QStringLiteral("b.jpg"));
    const std::shared_ptr<Photo> c = named(QStringLiteral("c.jpg"));
    // Makes b.jpg current, with a.jpg before it, so that removing a.jpg has to move the index from
    // 1 to 0 while the photo stays the same.
    m_state->setCurrentIndex(1);
    m_state->setSelection({ b->id(), c->id() });

    // Another photo goes: the current one stays current at its new place.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(inFolder(QStringLiteral("a.jpg")))));
    ASSERT_TRUE(pass());
    EXPECT_EQ(names(),
        (QStringList {
            QStringLiteral("b.jpg"), QStringLiteral("c.jpg"), QStringLiteral("IMG_1.CR2") }));
    EXPECT_EQ(m_state->current(), b);
    EXPECT_EQ(m_state->currentIndex(), 0);

    // A selected photo goes: the selection forgets it.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(inFolder(QStringLiteral("c.jpg")))));
    ASSERT_TRUE(pass());
    // The selection held b and c by id; only the id of the photo that went is taken out.
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { b->id() });
    EXPECT_EQ(m_state->current(), b);

    // One file of a pair goes: the photo stays, with its files as they were.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(inFolder(QStringLiteral("IMG_1.JPG")))));
    ASSERT_TRUE(pass());
    ASSERT_TRUE(named(QStringLiteral("IMG_1.CR2")));
    // The photo still lists both files, so files() can name one that is no longer on disk.
    EXPECT_EQ(named(QStringLiteral("IMG_1.CR2"))->files().size(), 2);

    // The current photo goes: the first visible photo is current.
    m_state->setCurrentIndex(1);
    // With a.jpg and c.jpg gone, index 1 is the pair. Its JPG was removed before, so this takes
    // its last file, and only now does the photo go.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(inFolder(QStringLiteral("IMG_1.CR2")))));
    ASSERT_TRUE(pass());
    EXPECT_EQ(names(), QStringList { QStringLiteral("b.jpg") });
    EXPECT_EQ(m_state->currentIndex(), 0);
    EXPECT_EQ(m_state->current(), b);
}

TEST_F(Rescan, AGonePhotoMarkedNewStaysCountedUntilTheNextArrivals)
{
    ASSERT_TRUE(open(m_folder));
    jpeg(inFolder(QStringLiteral("n1.jpg")));
    jpeg(inFolder(QStringLiteral("n2.jpg")));
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    ASSERT_EQ(m_state->newCount(), 2);
    // Removes one of the two photos marked new. The count is left at 2 although only n2.jpg still
    // carries the mark.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(inFolder(QStringLiteral("n1.jpg")))));
    ASSERT_TRUE(pass());
    EXPECT_EQ(names(), QStringList { QStringLiteral("n2.jpg") });
    EXPECT_EQ(m_state->newCount(), 2);
    jpeg(inFolder(QStringLiteral("n3.jpg")));
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    // The arrival counts the marks afresh, n2.jpg and n3.jpg. Adding one to the old count would
    // have given 3.
    EXPECT_EQ(m_state->newCount(), 2);
}

TEST_F(Rescan, AKnownFileChangedInPlaceKeepsItsPhoto)
{
    const QString path = jpeg(inFolder(QStringLiteral("a.jpg")));
    ASSERT_TRUE(open(m_folder));
    const AppState::PhotoList before = m_state->photos();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The size changes, but the path already belongs to a photo. Two passes are run because that
    // is what a new file would need to be taken, and neither may add it again or note it as
    // pending.
    file.write(QByteArray(1000, 'x'));
    file.close();
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ(m_state->photos(), before);
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
}

TEST_F(Rescan, AFolderThatCannotBeListedLeavesEverythingAsItWas)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    m_dir.mkdir(inFolder(QStringLiteral("sub")));
    ASSERT_TRUE(open(m_folder));
    // Left unfinished so that there is a pending entry before the folder goes; otherwise the check
    // that it is emptied would prove nothing.
    m_dir.write(inFolder(QStringLiteral("b.jpg")), "partial");
    ASSERT_TRUE(pass());
    ASSERT_FALSE(m_state->liveFolder().watchPending().isEmpty());
    const AppState::PhotoList before = m_state->photos();
    const QStringList tiles = m_state->subfolders();
    // Only the pass asked for here runs.
    m_state->liveFolder().watcher()->cancel();
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    // With the setting off, a further request would be dropped anyway. Turning it on makes the
    // last check of this test mean something.
    m_prefs->setValue(QStringLiteral("watchFolder"), true);
    ASSERT_TRUE(pass());
    // A failed listing must not be read as an empty folder, which would take away all photos and
    // tiles. Only the pending sizes are forgotten.
    EXPECT_EQ(m_state->photos(), before);
    EXPECT_EQ(m_state->subfolders(), tiles);
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
    // Nothing grows: no further pass is asked for.
    EXPECT_FALSE(waitingRescan());
}

TEST_F(Rescan, TheSubfolderTilesFollowTheListing)
{
    // The two names show the order of the tiles: numbers compare by value, so img2 comes before
    // img10, where plain text order would put img10 first.
    m_dir.mkdir(inFolder(QStringLiteral("img10")));
    ASSERT_TRUE(open(m_folder));
    m_dir.mkdir(inFolder(QStringLiteral("img2")));
    ASSERT_TRUE(pass());
    EXPECT_EQ(m_state->subfolders(),
        (QStringList { m_folder + QStringLiteral("/img2"), m_folder + QStringLiteral("/img10") }));
    // Works because the subfolder is empty; rmdir does not remove one with content.
    ASSERT_TRUE(QDir().rmdir(m_folder + QStringLiteral("/img10")));
    ASSERT_TRUE(pass());
    EXPECT_EQ(m_state->subfolders(), QStringList { m_folder + QStringLiteral("/img2") });
}

TEST_F(Rescan, SwitchingFoldersDropsAPassUnderWay)
{
    const QString other = m_dir.mkdir(QStringLiteral("otra"));
    jpeg(QStringLiteral("otra/x.jpg"));
    ASSERT_TRUE(open(m_folder));
    jpeg(inFolder(QStringLiteral("b.jpg")));
    bool done = false;
    // The switch to the other folder follows without waiting for this pass. The callback has to
    // come even though the pass is overtaken, and the test waits for it, since it writes to a
    // local variable.
    m_state->liveFolder().rescanFolder([&done] { done = true; });
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(other, false, false);
    ASSERT_TRUE(waitUntil([&done] { return done; }));
    // The pass saw b.jpg in the folder that was left; its entry must not reach the folder now
    // open.
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
    // The load may already have ended while the test waited for the pass. Waiting for another
    // signal would then run out of time, so the count is asked first.
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
    EXPECT_EQ(names(), QStringList { QStringLiteral("x.jpg") });
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
}

TEST_F(Rescan, ReopeningTheFolderDropsArrivalsUnderWay)
{
    ASSERT_TRUE(open(m_folder));
    const QString path = jpeg(inFolder(QStringLiteral("b.jpg")));
    // An arrival run overtaken by a reload of the same folder, whose own load brings the photo:
    // it is there once.
    bool done = false;
    // Hands the path straight to the arrivals, without the two passes, so that the reload is sure
    // to meet an arrival run for this same file.
    m_state->liveFolder().addArrivals({ path }, m_folder, [&done] { done = true; });
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->refresh();
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_TRUE(waitUntil([&done] { return done; }));
    EXPECT_EQ(names(), QStringList { QStringLiteral("b.jpg") });
    // The photo comes from the load and not from the arrival run, so it has no mark and adds
    // nothing to the count.
    EXPECT_FALSE(m_state->photos().at(0)->isNew());
    EXPECT_EQ(m_state->newCount(), 0);
}

TEST_F(Rescan, PassesThatEndEarlyOrWait)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    m_dir.mkdir(inFolder(QStringLiteral("sub")));
    ASSERT_TRUE(open(m_folder));
    // The passes are to ask for the next one here, and with the setting off those requests would
    // be dropped.
    m_prefs->setValue(QStringLiteral("watchFolder"), true);
    // One byte, so the first pass that compares notes it as pending. That entry is how the cases
    // tell whether a pass looked at the folder.
    const QString path = m_dir.write(inFolder(QStringLiteral("b.jpg")), "x");

    struct Case
    {
        const char *what;
        std::function<void(AppState &)> set;
        std::function<void(AppState &)> reset;
        // The pass compares the folder; otherwise it asks again 1.5 s later or not at all.
        bool compares;
        bool postponed;
    };
    // Three outcomes, two cases each: a running operation or the export sheet puts the pass off, a
    // load or search results end it with no new request, and the camera and map sheets do not hold
    // it up.
    const QList<Case> cases {
        { "an operation runs",
            [](AppState &s) {
                s.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 2 });
            },
            [](AppState &s) { s.setProgress(std::nullopt); }, false, true },
        { "the export sheet is open", [](AppState &s) { s.setActiveSheet(SheetKind::export_); },
            [](AppState &s) { s.setActiveSheet(std::nullopt); }, false, true },
        { "a load runs", [](AppState &s) { s.setLoading(true); },
            [](AppState &s) { s.setLoading(false); }, false, false },
        { "search results are shown", [](AppState &s) { s.setBrowseMode(BrowseMode::results); },
            [](AppState &s) { s.setBrowseMode(BrowseMode::folder); }, false, false },
        { "the camera sheet is open", [](AppState &s) { s.setActiveSheet(SheetKind::camera); },
            [](AppState &s) { s.setActiveSheet(std::nullopt); }, true, false },
        { "the map sheet is open", [](AppState &s) { s.setActiveSheet(SheetKind::map); },
            [](AppState &s) { s.setActiveSheet(std::nullopt); }, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the pending size and the waiting request of the case before. Without this, b.jpg
        // would be seen twice with one size and become a photo, and an old request could pass for
        // a new one.
        m_state->liveFolder().stopWatching();
        c.set(*m_state);
        ASSERT_TRUE(pass());
        c.reset(*m_state);
        EXPECT_EQ(m_state->liveFolder().watchPending().contains(path), c.compares);
        DelayedTask *next = waitingRescan();
        if (c.postponed) {
            ASSERT_TRUE(next);
            // This longer delay marks a pass that was put off without comparing; a file that may
            // still grow is asked about again after 1000 ms.
            EXPECT_EQ(next->delay(), std::chrono::milliseconds(1500));
        } else if (c.compares) {
            // b.jpg grows: the next pass in 1.0 s.
            ASSERT_TRUE(next);
            EXPECT_EQ(next->delay(), std::chrono::milliseconds(1000));
        } else {
            EXPECT_FALSE(next);
        }
    }
    // Stopping has to clear both the pending sizes and the waiting task, which the start of each
    // case above relies on.
    m_state->liveFolder().stopWatching();
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
    EXPECT_FALSE(m_state->liveFolder().watchTask());
}

TEST_F(Rescan, TheRequestsGate)
{
    ASSERT_TRUE(open(m_folder));
    struct Case
    {
        bool watchFolder;
        bool usb;
        bool wifi;
        bool force;
        bool scheduled;
    };
    // The values are the setting, USB reception, Wi-Fi reception, force and the expected result.
    // One of the first four is enough to let the request through; only the second row, with none
    // of them, is dropped.
    const QList<Case> cases {
        { true, false, false, false, true },
        { false, false, false, false, false },
        { false, true, false, false, true },
        { false, false, true, false, true },
        { false, false, false, true, true },
    };
    // Reception starts only with a folder to receive into.
    CameraHub::shared().setDestination(m_folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.watchFolder << c.usb << c.wifi << c.force);
        // Removes the request of the row before, which would still be waiting and make the dropped
        // row look scheduled.
        m_state->liveFolder().stopWatching();
        m_prefs->setValue(QStringLiteral("watchFolder"), c.watchFolder);
        CameraHub::shared().setUsbOn(c.usb);
        CameraHub::shared().setWifiOn(c.wifi);
        m_state->liveFolder().scheduleFolderRescan(c.force, 0.4);
        EXPECT_EQ(waitingRescan() != nullptr, c.scheduled);
    }
    // Unset, the setting reads as on.
    m_state->liveFolder().stopWatching();
    // With both kinds of reception off and no force, only the unset setting can let the next
    // request through. The hub is shared, so this also keeps reception from staying on after the
    // test.
    CameraHub::shared().setUsbOn(false);
    CameraHub::shared().setWifiOn(false);
    m_prefs->remove(QStringLiteral("watchFolder"));
    m_state->liveFolder().scheduleFolderRescan(false, 0.6);
    EXPECT_TRUE(waitingRescan());
    m_state->liveFolder().stopWatching();
}

TEST_F(Rescan, RequestsReplaceEachOtherAndTheLastDelayCounts)
{
    // Seconds become whole milliseconds by cutting off the rest, not by rounding: 0.0009 s is 0.9
    // ms and gives 0, and 0.0019 s is 1.9 ms and gives 1. A negative delay gives 0.
    const QList<std::pair<double, int>> delays {
        { 0.6, 600 },
        { 0.4, 400 },
        { 1.0, 1000 },
        { 1.5, 1500 },
        { 0.0009, 0 },
        { 0.0019, 1 },
        { -1, 0 },
    };
    for (const auto &[seconds, ms] : delays) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(DelayedTask::fromSeconds(seconds), std::chrono::milliseconds(ms));
    }

    ASSERT_TRUE(open(m_folder));
    m_prefs->setValue(QStringLiteral("watchFolder"), true);
    m_state->liveFolder().stopWatching();
    m_dir.write(inFolder(QStringLiteral("b.jpg")), "x");
    // QPointer turns null when its object is destroyed, so the list can show that a replaced
    // request is gone without keeping it alive.
    QList<QPointer<QObject>> requests;
    // The shortest delay is in the middle and the longest at the end, so the 1500 ms expected
    // below can only come from the last request, not from the first or the shortest.
    for (const double delay : { 0.6, 0.4, 1.5 }) {
        m_state->liveFolder().scheduleFolderRescan(false, delay);
        requests.append(m_state->liveFolder().watchTask());
    }
    ASSERT_TRUE(waitingRescan());
    EXPECT_EQ(waitingRescan()->delay(), std::chrono::milliseconds(1500));
    // The earlier requests are gone; the last one rescans once: b.jpg is seen growing, and a
    // second pass (which would take it) waits for the next request, 1.0 s later.
    EXPECT_TRUE(waitUntil([&] { return !requests.at(0) && !requests.at(1); }));
    // Waits for the real delay of 1.5 s to pass and for the rescan it starts to note the file.
    ASSERT_TRUE(waitUntil([&] { return !m_state->liveFolder().watchPending().isEmpty(); }));
    EXPECT_TRUE(m_state->photos().isEmpty());
    ASSERT_TRUE(waitingRescan());
    EXPECT_EQ(waitingRescan()->delay(), std::chrono::milliseconds(1000));
    // The request now waiting is a new one, made by the pass itself, and not the third one still
    // in place.
    EXPECT_NE(m_state->liveFolder().watchTask(), requests.at(2));
    m_state->liveFolder().stopWatching();
}

TEST_F(Rescan, WatchingStartsOnlyForAFolderShownAlone)
{
    m_dir.mkdir(inFolder(QStringLiteral("sub")));
    ASSERT_TRUE(open(m_folder));
    // Held here as well, so the watcher can still be asked whether it stopped after the live
    // folder has let go of it.
    const std::shared_ptr<FolderWatcher> watcher = m_state->liveFolder().watcher();
    ASSERT_TRUE(watcher);
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_EQ(watcher->folder(), m_folder);
    m_state->setNewCount(2);
    // These values are planted so that the checks below can see them being cleared.
    m_state->liveFolder().setWatchPending({ { QStringLiteral("/x.jpg"), 1 } });

    // Opening with the subfolders' photos stops the watch and watches nothing.
    m_state->goToFolder(m_folder, true, false);
    // Checked right after the call, before the load has ended, and again once it has, because the
    // end of the load must not start a watch either.
    EXPECT_FALSE(m_state->liveFolder().watcher());
    EXPECT_FALSE(watcher->isWatching());
    EXPECT_EQ(m_state->newCount(), 0);
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
    // The spy is made after the call, which works only as long as the load ends in the event loop
    // and not inside goToFolder.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_FALSE(m_state->liveFolder().watcher());

    // A folder that cannot be watched is simply not watched.
    ASSERT_TRUE(open(m_folder));
    ASSERT_TRUE(m_state->liveFolder().watcher());
    const QString gone = m_dir.mkdir(QStringLiteral("se-va"));
    // The last part of the path was never created. A watcher is in place before this, so the check
    // also shows that a failed start does not leave the old one behind.
    m_state->liveFolder().startWatching(gone + QStringLiteral("/no-existe"));
    EXPECT_FALSE(m_state->liveFolder().watcher());
}

TEST_F(Rescan, SeenAndClearedNewMarks)
{
    ASSERT_TRUE(open(m_folder));
    jpeg(inFolder(QStringLiteral("n1.jpg")));
    jpeg(inFolder(QStringLiteral("n2.jpg")));
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    ASSERT_EQ(m_state->newCount(), 2);
    const std::shared_ptr<Photo> first = named(QStringLiteral("n1.jpg"));
    // Takes the mark off the photo and one off the count, from 2 to 1. The second call for the
    // same photo must not take off another.
    m_state->markSeen(first);
    EXPECT_FALSE(first->isNew());
    EXPECT_EQ(m_state->newCount(), 1);
    // Not new, or none: nothing changes.
    m_state->markSeen(first);
    m_state->markSeen(nullptr);
    EXPECT_EQ(m_state->newCount(), 1);
    // A new photo with the count already at 0: the mark goes, the count stays at 0.
    m_state->setNewCount(0);
    // Made after the count was set to 0, so it records only what markSeen does. The count must
    // neither go below 0 nor be announced as changed.
    QSignalSpy counted(m_state.get(), &AppState::newCountChanged);
    m_state->markSeen(named(QStringLiteral("n2.jpg")));
    EXPECT_FALSE(named(QStringLiteral("n2.jpg"))->isNew());
    EXPECT_EQ(m_state->newCount(), 0);
    EXPECT_EQ(counted.count(), 0);
}

TEST_F(Rescan, WrittenFoldersRefreshTheTilesOfTheOpenFolder)
{
    ASSERT_TRUE(open(m_folder));
    m_state->liveFolder().stopWatching();
    // With the watcher stopped and gone, only noteWrittenFiles can bring the new subfolder into
    // the tiles.
    m_state->liveFolder().setWatcher(nullptr);
    m_dir.mkdir(inFolder(QStringLiteral("Selección")));
    m_state->liveFolder().noteWrittenFiles({});
    EXPECT_FALSE(m_state->liveFolder().subfolderTask());
    // The folder above the open one was written to, which does not concern the open folder's
    // tiles, so no task starts; the same goes for the empty list before.
    m_state->liveFolder().noteWrittenFiles({ m_dir.path() });
    EXPECT_FALSE(m_state->liveFolder().subfolderTask());
    // Names the open folder itself, in two spellings, and this is what starts the refresh.
    m_state->liveFolder().noteWrittenFiles({ m_folder + QStringLiteral("/."), m_folder });
    EXPECT_TRUE(m_state->liveFolder().subfolderTask());
    // The task only starts the work; the tiles follow later, so the test waits until the new
    // subfolder shows.
    EXPECT_TRUE(waitUntil([&] {
        return m_state->subfolders() == QStringList { m_folder + QStringLiteral("/Selección") };
    }));
}

} // namespace
