// The watcher of the open folder on a real folder: which changes it reports (entries created,
// removed, moved in and out, the folder itself removed or moved) and which it does not (contents
// written, attributes and marks set, hidden files).

#include "DiskFolder.h"
#include "NavigationTestSupport.h"

#include "marks/Marks.h"
#include "marks/MarksStore.h"
#include "navigation/FolderWatcher.h"
#include "platform/fswatch/DirectoryEventSource.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using NavigationTest::waitUntil;

// QFile buffers what it writes; its destructor flushes and closes on return, so the bytes have
// gone out before the caller takes its next step. A write cut short counts as a failure.
bool append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size();
}

// The leading :: is what reaches the system call; without it the name would resolve to this
// function again. A single rename gives the plain move event, with no copy and delete in between.
// It fails across file systems, so both ends have to be on the same one.
bool rename(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The cases run in order on one folder and build on each other: the hidden file is written and
// then renamed, IMG_2.JPG is created and then removed, and photo is renamed away only after the
// cases that need it under its first name.
TEST(DirectoryEventSource, ReportsEntriesButNotContentsAttributesOrHiddenFiles)
{
    DiskFolder dir;
    ASSERT_TRUE(dir.isValid());
    // Outside the watched folder, so a move to or from here shows the watcher one end of the move
    // and not the other.
    DiskFolder elsewhere;
    const QString folder = dir.mkdir(QStringLiteral("abierta"));
    const QString photo = dir.write(QStringLiteral("abierta/IMG_1.JPG"), "jpeg");
    const std::unique_ptr<DirectoryEventSource> source = DirectoryEventSource::open(folder);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isActive());
    Marks marks;
    marks.r = 4;
    const QByteArray attribute = *marks.encodeAttribute();

    // act makes the change and returns whether the disk took it; reported says whether the source
    // has to count it.
    struct Case
    {
        const char *what;
        std::function<bool()> act;
        bool reported;
    };
    const QString inside = folder + QLatin1Char('/');
    const QList<Case> cases {
        { "marks attribute set",
            [&] {
                return ExtendedAttributes::set(photo, MarksStore::attributeName(), attribute)
                    == ExtendedAttributes::Status::Ok;
            },
            false },
        { "attribute removed",
            [&] {
                return ExtendedAttributes::remove(photo, MarksStore::attributeName())
                    == ExtendedAttributes::Status::Ok;
            },
            false },
        { "mode changed", [&] { return ::chmod(QFile::encodeName(photo).constData(), 0600) == 0; },
            false },
        { "modification time changed",
            [&] {
                // Setting a time needs an open file, so this case also covers closing a file that
                // was open for writing without a byte written.
                QFile file(photo);
                return file.open(QIODevice::ReadWrite)
                    && file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1),
                        QFileDevice::FileModificationTime);
            },
            false },
        { "contents appended", [&] { return append(photo, "more"); }, false },
        { "hidden file written",
            [&] { return !dir.write("abierta/.kavlo.json.tmp", "{}").isEmpty(); }, false },
        { "hidden file renamed",
            [&] { return rename(inside + ".kavlo.json.tmp", inside + ".kavlo.json"); }, false },
        { "file created", [&] { return !dir.write("abierta/IMG_2.JPG", "x").isEmpty(); }, true },
        { "file removed", [&] { return QFile::remove(inside + "IMG_2.JPG"); }, true },
        { "file renamed", [&] { return rename(photo, inside + "IMG_3.JPG"); }, true },
        { "file moved in",
            [&] {
                // The file is written before it comes in, so its arrival by rename is the one
                // thing the watched folder sees.
                const QString outside = elsewhere.write(QStringLiteral("IMG_4.JPG"), "x");
                return rename(outside, inside + "IMG_4.JPG");
            },
            true },
        { "file moved out",
            [&] { return rename(inside + "IMG_4.JPG", elsewhere.filePath("IMG_4.JPG")); }, true },
        { "subfolder created", [&] { return QDir().mkdir(inside + "sub"); }, true },
        { "subfolder removed", [&] { return QDir().rmdir(inside + "sub"); }, true },
    };
    int sentinels = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the change, so an event that arrives quickly still counts as new.
        const qint64 before = source->eventCount();
        ASSERT_TRUE(c.act());
        if (c.reported) {
            // Growth is enough here: how many events a change such as a rename makes is left open.
            EXPECT_TRUE(waitUntil([&] { return source->eventCount() > before; }));
            continue;
        }
        // Events arrive in order: once the sentinel's creation is in, anything the change
        // caused would be in too.
        dir.write(QStringLiteral("abierta/sentinel-%1.txt").arg(++sentinels), "s");
        ASSERT_TRUE(waitUntil([&] { return source->eventCount() > before; }));
        // With 5 events before, the count must be 6: the sentinel's creation alone. A 7 would mean
        // that the quiet change was counted, or that writing the sentinel's contents was.
        EXPECT_EQ(source->eventCount(), before + 1);
    }
}

