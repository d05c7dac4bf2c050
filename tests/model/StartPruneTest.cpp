// Start-up prunes the two disk image caches by the stored "cacheDays", whatever number was
// stored there by hand.

#include "support/TempDir.h"

#include "imaging/DiskImageCache.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Makes a file in the thumbnail cache last read `days` ago.
QString cacheEntryReadDaysAgo(const QString &name, int days)
{
    const QString path = DiskImageCache::thumbs().dir() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(300, 'x')) != 300)
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.close();
    const timespec at { time_t(QDateTime::currentSecsSinceEpoch() - qint64(days) * 24 * 3600), 0 };
    const timespec times[2] = { at, at };
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        ADD_FAILURE() << "cannot date " << path.toStdString();
    return path;
}

} // namespace

// The prunes of successive start-ups run one after the other: a second start-up that removes
// only the year-old entry shows when the first one's prune is over.
TEST(StartPrune, StoredDaysOutsideTheChoicesNeverBecomeAnotherCount)
{
    struct Case
    {
        const char *name;
        QJsonValue stored;
        bool recentKept;
    };
    const QList<Case> cases {
        { "2^32 + 1", QJsonValue(qint64(4'294'967'297)), true },
        { "-(2^32 - 1)", QJsonValue(qint64(-4'294'967'295)), true },
        { "2^31", QJsonValue(qint64(2'147'483'648)), true },
        { "largest", QJsonValue(std::numeric_limits<qint64>::max()), true },
        { "smallest", QJsonValue(std::numeric_limits<qint64>::min()), true },
        { "zero", QJsonValue(0), true },
        { "negative", QJsonValue(-3), true },
        { "fraction, read as unset: 90", QJsonValue(1.5), true },
        { "two, as a whole double", QJsonValue(2.0), false },
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString recent = cacheEntryReadDaysAgo(QStringLiteral("recent.jpg"), 3);
        const QString old = cacheEntryReadDaysAgo(QStringLiteral("old.jpg"), 400);

        Preferences stored(dir.filePath(QStringLiteral("stored.json")));
        stored.setJsonValue(QStringLiteral("cacheDays"), c.stored);
        stored.setValue(QStringLiteral("reopenLastFolder"), false);
        AppState first(stored);
        first.start();

        Preferences year(dir.filePath(QStringLiteral("year.json")));
        year.setValue(QStringLiteral("cacheDays"), qint64(365));
        year.setValue(QStringLiteral("reopenLastFolder"), false);
        AppState second(year);
        second.start();

        ASSERT_TRUE(QTest::qWaitFor([&old] { return !QFileInfo::exists(old); }, 60000));
        EXPECT_EQ(QFileInfo::exists(recent), c.recentKept);
        QFile::remove(recent);
    }
}
