// The open folder's marks file written by another process (a second Kavlo on a shared or
// network folder): the watcher's reread brings that process's marks to the photos, this
// process's later writes keep them, and a change of this process not yet on disk is not undone.

#include "DiskFolder.h"
#include "NavigationTestSupport.h"
#include "WatchTestSupport.h"

#include "marks/ColorClass.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/Photo.h"
#include "navigation/DelayedTask.h"
#include "navigation/FolderWatcher.h"
#include "navigation/LiveFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/queue/SerialQueue.h"
#include "support/Tools.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <future>

namespace {

using NavigationTest::waitUntil;

class SharedMarks : public WatchTest::StateOnDisk
{
protected:
    void SetUp() override
    {
        StateOnDisk::SetUp();
        m_folder = m_dir.mkdir(QStringLiteral("compartida"));
        for (const char *name : { "IMG_1.JPG", "IMG_2.JPG", "IMG_3.JPG" })
            jpeg(QStringLiteral("compartida/") + QLatin1String(name));
    }

    // Opens the folder and waits until the rescan that follows the start of the watch is done.
    bool openAndSettle()
    {
        if (!open(m_folder) || !m_state->liveFolder().watcher())
            return false;
        return waitUntil([this] {
            auto *task = qobject_cast<DelayedTask *>(m_state->liveFolder().watchTask().data());
            return !task || !task->isWaiting();
        });
    }

    // Marks one photo from another process, as a second Kavlo would.
    void markElsewhere(const QString &name, const QStringList &options)
    {
        const ToolResult result
            = runProbe(QStringList { QStringLiteral("marks"), QStringLiteral("set"),
                           QStringLiteral("--files"), m_folder + QLatin1Char('/') + name }
                + options);
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    }

    QByteArray marksFile() const
    {
        QFile file(m_folder + QStringLiteral("/.kavlo.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_folder;
};

TEST_F(SharedMarks, AnotherProcesssMarksReachThePhotosAndSurviveThisOnesWrites)
{
    ASSERT_TRUE(openAndSettle());
    const std::shared_ptr<Photo> one = named(QStringLiteral("IMG_1.JPG"));
    const std::shared_ptr<Photo> two = named(QStringLiteral("IMG_2.JPG"));
    const std::shared_ptr<Photo> three = named(QStringLiteral("IMG_3.JPG"));
    ASSERT_TRUE(one && two && three);
    m_state->setRating(5, AppState::PhotoList { one });
    flushMarkWrites();

    // The other process changes this one's photo and marks one of its own.
    markElsewhere(QStringLiteral("IMG_1.JPG"), { QStringLiteral("--color"), QStringLiteral("2") });
    markElsewhere(QStringLiteral("IMG_3.JPG"), { QStringLiteral("--color"), QStringLiteral("4") });
    ASSERT_TRUE(waitUntil(
        [&] {
            return one->colorClass() == ColorClass::c2 && three->colorClass() == ColorClass::c4;
        },
        30000));
    EXPECT_EQ(one->rating(), 5);

    // This process's next write keeps all of it.
    m_state->setRating(3, AppState::PhotoList { two });
    flushMarkWrites();
    EXPECT_EQ(marksFile(),
        R"({"app":"Kavlo","marks":{"img_1":{"c":2,"r":5},"img_2":{"r":3},)"
        R"("img_3":{"c":4}},"version":1})");
    EXPECT_EQ(two->rating(), 3);
    EXPECT_EQ(m_state->book().folderMarks(m_folder).value(QStringLiteral("img_3")).c, 4);
}

TEST_F(SharedMarks, ARereadDoesNotUndoAChangeNotWrittenYet)
{
    ASSERT_TRUE(openAndSettle());
    const std::shared_ptr<Photo> one = named(QStringLiteral("IMG_1.JPG"));
    const std::shared_ptr<Photo> three = named(QStringLiteral("IMG_3.JPG"));
    ASSERT_TRUE(one && three);
    markElsewhere(QStringLiteral("IMG_1.JPG"), { QStringLiteral("--rating"), QStringLiteral("1") });
    ASSERT_TRUE(waitUntil([&] { return one->rating() == 1; }, 30000));

    // A change waiting for its write when the other process's write comes in: the store's
    // queue is held until then, so that neither its write nor the reread runs before.
    std::promise<void> release;
    MarksStore::shared().queue().async([held = release.get_future().share()] { held.wait(); });
    m_state->setRating(4, AppState::PhotoList { one });
    MarksFile other;
    other.marks[QStringLiteral("img_1")].r = 1;
    other.marks[QStringLiteral("img_3")].c = 6;
    const QString written = m_dir.write(QStringLiteral("compartida/.otro.tmp"), *other.encode());
    ASSERT_EQ(::rename(QFile::encodeName(written).constData(),
                  QFile::encodeName(m_folder + QStringLiteral("/.kavlo.json")).constData()),
        0);
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return three->colorClass() == ColorClass::c6; }, 30000));
    EXPECT_EQ(one->rating(), 4);

    flushMarkWrites();
    EXPECT_EQ(marksFile(),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4},"img_3":{"c":6}},)"
        R"("version":1})");
}

// The marks file is told apart from the folder's changes: its replacement (as every write of it
// renames a new file into place) and its removal reach the marks handler, never a rescan.
TEST(MarksFileEvents, TheMarksFileIsToldApartFromTheFolderChanges)
{
    DiskFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.mkdir(QStringLiteral("abierta"));
    int changes = 0;
    int marksChanges = 0;
    const std::shared_ptr<FolderWatcher> watcher = FolderWatcher::make(
        folder, [&changes] { ++changes; }, [&marksChanges] { ++marksChanges; });
    ASSERT_TRUE(watcher);
    const QString marks = folder + QStringLiteral("/.kavlo.json");

    const std::pair<const char *, std::function<bool()>> acts[] = {
        { "written whole", [&] { return bool(AtomicFile::write(marks, "{}")); } },
        { "written again", [&] { return bool(AtomicFile::write(marks, "{ }")); } },
        { "removed", [&] { return QFile::remove(marks); } },
    };
    for (const auto &[what, act] : acts) {
        SCOPED_TRACE(what);
        const int before = marksChanges;
        ASSERT_TRUE(act());
        ASSERT_TRUE(waitUntil([&] { return marksChanges > before; }));
    }
    // Events come in order: once a photo's is in, the marks file's would have been too.
    dir.write(QStringLiteral("abierta/IMG_1.JPG"), "jpeg");
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(watcher->eventCount(), 1);

    // Without a marks handler the file is a hidden file like any other.
    int plainChanges = 0;
    const std::shared_ptr<FolderWatcher> plain
        = FolderWatcher::make(folder, [&plainChanges] { ++plainChanges; });
    ASSERT_TRUE(plain);
    ASSERT_TRUE(AtomicFile::write(marks, "{}"));
    dir.write(QStringLiteral("abierta/IMG_2.JPG"), "jpeg");
    ASSERT_TRUE(waitUntil([&] { return plainChanges > 0; }));
    EXPECT_EQ(plain->eventCount(), 1);
}

} // namespace