// Two fates of the watched folder itself: after a move the source stays active and goes on
// counting, after a removal it turns inactive.
TEST(DirectoryEventSource, TheFolderRemovedOrMoved)
{
    DiskFolder dir;
    const QString moved = dir.mkdir(QStringLiteral("movida"));
    const std::unique_ptr<DirectoryEventSource> movedSource = DirectoryEventSource::open(moved);
    ASSERT_TRUE(movedSource);
    ASSERT_TRUE(rename(moved, dir.filePath(QStringLiteral("otra"))));
    EXPECT_TRUE(waitUntil([&] { return movedSource->eventCount() > 0; }));
    // It follows the folder under its new name.
    EXPECT_TRUE(movedSource->isActive());
    // The move has already raised the count, so the file written under the new name is measured
    // from here.
    const qint64 before = movedSource->eventCount();
    dir.write(QStringLiteral("otra/IMG_1.JPG"), "x");
    EXPECT_TRUE(waitUntil([&] { return movedSource->eventCount() > before; }));

    const QString removed = dir.mkdir(QStringLiteral("borrada"));
    const std::unique_ptr<DirectoryEventSource> removedSource = DirectoryEventSource::open(removed);
    ASSERT_TRUE(removedSource);
    QSignalSpy changed(removedSource.get(), &DirectoryEventSource::changed);
    ASSERT_TRUE(QDir().rmdir(removed));
    EXPECT_TRUE(waitUntil([&] { return !removedSource->isActive(); }));
    // Checked with no further wait: the signal has to be out by the time the source is seen to be
    // inactive. How often it is emitted is left open.
    EXPECT_GE(changed.count(), 1);
}

// open() answers with a null pointer for a missing path, a plain file and an empty path, so
// callers have to test the result.
TEST(DirectoryEventSource, WhatCannotBeWatched)
{
    DiskFolder dir;
    const QString file = dir.write(QStringLiteral("IMG_1.JPG"), "x");
    EXPECT_FALSE(DirectoryEventSource::open(dir.filePath(QStringLiteral("no-existe"))));
    EXPECT_FALSE(DirectoryEventSource::open(file));
    EXPECT_FALSE(DirectoryEventSource::open(QString()));
    // A folder reached through a link is watched.
    const QString real = dir.mkdir(QStringLiteral("real"));
    ASSERT_TRUE(QFile::link(real, dir.filePath(QStringLiteral("enlace"))));
    const auto linked = DirectoryEventSource::open(dir.filePath(QStringLiteral("enlace")));
    ASSERT_TRUE(linked);
    // Written through the real path while the source was opened through the link: it is the target
    // folder that is watched, not the link.
    dir.write(QStringLiteral("real/IMG_2.JPG"), "x");
    EXPECT_TRUE(waitUntil([&] { return linked->eventCount() > 0; }));
}

TEST(FolderWatcher, CallsItsHandlerUntilCancelled)
{
    DiskFolder dir;
    const QString folder = dir.mkdir(QStringLiteral("abierta"));
    int calls = 0;
    const std::shared_ptr<FolderWatcher> watcher = FolderWatcher::make(folder, [&] { ++calls; });
    ASSERT_TRUE(watcher);
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_EQ(watcher->folder(), folder);
    dir.write(QStringLiteral("abierta/IMG_1.JPG"), "x");
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    // One new file is one event, although it was also given contents.
    EXPECT_EQ(watcher->eventCount(), 1);

    watcher->cancel();
    EXPECT_FALSE(watcher->isWatching());
    // Cancelling keeps the count reached so far; it does not go back to 0.
    EXPECT_EQ(watcher->eventCount(), 1);
    const int before = calls;
    // A second watcher shows when the change has gone through the event loop.
    int seen = 0;
    const std::shared_ptr<FolderWatcher> witness = FolderWatcher::make(folder, [&] { ++seen; });
    ASSERT_TRUE(witness);
    dir.write(QStringLiteral("abierta/IMG_2.JPG"), "x");
    ASSERT_TRUE(waitUntil([&] { return seen > 0; }));
    // One more turn of the loop, for a call to the first handler that might be queued behind the
    // witness's.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, before);

    EXPECT_FALSE(FolderWatcher::make(dir.filePath(QStringLiteral("no-existe")), [] {}));
}

} // namespace
