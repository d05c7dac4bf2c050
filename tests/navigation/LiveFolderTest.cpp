// The open folder following the disk by itself, through its watcher, as other programs change
// it: a file copied in slowly, files deleted and renamed, marks written, the other file of a pair
// arriving, subfolders made and removed, the folder itself removed.

#include "NavigationTestSupport.h"
#include "WatchTestSupport.h"

#include "marks/FlushMarkWrites.h"
#include "model/Photo.h"
#include "navigation/DelayedTask.h"
#include "navigation/FolderWatcher.h"
#include "navigation/LiveFolder.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using NavigationTest::waitUntil;

// Each test starts from an empty folder "carpeta" made inside m_dir. It opens the folder, changes
// the disk behind the application's back and polls the state, because changes reach it only
// through the event loop. Files put there before opening are the starting contents; files put
// there afterwards are what the watcher has to notice.
class LiveFolder : public WatchTest::StateOnDisk
{
protected:
    void SetUp() override
    {
        StateOnDisk::SetUp();
        m_folder = m_dir.mkdir(QStringLiteral("carpeta"));
    }

    QString inFolder(const QString &name) const { return QStringLiteral("carpeta/") + name; }
    // Opens the folder and waits until the rescan that follows the start of the watch is done.
    bool openAndSettle()
    {
        // A folder that opens without a watcher counts as a failure here, since every later wait
        // would only run out of time.
        if (!open(m_folder) || !m_state->liveFolder().watcher())
            return false;
        return waitUntil([this] {
            // The task is looked up again on each poll, so the answer concerns whichever one is
            // there at that moment. No task, or one that is not a DelayedTask, counts as settled.
            auto *task = qobject_cast<DelayedTask *>(m_state->liveFolder().watchTask().data());
            return !task || !task->isWaiting();
        });
    }

    QString m_folder;
};

TEST_F(LiveFolder, AFileCopiedInSlowlyAppearsOnceAndComplete)
{
    if (!hasTool(QStringLiteral("dd")) || !hasTool(QStringLiteral("sh")))
        GTEST_SKIP() << "dd or sh is missing";
    // This photo is there before the folder is opened, so it must not count as new: the newCount()
    // of 1 at the end belongs to lento.jpg alone.
    jpeg(inFolder(QStringLiteral("a.jpg")));
    FixtureMaker::JpegOptions options;
    options.size = QSize(640, 480);
    options.tags.insert(
        QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("2022:03:04 05:06:07"));
    // The source is written outside the watched folder, so that only the slow copy causes events
    // there.
    const QString source = m_config->filePath(QStringLiteral("fuente.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(source, options));
    const qint64 size = QFileInfo(source).size();
    ASSERT_TRUE(openAndSettle());

    const QString target = m_dir.filePath(inFolder(QStringLiteral("lento.jpg")));
    QList<qint64> seenSizes;
    // The size is noted at each photosChanged, not just at the end: a half-copied photo shown for
    // a moment would leave its short size as the first entry.
    QObject::connect(m_state.get(), &AppState::photosChanged, m_state.get(), [&] {
        for (const std::shared_ptr<Photo> &photo : m_state->photos()) {
            if (photo->name() == QLatin1String("lento.jpg"))
                seenSizes.append(photo->fileSize());
        }
    });
    // Twelve chunks, 0.15 s apart: the rescans, a second apart, see it grow.
    const qint64 chunk = (size + 11) / 12;
    // The chunk is the size divided by twelve, rounded up, so twelve of them cover the file: 10000
    // bytes give 834, eleven full chunks make 9174 and the last dd copies the remaining 826. skip
    // and seek advance together, which puts each chunk at its own offset, and notrunc leaves the
    // target's existing bytes alone.
    const QString script = QStringLiteral(
        "i=0; while [ $i -lt 12 ]; do "
        "dd if=\"$1\" of=\"$2\" bs=%1 skip=$i seek=$i count=1 conv=notrunc status=none; "
        "sleep 0.15; i=$((i+1)); done")
                               .arg(chunk);
    QProcess copy;
    // After -c and the script, the next argument becomes $0; the extra "sh" fills that place so
    // that source and target arrive as $1 and $2.
    copy.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), script, QStringLiteral("sh"), source, target });
    ASSERT_TRUE(copy.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return !seenSizes.isEmpty(); }, 30000));
    copy.waitForFinished();
    // Checks the copy itself first: if dd had failed, the sizes seen by the application would
    // prove nothing.
    EXPECT_EQ(QFileInfo(target).size(), size);
    // Whole from the first time it was shown.
    EXPECT_EQ(seenSizes.first(), size);
    const std::shared_ptr<Photo> photo = named(QStringLiteral("lento.jpg"));
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->isNew());
    // Its metadata was read from the whole file.
    ASSERT_TRUE(waitUntil([&] { return photo->meta().has_value(); }));
    EXPECT_EQ(photo->meta()->width, 640);
    // Once: nothing more comes of it.
    ASSERT_TRUE(waitUntil([this] { return m_state->liveFolder().watchPending().isEmpty(); }));
    EXPECT_EQ(names().count(QStringLiteral("lento.jpg")), 1);
    EXPECT_EQ(m_state->newCount(), 1);
}

