// A write run over many photos that fails part way: every photo is left either exactly as it was
// or fully written, the failures are counted, and no temporary file stays behind.

#include "iptc/WriteIPTC.h"

#include "model/Toast.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGXMPWriter.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Must be a multiple of three and greater than 7. Photos whose index leaves remainder 2 go into
// the second folder, so 12 puts 2, 5, 8 and 11 there, the four failures that kPhotos / 3 gives for
// the read-only case; the vanished case removes index 7.
constexpr int kPhotos = 12;

std::shared_ptr<Photo> photoOfFile(const QString &file)
{
    ScannedItem item;
    item.url = file;
    item.previewURL = file;
    item.files = { file };
    return Photo::make(item);
}

// A missing or unreadable file gives an empty array, so a removed photo compares equal to the
// empty entry stored for it in before.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names start with a dot, so without QDir::Hidden the listing would leave them out and the
// check for leftovers would pass whatever the folder held.
QStringList temporariesIn(const QString &folder)
{
    return QDir(folder).entryList(
        { QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden | QDir::System);
}

// Clears the replacement hook when the case ends.
struct ReplaceHook
{
    explicit ReplaceHook(std::function<bool(const QString &)> hook)
    {
        setBeforeJPEGReplaceHookForTesting(std::move(hook));
    }
    // Runs on an early return from a failed ASSERT as well, so the stored lambda does not outlive
    // the counter it holds by reference.
    ~ReplaceHook() { setBeforeJPEGReplaceHookForTesting({}); }
};

enum class Failure { injected, readOnlyFolder, vanishedFile };

TEST(IPTCWriteBatch, aRunFailingMidwayLeavesEachPhotoAsItWasOrFullyWritten)
{
    const bool root = ::geteuid() == 0;
    for (const Failure failure :
        { Failure::injected, Failure::readOnlyFolder, Failure::vanishedFile }) {
        SCOPED_TRACE(int(failure));
        if (failure == Failure::readOnlyFolder && root)
            continue; // the superuser writes into any folder
        TempDir dir;
        // Two folders: the second is the one made read-only.
        const QStringList folders { dir.mkdir(QStringLiteral("uno")),
            dir.mkdir(QStringLiteral("dos")) };
        QStringList paths;
        QHash<QString, QByteArray> before;
        AppState::PhotoList photos;
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = QDir(folders.at(i % 3 == 2 ? 1 : 0))
                                     .filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            FixtureMaker::JpegOptions options;
            options.size = QSize(320, 240);
            ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
            paths.append(path);
            before.insert(path, contents(path));
            photos.append(photoOfFile(path));
        }

        int expectedFailures = 0;
        // Atomic so that the count holds whichever thread calls the hook. Declared before hook,
        // which is therefore destroyed first.
        std::atomic<int> replacements = 0;
        std::optional<ReplaceHook> hook;
        switch (failure) {
        case Failure::injected:
            // The fifth replacement fails after its temporary file was complete.
            hook.emplace([&replacements](const QString &) { return ++replacements != 5; });
            expectedFailures = 1;
            break;
        case Failure::readOnlyFolder:
            // Mode 0500 still lets the photos be read for the comparison but forbids creating or
            // renaming entries, so no new file can take a photo's place.
            ASSERT_EQ(::chmod(QFile::encodeName(folders.at(1)).constData(), 0500), 0);
            expectedFailures = kPhotos / 3;
            break;
        case Failure::vanishedFile:
            ASSERT_TRUE(QFile::remove(paths.at(7)));
            // A file that is gone reads as empty, so it counts as untouched below unless the run
            // creates it again.
            before[paths.at(7)] = QByteArray();
            expectedFailures = 1;
            break;
        }

        AppState state;
        IPTCData city;
        city.setText(IPTCKey::city, QStringLiteral("Lugo"));
        bool done = false;
        writeIPTC(state, photos, QStringLiteral("Aplicando"),
            templateTransform(city, { IPTCKey::city }, IPTCListMode::add, {}, false),
            [&done] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 60000));
        // The hook and the read-only mode are undone before the checks, since a folder without
        // write permission would not let its files be deleted.
        hook.reset();
        ::chmod(QFile::encodeName(folders.at(1)).constData(), 0700);

        int untouched = 0;
        for (const QString &path : std::as_const(paths)) {
            SCOPED_TRACE(path.toStdString());
            const QByteArray now = contents(path);
            if (now == before.value(path)) {
                ++untouched;
                continue;
            }
            // Not as it was: then fully written, a whole image with the new field.
            EXPECT_EQ(IPTCData::load(IPTCTarget { { path }, path }).textValue(IPTCKey::city),
                QStringLiteral("Lugo"));
            EXPECT_FALSE(QImage::fromData(now).isNull());
        }
        // The exact match works both ways: a higher count would mean that a write left its photo
        // unchanged, a lower one that a failing photo was altered.
        EXPECT_EQ(untouched, expectedFailures);
        for (const QString &folder : folders)
            EXPECT_EQ(temporariesIn(folder), QStringList()) << folder.toStdString();
        ASSERT_TRUE(state.toast());
        // Just the start is compared, since what follows the colon depends on the photo that
        // failed.
        EXPECT_TRUE(state.toast()->message.startsWith(
            QStringLiteral("Datos IPTC guardados con %1 problema(s): ").arg(expectedFailures)))
            << state.toast()->message.toStdString();
    }
}

} // namespace
