// Bursts follow the photos that are there: frames moved away, put in the Trash or deleted
// outside leave their burst, and the frames left are numbered again with their best chosen
// among them.

#include "BurstTestSupport.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "focus/FocusState.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kRemovalWait = 30000;

// Frame `n` (1 to 8) of a burst shot one second apart, as a camera JPEG.
bool writeBurstFrame(const QString &folder, int n)
{
    FixtureMaker::JpegOptions options;
    options.tags = {
        { QStringLiteral("Exif.Photo.DateTimeOriginal"),
            QStringLiteral("2024:05:01 10:00:%1").arg(n, 2, 10, QLatin1Char('0')) },
        { QStringLiteral("Exif.Photo.SubSecTimeOriginal"), QStringLiteral("00") },
        { QStringLiteral("Exif.Image.Make"), QStringLiteral("Canon") },
        { QStringLiteral("Exif.Image.Model"), QStringLiteral("EOS R5") },
    };
    return FixtureMaker::writeJpeg(folder + QStringLiteral("/IMG_%1.jpg").arg(n), options);
}

QString removalTrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

// The badge of each photo of the list ("3/5"; "" outside bursts) and the best frames' names.
QStringList badgesOf(const AppState::PhotoList &photos)
{
    QStringList badges;
    for (const std::shared_ptr<Photo> &photo : photos) {
        badges.append(photo->burstCount() > 0
                ? QStringLiteral("%1/%2").arg(photo->burstIndex()).arg(photo->burstCount())
                : QString());
    }
    return badges;
}

QStringList bestsOf(const AppState::PhotoList &photos)
{
    QStringList bests;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (photo->isBurstBest())
            bests.append(photo->name());
    }
    return bests;
}

class BurstRemoval : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(removalTrashFolder()).removeRecursively();
        m_preferences.setValue(QStringLiteral("analyzeSharpness"), false);
        m_preferences.setValue(QStringLiteral("confirmTrash"), false);
        m_folder = m_dir.mkdir(QStringLiteral("fotos"));
        m_elsewhere = m_dir.mkdir(QStringLiteral("otra"));
        for (int n = 1; n <= 8; ++n)
            ASSERT_TRUE(writeBurstFrame(m_folder, n));
        QSignalSpy loaded(&m_state, &AppState::folderLoaded);
        m_state.goToFolder(m_folder, false, false);
        ASSERT_TRUE(loaded.wait(kRemovalWait));
        ASSERT_EQ(m_state.photos().size(), 8);
        ASSERT_EQ(badgesOf(m_state.photos()),
            (QStringList { "1/8", "2/8", "3/8", "4/8", "5/8", "6/8", "7/8", "8/8" }));
        // Frame 5 is the sharpest, frame 7 the next: the best moves to 7 once 5 is gone.
        for (int n = 1; n <= 8; ++n)
            BurstTest::measure(*photo(n), n == 5 ? 900 : n == 7 ? 800 : 100 + n);
        m_state.focus().markBurstBests();
        ASSERT_EQ(bestsOf(m_state.photos()), QStringList { QStringLiteral("IMG_5.jpg") });
    }
    void TearDown() override
    {
        flushMarkWrites();
        ImagePipeline::shared().purge();
        QDir(removalTrashFolder()).removeRecursively();
    }

    std::shared_ptr<Photo> photo(int n) const
    {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(n);
        for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }
    bool operationEnded()
    {
        if (!QTest::qWaitFor([this] { return !m_state.progress(); }, kRemovalWait))
            return false;
        // The completion runs right after the progress is cleared, in the same turn.
        QTest::qWait(0);
        return true;
    }
    void expectFiveLeft()
    {
        EXPECT_EQ(BurstTest::namesOf(m_state.photos()),
            (QStringList { "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_7.jpg", "IMG_8.jpg" }));
        EXPECT_EQ(badgesOf(m_state.photos()), (QStringList { "1/5", "2/5", "3/5", "4/5", "5/5" }));
        EXPECT_EQ(bestsOf(m_state.photos()), QStringList { QStringLiteral("IMG_7.jpg") });
        EXPECT_EQ(m_state.focus().burstTotal(), 1);
        for (const std::shared_ptr<Photo> &photo : m_state.photos())
            EXPECT_EQ(photo->burstID(), 1) << photo->name().toStdString();
    }

    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("settings.json")) };
    AppState m_state { m_preferences };
    QString m_folder;
    QString m_elsewhere;
};

TEST_F(BurstRemoval, FramesMovedAndTrashedLeaveTheirBurstNumberedAgain)
{
    m_state.fileOps().transferPhotos(FileOpKind::move, { photo(4), photo(5) }, m_elsewhere);
    ASSERT_TRUE(operationEnded());
    ASSERT_TRUE(QFile::exists(m_elsewhere + QStringLiteral("/IMG_5.jpg")));
    m_state.fileOps().moveToTrash(AppState::PhotoList { photo(6) }, false);
    ASSERT_TRUE(operationEnded());
    ASSERT_FALSE(QFile::exists(m_folder + QStringLiteral("/IMG_6.jpg")));
    expectFiveLeft();
}

TEST_F(BurstRemoval, FramesDeletedOutsideLeaveTheirBurstNumberedAgain)
{
    // Frames 4 to 6 deleted by another program: the watching of the folder sees them go. The
    // frames left lie four seconds apart across the gap, more than "burstGap": they still are
    // one burst, as they were shot.
    for (const int n : { 4, 5, 6 })
        ASSERT_TRUE(QFile::remove(m_folder + QStringLiteral("/IMG_%1.jpg").arg(n)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_state.photos().size() == 5; }, kRemovalWait));
    expectFiveLeft();
}

TEST_F(BurstRemoval, ABurstLeftWithOneFrameIsNone)
{
    AppState::PhotoList moved;
    for (int n = 2; n <= 8; ++n)
        moved.append(photo(n));
    m_state.fileOps().transferPhotos(FileOpKind::move, moved, m_elsewhere);
    ASSERT_TRUE(operationEnded());
    ASSERT_EQ(BurstTest::namesOf(m_state.photos()), QStringList { QStringLiteral("IMG_1.jpg") });
    const std::shared_ptr<Photo> left = photo(1);
    EXPECT_EQ(left->burstID(), std::nullopt);
    EXPECT_EQ(left->burstIndex(), 0);
    EXPECT_EQ(left->burstCount(), 0);
    EXPECT_FALSE(left->isBurstBest());
    EXPECT_EQ(m_state.focus().burstTotal(), 0);
}

TEST_F(BurstRemoval, TheBestOnlyFilterShowsTheNewBestOfABurstWhoseBestWasTrashed)
{
    PhotoFilter filter;
    filter.burstBestOnly = true;
    m_state.applyFilter(filter);
    ASSERT_EQ(BurstTest::namesOf(m_state.visible()), QStringList { QStringLiteral("IMG_5.jpg") });
    m_state.fileOps().moveToTrash(AppState::PhotoList { photo(5) }, false);
    ASSERT_TRUE(operationEnded());
    EXPECT_EQ(BurstTest::namesOf(m_state.visible()), QStringList { QStringLiteral("IMG_7.jpg") });
}

} // namespace