TEST_F(LiveFolder, DeletedFilesGoAndRenamedFilesFollow)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    jpeg(inFolder(QStringLiteral("b.jpg")));
    ASSERT_TRUE(openAndSettle());
    m_state->setRating(4, AppState::PhotoList { named(QStringLiteral("b.jpg")) });
    // The rating has to be on disk before the file is renamed from outside, since pending writes
    // would still be aimed at b.jpg.
    flushMarkWrites();

    ASSERT_TRUE(QFile::remove(m_dir.filePath(inFolder(QStringLiteral("a.jpg")))));
    // The deletion is waited for by itself, so the rename below reaches the state as a separate
    // change.
    ASSERT_TRUE(waitUntil([this] { return names() == QStringList { QStringLiteral("b.jpg") }; }));

    ASSERT_TRUE(QFile::rename(m_dir.filePath(inFolder(QStringLiteral("b.jpg"))),
        m_dir.filePath(inFolder(QStringLiteral("c.jpg")))));
    ASSERT_TRUE(waitUntil([this] { return names() == QStringList { QStringLiteral("c.jpg") }; }));
    // Its marks went with it.
    EXPECT_EQ(named(QStringLiteral("c.jpg"))->rating(), 4);
}

TEST_F(LiveFolder, WritingMarksAsksForNoRescan)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    ASSERT_TRUE(openAndSettle());
    const std::shared_ptr<FolderWatcher> watcher = m_state->liveFolder().watcher();
    // Taken after the folder has settled, so events from opening it are not mixed with those of
    // the marks.
    const qint64 before = watcher->eventCount();
    const std::shared_ptr<Photo> photo = named(QStringLiteral("a.jpg"));
    m_state->setRating(3, AppState::PhotoList { photo });
    m_state->setColor(ColorClass::c5, AppState::PhotoList { photo });
    // The attribute and the folder's marks file are on disk.
    flushMarkWrites();
    ASSERT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("/.kavlo.json")));

    // Events come in order: once the note's is in, the marks' would have been too.
    m_dir.write(inFolder(QStringLiteral("nota.txt")), "x");
    ASSERT_TRUE(waitUntil([&] { return watcher->eventCount() > before; }));
    // An exact count is needed: from 7, the note alone gives 8, while a counted write of the marks
    // would push it higher.
    EXPECT_EQ(watcher->eventCount(), before + 1);
}

TEST_F(LiveFolder, TheCurrentPhotoStaysCurrentWhenItsPairCompletes)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    ASSERT_TRUE(openAndSettle());
    sample(QStringLiteral("exiftool/CanonRaw.cr2"), inFolder(QStringLiteral("IMG_5.CR2")));
    ASSERT_TRUE(waitUntil([this] { return named(QStringLiteral("IMG_5.CR2")) != nullptr; }));
    const std::shared_ptr<Photo> raw = named(QStringLiteral("IMG_5.CR2"));
    // The current photo is given as a position in visible(), which need not match the position in
    // photos(); the selection goes by id.
    m_state->setCurrentIndex(int(m_state->visible().indexOf(raw)));
    m_state->setSelection({ raw->id() });
    m_state->setMode(ViewMode::preview);

    jpeg(inFolder(QStringLiteral("IMG_5.JPG")));
    // The photo is looked up by name on each poll, because the rescan may put another object in
    // the place of the one held in raw.
    ASSERT_TRUE(waitUntil([this] {
        const std::shared_ptr<Photo> photo = named(QStringLiteral("IMG_5.CR2"));
        return photo && photo->files().size() == 2;
    }));
    const std::shared_ptr<Photo> pair = named(QStringLiteral("IMG_5.CR2"));
    // Current photo and selection are compared with the entry as it is now, not with raw, so both
    // must have followed it if its object or id changed.
    EXPECT_EQ(m_state->current(), pair);
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { pair->id() });
    EXPECT_EQ(m_state->mode(), ViewMode::preview);
    // a.jpg and the pair: the JPG joined the CR2 and did not become a third entry.
    EXPECT_EQ(m_state->photos().size(), 2);
}

TEST_F(LiveFolder, SubfolderTilesFollowEvenWithWatchingOff)
{
    // The preference is set before opening, so the folder is opened with it already off. The
    // watcher still exists, as the tiles depend on it.
    m_prefs->setValue(QStringLiteral("watchFolder"), false);
    ASSERT_TRUE(open(m_folder));
    ASSERT_TRUE(m_state->liveFolder().watcher());
    const QString sub = m_dir.mkdir(inFolder(QStringLiteral("Selección")));
    // A photo arrives next to the subfolder, so the empty photo list checked below means it was
    // left out, not that there was nothing to find.
    jpeg(inFolder(QStringLiteral("nueva.jpg")));
    ASSERT_TRUE(waitUntil([&] { return m_state->subfolders() == QStringList { sub }; }));
    // The photos are not rescanned.
    EXPECT_FALSE(m_state->liveFolder().watchTask());
    EXPECT_TRUE(m_state->liveFolder().watchPending().isEmpty());
    EXPECT_TRUE(m_state->photos().isEmpty());

    ASSERT_TRUE(QDir().rmdir(sub));
    EXPECT_TRUE(waitUntil([&] { return m_state->subfolders().isEmpty(); }));
}

TEST_F(LiveFolder, TheFolderRemovedLeavesItsPhotosAndEmptiesTheTiles)
{
    jpeg(inFolder(QStringLiteral("a.jpg")));
    m_dir.mkdir(inFolder(QStringLiteral("sub")));
    ASSERT_TRUE(openAndSettle());
    ASSERT_EQ(m_state->subfolders().size(), 1);
    const AppState::PhotoList before = m_state->photos();
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return m_state->subfolders().isEmpty(); }));
    // The list must hold the very same photo objects as before, not merely photos of equal names.
    EXPECT_EQ(m_state->photos(), before);
    EXPECT_FALSE(m_state->liveFolder().watcher()->isWatching());
}

} // namespace
