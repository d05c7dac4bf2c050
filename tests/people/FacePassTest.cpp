// The face pass over the open folder: its workers, its chunks, its cache and its end.

#include "people/PeopleState.h"
#include "PeopleTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "focus/SharpnessCache.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/SheetKind.h"
#include "people/FaceCache.h"
#include "people/FacePass.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class FacePassTest : public ::testing::Test
{
protected:
    void SetUp() override { FaceCache::shared().clear(); }
    void TearDown() override
    {
        FacePass::setDetectForTesting({});
        FaceCache::shared().clear();
    }

    // Installs a detection that counts its calls and finds one face per file.
    void countDetections()
    {
        FacePass::setDetectForTesting(
            [this](const QString &, bool) -> std::optional<QList<FaceRecord>> {
                ++detections;
                return QList<FaceRecord> { PeopleTest::recordWith(PeopleTest::facePrint(0)) };
            });
    }

    static AppState::PhotoList photosIn(
        const TempDir &dir, int count, const QString &extension = QStringLiteral("jpg"))
    {
        AppState::PhotoList photos;
        for (int i = 0; i < count; ++i)
            photos.append(PeopleTest::photoAt(
                dir.filePath(QStringLiteral("IMG_%1.%2").arg(i).arg(extension))));
        return photos;
    }

    static bool passEnds(const AppState &state)
    {
        return QTest::qWaitFor([&state] { return !state.people().faceRun(); }, 60000);
    }

    std::atomic<int> detections { 0 };
};

TEST_F(FacePassTest, workerCounts)
{
    struct Case
    {
        int processors;
        bool rotational;
        int workers;
    };
    const Case cases[] = { { 1, false, 2 }, { 4, false, 2 }, { 5, false, 2 }, { 6, false, 2 },
        { 8, false, 2 }, { 9, false, 3 }, { 10, false, 3 }, { 11, false, 3 }, { 12, false, 4 },
        { 64, false, 4 }, { 4, true, 1 }, { 64, true, 1 } };
    for (const Case &c : cases)
        EXPECT_EQ(FacePass::workerCount(c.processors, c.rotational), c.workers)
            << c.processors << (c.rotational ? " rotational" : "");
}

TEST_F(FacePassTest, seventeenPhotosComeInTwoChunks)
{
    countDetections();
    TempDir dir;
    AppState state;
    state.setPhotos(photosIn(dir, 17));
    QList<int> done;
    QList<int> totals;
    QObject::connect(&state.people(), &PeopleState::facesDoneChanged,
        [&] { done.append(state.people().facesDone()); });
    QObject::connect(&state.people(), &PeopleState::facesTotalChanged,
        [&] { totals.append(state.people().facesTotal()); });
    QSignalSpy version(&state.people(), &PeopleState::peopleVersionChanged);
    state.people().startFaceScan();
    ASSERT_TRUE(state.people().faceRun());
    // A second start while the pass runs changes nothing.
    const std::optional<QUuid> run = state.people().faceRun();
    state.people().startFaceScan();
    EXPECT_EQ(state.people().faceRun(), run);
    ASSERT_TRUE(passEnds(state));
    EXPECT_EQ(done, (QList<int> { 16, 17 }));
    EXPECT_EQ(totals, (QList<int> { 17, 0 }));
    EXPECT_EQ(state.people().facesDone(), 17);
    EXPECT_EQ(state.people().faceIndex().size(), 17);
    EXPECT_EQ(detections, 17);
    // Recognition ran at the end.
    EXPECT_EQ(version.count(), 1);
    // Photos once analysed are not analysed again.
    state.people().startFaceScan();
    EXPECT_FALSE(state.people().faceRun());
}

