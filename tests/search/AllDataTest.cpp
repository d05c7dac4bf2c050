// "Todos los datos": every property of the preview file, in key order, read again each time
// the list opens, and never the rows of a photo that is no longer described.

#include "search/AllDataList.h"

#include "model/PhotoMetaReader.h"

#include "support/TempDir.h"

#include <QMutex>
#include <QSignalSpy>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Row = AllDataList::Row;

QStringList keys(const QList<Row> &rows)
{
    QStringList result;
    for (const Row &row : rows)
        result.append(row.first);
    return result;
}

// The marker for an absent key differs from an empty string, which is a legitimate value: an empty
// list is shown that way.
QString rowValue(const QList<Row> &rows, const QString &key)
{
    for (const Row &row : rows) {
        if (row.first == key)
            return row.second;
    }
    return QStringLiteral("(missing)");
}

TEST(AllDataTest, PlainKeysFirstThenGroupsInKeyOrder)
{
    const QList<Row> rows = AllDataList::readFile(fixturePath(QStringLiteral("exiftool/GPS.jpg")));
    ASSERT_FALSE(rows.isEmpty());
    const QStringList names = keys(rows);
    // Keys in plain string order: upper case before lower case, groups (named after their
    // braces) after the plain keys.
    const qsizetype firstGroup = std::find_if(names.cbegin(), names.cend(), [](const QString &key) {
        return key.contains(u'›');
    }) - names.cbegin();
    // If no key has the separator, find_if stops at the end and firstGroup equals the size, so
    // this fails before the loop below could pass with nothing to check.
    ASSERT_LT(firstGroup, names.size());
    for (qsizetype i = firstGroup; i < names.size(); ++i)
        EXPECT_TRUE(names.at(i).contains(QString::fromUtf8(" › "))) << names.at(i).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("PixelWidth")));
    // An absent key fails here too, since indexOf gives -1, which is never above firstGroup.
    EXPECT_LT(firstGroup, names.indexOf(QString::fromUtf8("GPS › Latitude")));
    EXPECT_TRUE(
        rowValue(rows, QString::fromUtf8("GPS › Latitude")).startsWith(QStringLiteral("54.98")));
    // Only the plain keys are compared with a sorted copy; groups are ordered by their names in
    // braces, which the displayed text no longer shows.
    QStringList plain = names.mid(0, firstGroup);
    QStringList sorted = plain;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(plain, sorted);

    // A property with several values becomes one row, its values joined by a comma and a space.
    const QList<Row> iptc = AllDataList::readFile(fixturePath(QStringLiteral("exiftool/IPTC.jpg")));
    EXPECT_EQ(rowValue(iptc, QString::fromUtf8("IPTC › Keywords")),
        QStringLiteral("ExifTool, Test, IPTC"));
}

TEST(AllDataTest, NestedDictionaryTakesOnlyItsOwnKey)
{
    // "{Sub}" lies inside "{Exif}", yet its row is "Sub › A" and not "Exif › Sub › A". The brace
    // sorts after the letters, so "{Exif}" follows List, and inside it "{Sub}" follows B.
    const ImagePropertyDictionary properties {
        { QStringLiteral("{Exif}"),
            QVariantMap { { QStringLiteral("{Sub}"), QVariantMap { { QStringLiteral("A"), 1 } } },
                { QStringLiteral("B"), QStringLiteral("x") } } },
        { QStringLiteral("Depth"), 8 },
        { QStringLiteral("List"), QVariantList { 1, 2 } },
        { QStringLiteral("Empty"), QVariantList() },
    };
    QList<Row> rows;
    flattenMetadata(properties, QString(), rows);
    EXPECT_EQ(rows,
        (QList<Row> { { QStringLiteral("Depth"), QStringLiteral("8") },
            { QStringLiteral("Empty"), QString() },
            { QStringLiteral("List"), QStringLiteral("1, 2") },
            { QString::fromUtf8("Exif › B"), QStringLiteral("x") },
            { QString::fromUtf8("Sub › A"), QStringLiteral("1") } }));
}

// A file that cannot be parsed and one that does not exist both give an empty list.
TEST(AllDataTest, UnreadableFileGivesNoRows)
{
    TempDir dir;
    EXPECT_TRUE(AllDataList::readFile(dir.write(QStringLiteral("a.jpg"), "not a jpeg")).isEmpty());
    EXPECT_TRUE(AllDataList::readFile(dir.filePath(QStringLiteral("gone.jpg"))).isEmpty());
}

// A reader that holds the read of one file until released.
struct HeldReader
{
    QMutex mutex;
    QWaitCondition released;
    // Guarded by the mutex. Once set it stays set, so later reads of the held file pass straight
    // through.
    bool open = false;
    QString held;
    // Atomic because reads run off the test's thread, which looks at the count while they may be
    // under way.
    std::atomic<int> reads = 0;

    // The function returned points back to this object, so the holder must outlive the list. The
    // tests declare it first for that reason.
    AllDataList::Reader reader()
    {
        return [this](const QString &path) {
            ++reads;
            if (path == held) {
                QMutexLocker lock(&mutex);
                // Testing the flag in a loop covers both spurious wake-ups and a release that
                // comes before the wait.
                while (!open)
                    released.wait(&mutex);
            }
            return QList<Row> { { QStringLiteral("file"), path } };
        };
    }

    void release()
    {
        QMutexLocker lock(&mutex);
        open = true;
        released.wakeAll();
    }
};

TEST(AllDataTest, ClosedListReadsNothingAndReopeningReadsAgain)
{
    HeldReader reader;
    AllDataList list(reader.reader());
    QSignalSpy finished(&list, &AllDataList::readFinished);
    list.setPath(QStringLiteral("/a.jpg"));
    // Setting a path on a closed list must not start a read.
    EXPECT_EQ(reader.reads, 0);
    list.setExpanded(true);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(list.rows().first().second, QStringLiteral("/a.jpg"));
    list.setExpanded(false);
    EXPECT_EQ(list.rows().size(), 1);
    list.setExpanded(true);
    // The old rows stay on show until the new read ends, so reopening does not flash an empty
    // list.
    EXPECT_EQ(list.rows().size(), 1);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(reader.reads, 2);
}

TEST(AllDataTest, StaleReadDoesNotLandOverTheCurrentPhoto)
{
    HeldReader reader;
    reader.held = QStringLiteral("/slow.jpg");
    AllDataList list(reader.reader());
    QSignalSpy finished(&list, &AllDataList::readFinished);
    // The list is opened first so that each change of path starts a read at once.
    list.setExpanded(true);
    list.setPath(QStringLiteral("/slow.jpg"));
    list.setPath(QStringLiteral("/quick.jpg"));
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(list.rows().first().second, QStringLiteral("/quick.jpg"));

    reader.release();
    // The quick read has already been counted, so this waits for the held one, which must report
    // its end even though its rows are not used.
    while (finished.size() < 2)
        ASSERT_TRUE(finished.wait(30000));
    // The quick read, then the slow one, dropped.
    bool slowDropped = false;
    // The second argument tells whether the rows were taken. slowDropped starts false, so a slow
    // read that never reports also fails.
    for (const QList<QVariant> &call : std::as_const(finished)) {
        if (call.at(0).toString() == QStringLiteral("true|/slow.jpg"))
            slowDropped = !call.at(1).toBool();
    }
    EXPECT_TRUE(slowDropped);
    EXPECT_EQ(list.rows().first().second, QStringLiteral("/quick.jpg"));
}

} // namespace
