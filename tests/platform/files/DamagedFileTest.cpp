/*
 * Checks how a file is copied aside under a dated name in its own folder. asideName builds the
 * name from the path, the time and the attempt, isAsideName must recognise what it builds, and
 * keepAside makes the copy and leaves the original in place.
 */
#include "platform/files/DamagedFile.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(DamagedFile, TheCopyIsNamedAfterTheFileAndTheTime)
{
    const QDateTime when(QDate(2026, 10, 6), QTime(14, 25, 1));
    struct Case
    {
        QString path;
        int attempt;
        QString aside;
    };
    // The first attempt adds no number, the third adds "-3". The suffix goes before the last dot
    // of the file's name only: "marks.v2.json" keeps "marks.v2", the leading dot of ".hidden"
    // starts no extension, and the dot in the folder "/f.d" is not looked at.
    const Case cases[] = {
        { QStringLiteral("/f/.kavlo.json"), 1,
            QStringLiteral("/f/.kavlo-ilegible-20261006-142501.json") },
        { QStringLiteral("/f/.kavlo.json"), 3,
            QStringLiteral("/f/.kavlo-ilegible-20261006-142501-3.json") },
        { QStringLiteral("/f/marks.v2.json"), 1,
            QStringLiteral("/f/marks.v2-ilegible-20261006-142501.json") },
        { QStringLiteral("/f/.hidden"), 1, QStringLiteral("/f/.hidden-ilegible-20261006-142501") },
        { QStringLiteral("/f.d/plain"), 1, QStringLiteral("/f.d/plain-ilegible-20261006-142501") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(DamagedFile::asideName(c.path, when, c.attempt), c.aside);
        EXPECT_TRUE(DamagedFile::isAsideName(c.aside.mid(c.aside.lastIndexOf(u'/') + 1)));
        EXPECT_FALSE(DamagedFile::isAsideName(c.path.mid(c.path.lastIndexOf(u'/') + 1)));
    }
    EXPECT_FALSE(DamagedFile::isAsideName(QStringLiteral("foto-ilegible-2026.json")));
}

TEST(DamagedFile, CopiesKeepTheBytesAndNeverReplaceEachOther)
{
    TempDir dir;
    // The length is given because the text holds a zero byte, where a plain literal would end: 7
    // characters and 2 raw bytes make 9.
    QByteArray bytes("{\"app\":\x00\xff", 9);
    bytes += QByteArray(3 << 20, 'x'); // more than one chunk of the copy
    const QString path = dir.write(QStringLiteral(".kavlo.json"), bytes);
    const DamagedFile::Result first = DamagedFile::keepAside(path);
    // Both calls may fall within the same second, so the time alone cannot keep the two names
    // apart.
    const DamagedFile::Result second = DamagedFile::keepAside(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(dir.read(QFileInfo(first.path).fileName()), bytes);
    EXPECT_EQ(dir.read(QFileInfo(second.path).fileName()), bytes);
    // The original stays.
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), bytes);
}

TEST(DamagedFile, OnlyRegularFilesAreCopied)
{
    TempDir dir;
    const QString target = dir.write(QStringLiteral("target.json"), "x");
    const QString link = dir.filePath(QStringLiteral(".kavlo.json"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so it has to
    // be refused without such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString &path : { link, fifo, dir.filePath(QStringLiteral("missing.json")) }) {
        SCOPED_TRACE(path.toStdString());
        const DamagedFile::Result result = DamagedFile::keepAside(path);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.isEmpty());
    }
    // A refusal leaves no partial copy. Hidden entries are listed too, since a copy of
    // ".kavlo.json" would start with a dot.
    EXPECT_EQ(QDir(dir.path())
                  .entryList({ QStringLiteral("*ilegible*") }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}