// The photos are read and analysed several at a time and finish out of order: each photo still
// gets its own records, and the chunks reach the state whole and in order.
TEST_F(FacePassTest, eachPhotoGetsItsOwnRecordsInOrderedChunks)
{
    FacePass::setDetectForTesting([this](const QString &path,
                                      bool) -> std::optional<QList<FaceRecord>> {
        ++detections;
        const int number = QFileInfo(path).completeBaseName().section(QLatin1Char('_'), 1).toInt();
        return QList<FaceRecord> { PeopleTest::recordWith(
            PeopleTest::facePrint(0), number / 100.0) };
    });
    TempDir dir;
    const AppState::PhotoList photos = photosIn(dir, 41);
    AppState state;
    state.setPhotos(photos);
    QList<int> done;
    QList<int> indexed;
    QObject::connect(&state.people(), &PeopleState::facesDoneChanged, [&] {
        done.append(state.people().facesDone());
        indexed.append(int(state.people().faceIndex().size()));
    });
    state.people().startFaceScan();
    ASSERT_TRUE(passEnds(state));
    EXPECT_EQ(done, (QList<int> { 16, 32, 41 }));
    EXPECT_EQ(indexed, done);
    EXPECT_EQ(detections, 41);
    for (int i = 0; i < photos.size(); ++i) {
        const QList<FaceRecord> records = state.people().faceIndex().value(photos[i]->id());
        ASSERT_EQ(records.size(), 1) << i;
        EXPECT_DOUBLE_EQ(records[0].x, i / 100.0) << i;
    }
}

// The people window opens, and its pass starts, only while no sheet is shown and no operation
// runs.
TEST_F(FacePassTest, thePeopleWindowOpensOnlyWhenNothingElseIsUnderWay)
{
    struct Case
    {
        const char *name;
        std::optional<SheetKind> sheet;
        std::optional<OpProgress> progress;
        bool opens;
    };
    const Case cases[] = {
        { "nothing under way", std::nullopt, std::nullopt, true },
        { "a sheet shown", SheetKind::rename, std::nullopt, false },
        { "an operation running", std::nullopt, OpProgress { QStringLiteral("Copiando"), 0, 2 },
            false },
    };
    for (const Case &c : cases) {
        countDetections();
        TempDir dir;
        AppState state;
        state.setPhotos(photosIn(dir, 2));
        state.setActiveSheet(c.sheet);
        state.setProgress(c.progress);
        state.people().openPeople();
        EXPECT_EQ(state.activeSheet(), c.opens ? std::optional(SheetKind::people) : c.sheet)
            << c.name;
        EXPECT_EQ(state.people().faceRun().has_value(), c.opens) << c.name;
        EXPECT_EQ(state.people().facesTotal(), c.opens ? 2 : 0) << c.name;
        ASSERT_TRUE(passEnds(state)) << c.name;
    }
}

TEST_F(FacePassTest, videosStartNoPass)
{
    countDetections();
    TempDir dir;
    AppState state;
    AppState::PhotoList photos = photosIn(dir, 2, QStringLiteral("MP4"));
    photos += photosIn(dir, 1, QStringLiteral("mts"));
    state.setPhotos(photos);
    state.people().startFaceScan();
    EXPECT_FALSE(state.people().faceRun());
    EXPECT_EQ(state.people().facesTotal(), 0);
    // Beside a photo, the videos are left out.
    photos.append(PeopleTest::photoAt(dir.filePath(QStringLiteral("still.jpg"))));
    state.setPhotos(photos);
    state.people().startFaceScan();
    EXPECT_EQ(state.people().facesTotal(), 1);
    ASSERT_TRUE(passEnds(state));
    EXPECT_EQ(state.people().faceIndex().keys(), QList<QUuid> { photos.last()->id() });
}

// Opening another folder abandons the pass: the chunk under way reaches the cache, nothing more
// is analysed and nothing reaches the state.
TEST_F(FacePassTest, abandonedPassStopsAfterItsChunk)
{
    std::mutex lock;
    std::condition_variable wake;
    bool entered = false;
    bool released = false;
    FacePass::setDetectForTesting([&](const QString &, bool) -> std::optional<QList<FaceRecord>> {
        std::unique_lock guard(lock);
        ++detections;
        entered = true;
        wake.notify_all();
        wake.wait(guard, [&] { return released; });
        return QList<FaceRecord> {};
    });
    TempDir dir;
    const AppState::PhotoList photos = photosIn(dir, 40);
    for (const std::shared_ptr<Photo> &photo : photos)
        FixtureMaker::writeJpeg(photo->url(), {});
    AppState state;
    state.setPhotos(photos);
    QSignalSpy version(&state.people(), &PeopleState::peopleVersionChanged);
    state.people().startFaceScan();
    {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return entered; });
    }
    state.people().resetFaces();
    {
        std::lock_guard guard(lock);
        released = true;
    }
    wake.notify_all();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(detections, 16);
    EXPECT_TRUE(state.people().faceIndex().isEmpty());
    EXPECT_EQ(state.people().facesDone(), 0);
    EXPECT_EQ(version.count(), 0);
    // The chunk's results were cached and saved.
    FaceCache reread(FaceCache::shared().filePath());
    EXPECT_EQ(reread.count(), 16);
}

