// A write of IPTC data killed while it rebuilt a JPEG leaves its temporary file beside the photo;
// the next write to that folder removes it, and only Kavlo's own leftovers: not a file of the
// user's with a similar name, not the temporary file of a write still under way.

#include "iptc/WriteIPTC.h"

#include "marks/IPTCTarget.h"
#include "marks/JPEGXMPWriter.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/files/AtomicFile.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::shared_ptr<Photo> photoAt(const QString &file)
{
    ScannedItem item;
    item.url = file;
    item.previewURL = file;
    item.files = { file };
    return Photo::make(item);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList leftoversIn(const QString &folder)
{
    return QDir(folder).entryList(
        { QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden | QDir::System);
}

// Sets a file's modification time `seconds` back from now.
bool ageBy(const QString &path, int seconds)
{
    const timespec when[2] = { { ::time(nullptr) - seconds, 0 }, { ::time(nullptr) - seconds, 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), when, 0) == 0;
}

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Clears the replacement hook when the case ends.
struct HeldRename
{
    explicit HeldRename(std::function<bool(const QString &)> hook)
    {
        setBeforeJPEGReplaceHookForTesting(std::move(hook));
    }
    ~HeldRename() { setBeforeJPEGReplaceHookForTesting({}); }
};

IPTCTransform settingCity(const QString &city)
{
    IPTCData data;
    data.setText(IPTCKey::city, city);
    return templateTransform(data, { IPTCKey::city }, IPTCListMode::add, {}, false);
}

QString storedCity(const QString &path)
{
    return IPTCData::load(IPTCTarget { { path }, path }).textValue(IPTCKey::city);
}

} // namespace

TEST(IPTCInterruptedWrite, theLeftoverOfAKilledWriteGoesWithTheNextWriteToItsFolder)
{
    if (!hasTool(QStringLiteral("strace")))
        GTEST_SKIP() << "strace is missing";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_1.jpg"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(320, 240);
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
    const QByteArray before = bytesOf(path);

    // The probe writes a city into the photo, which rebuilds it through a temporary file, and
    // is killed once that file is complete, as it reads the photo's attributes to copy them
    // onto it just before the rename: what a crash at that moment leaves behind.
    const ToolResult killed = runTool(QStringLiteral("strace"),
        { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
            QStringLiteral("/dev/null"), QStringLiteral("-P"), path, QStringLiteral("-e"),
            QStringLiteral("trace=llistxattr,listxattr"), QStringLiteral("-e"),
            QStringLiteral("inject=llistxattr,listxattr:signal=KILL"),
            QStringLiteral(KAVLO_PROBE_PATH), QStringLiteral("iptc"), QStringLiteral("edit"),
            dir.path(), QStringLiteral("--select"), QStringLiteral("IMG_1.jpg"),
            QStringLiteral("--set"), QStringLiteral("city=Lugo") },
        {}, { QStringLiteral("ASAN_OPTIONS=detect_leaks=0") }, 300000);
    ASSERT_TRUE(killed.started);
    EXPECT_NE(killed.exitCode, 0) << killed.out.toStdString();
    EXPECT_EQ(bytesOf(path), before);
    const QStringList left = leftoversIn(dir.path());
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    const QString leftover = dir.filePath(left.first());
    ASSERT_TRUE(ageBy(leftover, AtomicFile::staleSeconds + 5));

    // Files of the user's with names like Kavlo's, however old, and the temporary file of a
    // write that another Kavlo is making now.
    const QStringList theirs { dir.write(QStringLiteral(".kavlo-notas.tmp"), "mías"),
        dir.write(QStringLiteral("kavlo-") + upperUuid() + QStringLiteral(".tmp"), "mías"),
        dir.write(QStringLiteral(".kavlo-") + upperUuid() + QStringLiteral(".tmp.txt"), "mías"),
        dir.write(QStringLiteral(".kavlo-") + upperUuid() + QStringLiteral(".TMP"), "mías") };
    for (const QString &file : theirs)
        ASSERT_TRUE(ageBy(file, 3600));
    const QString live
        = dir.write(QStringLiteral(".kavlo-") + upperUuid() + QStringLiteral(".tmp"), "under way");

    AppState state;
    bool done = false;
    writeIPTC(state, { photoAt(path) }, QStringLiteral("Aplicando"),
        settingCity(QStringLiteral("Vigo")), [&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 60000));

    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString &file : theirs)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_EQ(storedCity(path), QStringLiteral("Vigo"));
}

TEST(IPTCInterruptedWrite, aRebuildUnderWayIsNeverTakenForALeftover)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_2.jpg"));
    FixtureMaker::JpegOptions options;
    options.size = QSize(320, 240);
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
    // A photo last changed long ago: its rebuild keeps that time.
    ASSERT_TRUE(ageBy(path, 7200));
    const qint64 modified = QFileInfo(path).lastModified().toSecsSinceEpoch();

    // Another clearing of the folder runs while the rebuilt copy waits to replace the photo.
    bool kept = false;
    qint64 tempAge = -1;
    const HeldRename hook([&](const QString &temp) {
        AtomicFile::removeStaleTemporaries(QFileInfo(temp).absolutePath());
        struct stat status
        {
        };
        kept = ::stat(QFile::encodeName(temp).constData(), &status) == 0;
        // What a clearing in another process would judge it by.
        tempAge = kept ? qint64(::time(nullptr) - status.st_mtime) : -1;
        return true;
    });
    AppState state;
    bool done = false;
    writeIPTC(state, { photoAt(path) }, QStringLiteral("Aplicando"),
        settingCity(QStringLiteral("Lugo")), [&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 60000));

    EXPECT_TRUE(kept);
    EXPECT_GE(tempAge, 0);
    EXPECT_LT(tempAge, AtomicFile::staleSeconds);
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message, QStringLiteral("Datos IPTC guardados"));
    EXPECT_EQ(storedCity(path), QStringLiteral("Lugo"));
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), modified);
    EXPECT_EQ(leftoversIn(dir.path()), QStringList());
}