// The state going takes its pass with it: the photos not begun are passed over, the analyses
// under way end and are kept in the face cache, and nothing of the pass runs once the state is
// gone.
TEST_F(FacePassTest, thePassEndsWithItsState)
{
    std::mutex lock;
    std::condition_variable wake;
    bool entered = false;
    bool released = false;
    std::atomic<int> running { 0 };
    FacePass::setDetectForTesting([&](const QString &, bool) -> std::optional<QList<FaceRecord>> {
        ++running;
        ++detections;
        {
            std::unique_lock guard(lock);
            entered = true;
            wake.notify_all();
            wake.wait(guard, [&] { return released; });
        }
        --running;
        return QList<FaceRecord> {};
    });
    TempDir dir;
    const AppState::PhotoList photos = photosIn(dir, 40);
    for (const std::shared_ptr<Photo> &photo : photos)
        FixtureMaker::writeJpeg(photo->url(), {});
    auto state = std::make_unique<AppState>();
    state->setPhotos(photos);
    state->people().startFaceScan();
    {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return entered; });
    }
    // The analyses may go on while the state goes.
    std::thread release([&] {
        {
            std::lock_guard guard(lock);
            released = true;
        }
        wake.notify_all();
    });
    state.reset();
    const int atTheEnd = detections;
    EXPECT_EQ(running, 0);
    release.join();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(detections, atTheEnd);
    EXPECT_LT(atTheEnd, 40);
    // The analyses that finished were saved before the state was gone.
    EXPECT_EQ(FaceCache(FaceCache::shared().filePath()).count(), atTheEnd);
}

TEST_F(FacePassTest, unchangedFilesComeFromTheCache)
{
    countDetections();
    TempDir dir;
    const AppState::PhotoList photos = photosIn(dir, 3);
    for (const std::shared_ptr<Photo> &photo : photos)
        ASSERT_TRUE(FixtureMaker::writeJpeg(photo->url(), {}));
    {
        AppState state;
        state.setPhotos(photos);
        state.people().startFaceScan();
        ASSERT_TRUE(passEnds(state));
    }
    EXPECT_EQ(detections, 3);
    const std::optional<QString> key = fileCacheKey(photos[0]->url());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 24);
    EXPECT_TRUE(FaceCache(FaceCache::shared().filePath()).lookup(*key));

    // A later folder opening: the cache answers; a touched file is analysed again.
    QFile touched(photos[1]->url());
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    touched.setFileTime(
        QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    touched.close();
    AppState state;
    state.setPhotos(photos);
    state.people().startFaceScan();
    ASSERT_TRUE(passEnds(state));
    EXPECT_EQ(detections, 4);
    EXPECT_EQ(state.people().faceIndex().size(), 3);
    EXPECT_EQ(state.people().faceIndex().value(photos[0]->id()).size(), 1);
}

// Without the models nothing is kept: an empty list would hide the photo's faces for good.
TEST_F(FacePassTest, noModelsKeepsNothing)
{
    FacePass::setDetectForTesting(
        [this](const QString &, bool) -> std::optional<QList<FaceRecord>> {
            ++detections;
            return std::nullopt;
        });
    TempDir dir;
    const AppState::PhotoList photos = photosIn(dir, 2);
    for (const std::shared_ptr<Photo> &photo : photos)
        ASSERT_TRUE(FixtureMaker::writeJpeg(photo->url(), {}));
    AppState state;
    state.setPhotos(photos);
    state.people().startFaceScan();
    ASSERT_TRUE(passEnds(state));
    EXPECT_EQ(detections, 2);
    EXPECT_TRUE(state.people().faceIndex().isEmpty());
    EXPECT_EQ(FaceCache::shared().count(), 0);
    EXPECT_FALSE(QFile::exists(FaceCache::shared().filePath()));
    // The next pass asks again.
    state.people().startFaceScan();
    ASSERT_TRUE(passEnds(state));
    EXPECT_EQ(detections, 4);
}

} // namespace
