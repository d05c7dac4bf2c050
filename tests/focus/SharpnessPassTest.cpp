// The folder's sharpness pass with a fake measurer: chunks and progress, worker counts, a
// spinning disk, a pass taken over by another, a folder change, unreadable files, the cache and
// the filter refreshed once at the end.

#include "BurstTestSupport.h"

#include "focus/FocusState.h"
#include "focus/SharpnessCache.h"
#include "focus/SharpnessPass.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/PhotoFilter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using BurstTest::at;

namespace {

// Counts and records the measures; a file whose name holds "unreadable" gives nothing. While
// the gate is closed every measure waits for it.
class FakeMeasurer
{
public:
    explicit FakeMeasurer(double score)
        : m_score(score)
    { }

    SharpnessPass::Measurer measurer()
    {
        return [this](const QString &path, bool) -> std::optional<SharpResult> {
            const int now = ++m_running;
            int seen = m_most.load();
            while (now > seen && !m_most.compare_exchange_weak(seen, now)) { }
            {
                std::unique_lock lock(m_mutex);
                m_paths.append(path);
                m_opened.wait(lock, [this] { return m_open; });
            }
            --m_running;
            if (path.contains(QLatin1String("unreadable")))
                return std::nullopt;
            SharpResult result;
            result.best = m_score;
            result.focusX = 0.25;
            result.focusY = 0.75;
            return result;
        };
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    QStringList paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    int most() const { return m_most.load(); }

private:
    double m_score;
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = true;
    QStringList m_paths;
    std::atomic<int> m_running { 0 };
    std::atomic<int> m_most { 0 };
};

class SharpnessPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cache = std::make_unique<SharpnessCache>(
            m_fixture.dir.filePath(QStringLiteral("cache.json")));
        SharpnessPass::Environment &environment = SharpnessPass::environment();
        environment.cache = m_cache.get();
        environment.diskKind = DiskKind::ssd;
        environment.cores = 8;
        m_folder = m_fixture.dir.filePath(QStringLiteral("fotos"));
        m_fixture.state.setFolder(m_folder);
    }
    void TearDown() override
    {
        m_measurer.open();
        drain();
        SharpnessPass::environment() = {};
    }

    // `count` photos with real files (the cache keys need them); "unreadable" ones at `bad`.
    AppState::PhotoList makePhotos(int count, const QList<int> &bad = {}, int videos = 0)
    {
        AppState::PhotoList photos;
        for (int i = 0; i < count + videos; ++i) {
            QString name = QStringLiteral("IMG_%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            if (bad.contains(i))
                name += QStringLiteral("_unreadable");
            name += i >= count ? QStringLiteral(".mov") : QStringLiteral(".jpg");
            const QString path
                = m_fixture.dir.write(QStringLiteral("fotos/") + name, name.toUtf8());
            std::shared_ptr<Photo> photo = BurstTest::frame(name, at(i * 10.0));
            photo->setUrl(path);
            photo->setPreviewURL(path);
            photos.append(photo);
        }
        m_fixture.show(photos);
        return photos;
    }
    void start(bool force = false)
    {
        SharpnessPass::environment().measure = m_measurer.measurer();
        m_fixture.state.focus().analyzeSharpness(force);
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return m_fixture.state.focus().sharpTotal() == 0; }, 30000);
    }
    // Lets every background step of every pass run out, the main-thread steps included.
    void drain()
    {
        for (int round = 0; round < 6; ++round) {
            BackgroundTask::utility().waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    BurstTest::StateFixture m_fixture;
    std::unique_ptr<SharpnessCache> m_cache;
    FakeMeasurer m_measurer { 300 };
    QString m_folder;
};

} // namespace

TEST(SharpnessPassWorkers, ByDiskAndProcessors)
{
    struct Case
    {
        bool rotational;
        int cores;
        int workers;
    };
    const std::vector<Case> cases = { { false, 1, 2 }, { false, 4, 2 }, { false, 5, 2 },
        { false, 6, 2 }, { false, 8, 2 }, { false, 9, 3 }, { false, 10, 3 }, { false, 11, 3 },
        { false, 12, 4 }, { false, 64, 4 }, { true, 4, 1 }, { true, 64, 1 } };
    for (const Case &test : cases) {
        EXPECT_EQ(SharpnessPass::workerCount(test.rotational, test.cores), test.workers)
            << test.rotational << " " << test.cores;
    }
}

TEST_F(SharpnessPassTest, TwentyFiveJobsAreAppliedInTwoChunks)
{
    const AppState::PhotoList photos = makePhotos(25);
    QList<int> done;
    QObject::connect(&m_fixture.state.focus(), &FocusState::sharpDoneChanged, &m_fixture.state,
        [this, &done] { done.append(m_fixture.state.focus().sharpDone()); });
    QList<int> totals;
    QObject::connect(&m_fixture.state.focus(), &FocusState::sharpTotalChanged, &m_fixture.state,
        [this, &totals] { totals.append(m_fixture.state.focus().sharpTotal()); });
    start();
    EXPECT_EQ(m_fixture.state.focus().sharpTotal(), 25);
    ASSERT_TRUE(m_fixture.state.focus().sharpRun());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(done, (QList<int> { 24, 25 }));
    EXPECT_EQ(totals, (QList<int> { 25, 0 }));
    for (const std::shared_ptr<Photo> &photo : photos) {
        EXPECT_EQ(photo->sharpness(), 300.0);
        EXPECT_EQ(photo->focusPoint(), QPointF(0.25, 0.75));
        EXPECT_FALSE(photo->faceSharpness());
        EXPECT_FALSE(photo->eyesClosed());
    }
    EXPECT_EQ(m_measurer.paths().size(), 25);
    EXPECT_LE(m_measurer.most(), 2);
    // The results were saved; every file is known to a cache read from the file.
    drain();
    SharpnessCache reread(m_cache->filePath());
    EXPECT_EQ(reread.count(), 25);
}

TEST_F(SharpnessPassTest, NothingWithoutFolderOrSettingOrJobs)
{
    const AppState::PhotoList photos = makePhotos(3, {}, 2);
    m_fixture.preferences.setValue(QStringLiteral("analyzeSharpness"), false);
    start();
    EXPECT_FALSE(m_fixture.state.focus().sharpRun());
    EXPECT_EQ(m_fixture.state.focus().sharpTotal(), 0);

    // Forced, the three stills are measured and the videos never.
    start(true);
    EXPECT_EQ(m_fixture.state.focus().sharpTotal(), 3);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_measurer.paths().size(), 3);
    for (const QString &path : m_measurer.paths())
        EXPECT_TRUE(path.endsWith(QLatin1String(".jpg"))) << path.toStdString();

    // Everything measured: no new run, the counters stay.
    const std::optional<QUuid> run = m_fixture.state.focus().sharpRun();
    start(true);
    EXPECT_EQ(m_fixture.state.focus().sharpRun(), run);
    EXPECT_EQ(m_fixture.state.focus().sharpDone(), 3);

    m_fixture.state.setFolder(std::nullopt);
    photos.at(0)->setSharpness(std::nullopt);
    start(true);
    EXPECT_EQ(m_fixture.state.focus().sharpRun(), run);
}

TEST_F(SharpnessPassTest, SpinningDiskReadsOneFileAtATimeInOrder)
{
    SharpnessPass::environment().diskKind = DiskKind::rotational;
    SharpnessPass::environment().cores = 16;
    const AppState::PhotoList photos = makePhotos(30);
    start();
    ASSERT_TRUE(waitForEnd());
    QStringList expected;
    for (const std::shared_ptr<Photo> &photo : photos)
        expected.append(photo->previewURL());
    EXPECT_EQ(m_measurer.paths(), expected);
    EXPECT_EQ(m_measurer.most(), 1);
}

TEST_F(SharpnessPassTest, UnreadableFilesCountAndStayUnmeasured)
{
    const AppState::PhotoList photos = makePhotos(5, { 1, 3 });
    start();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_fixture.state.focus().sharpDone(), 5);
    for (qsizetype i = 0; i < photos.size(); ++i)
        EXPECT_EQ(photos.at(i)->sharpness().has_value(), i != 1 && i != 3) << i;
    // The next pass tries them again, and only them.
    start();
    EXPECT_EQ(m_fixture.state.focus().sharpTotal(), 2);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_measurer.paths().size(), 7);
}

TEST_F(SharpnessPassTest, ASecondPassTakesOver)
{
    const AppState::PhotoList photos = makePhotos(25);
    m_measurer.close();
    start();
    const std::optional<QUuid> first = m_fixture.state.focus().sharpRun();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_measurer.paths().isEmpty(); }, 30000));

    // The second pass measures with another score and finishes while the first still waits.
    FakeMeasurer second(700);
    SharpnessPass::environment().measure = second.measurer();
    m_fixture.state.focus().analyzeSharpness(false);
    ASSERT_NE(m_fixture.state.focus().sharpRun(), first);
    EXPECT_EQ(m_fixture.state.focus().sharpTotal(), 25);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_fixture.state.focus().sharpDone(), 25);

    // The first pass's chunk arrives late: nothing of it is applied, the counters stay.
    QSignalSpy done(&m_fixture.state.focus(), &FocusState::sharpDoneChanged);
    QSignalSpy total(&m_fixture.state.focus(), &FocusState::sharpTotalChanged);
    m_measurer.open();
    drain();
    for (const std::shared_ptr<Photo> &photo : photos)
        EXPECT_EQ(photo->sharpness(), 700.0);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(total.count(), 0);
    EXPECT_LE(m_measurer.paths().size(), 24);
}

TEST_F(SharpnessPassTest, FilesMeasuredByAnEarlierPassAreCacheHits)
{
    const AppState::PhotoList photos = makePhotos(10);
    start();
    ASSERT_TRUE(waitForEnd());
    // Re-measuring clears the photos, not the cache: nothing is measured again.
    FakeMeasurer again(900);
    SharpnessPass::environment().measure = again.measurer();
    m_fixture.state.focus().remeasureSharpness();
    EXPECT_FALSE(photos.at(0)->sharpness());
    EXPECT_EQ(m_fixture.state.focus().sharpTotal(), 10);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(again.paths().isEmpty());
    EXPECT_EQ(photos.at(0)->sharpness(), 300.0);

    // A changed file is measured again.
    m_fixture.state.focus().remeasureSharpness();
    ASSERT_TRUE(waitForEnd());
    m_fixture.dir.write(QStringLiteral("fotos/IMG_002.jpg"), "changed and longer");
    m_fixture.state.focus().remeasureSharpness();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(again.paths(), QStringList { photos.at(1)->previewURL() });
    EXPECT_EQ(photos.at(1)->sharpness(), 900.0);
}

TEST_F(SharpnessPassTest, AFolderChangeStopsApplying)
{
    const AppState::PhotoList photos = makePhotos(5);
    m_measurer.close();
    start();
    const std::optional<QUuid> run = m_fixture.state.focus().sharpRun();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_measurer.paths().isEmpty(); }, 30000));
    // The folder changes before anything replaced the run.
    m_fixture.state.setFolder(m_fixture.dir.filePath(QStringLiteral("otra")));
    m_measurer.open();
    drain();
    for (const std::shared_ptr<Photo> &photo : photos)
        EXPECT_FALSE(photo->sharpness());
    EXPECT_EQ(m_fixture.state.focus().sharpDone(), 0);
    EXPECT_EQ(m_fixture.state.focus().sharpRun(), run);
    // The results were still cached and saved.
    SharpnessCache reread(m_cache->filePath());
    EXPECT_EQ(reread.count(), 5);
}

TEST_F(SharpnessPassTest, TheFilterIsAppliedOnceAtTheEnd)
{
    const AppState::PhotoList photos = makePhotos(30);
    PhotoFilter filter;
    filter.sharp = SharpFilter::sharp;
    m_fixture.state.applyFilter(filter);
    EXPECT_TRUE(m_fixture.state.visible().isEmpty());
    QList<qsizetype> sizes;
    QObject::connect(&m_fixture.state, &AppState::visibleChanged, &m_fixture.state,
        [this, &sizes] { sizes.append(m_fixture.state.visible().size()); });
    start();
    ASSERT_TRUE(waitForEnd());
    // A score of 300 is sharp at the normal sensitivity; the list changed once, at the end.
    EXPECT_EQ(sizes, (QList<qsizetype> { 30 }));
}

TEST_F(SharpnessPassTest, UnchangedResultsWakeNoView)
{
    const AppState::PhotoList photos = makePhotos(3);
    start();
    ASSERT_TRUE(waitForEnd());
    photos.at(2)->setSharpness(std::nullopt);
    QSignalSpy first(photos.at(0).get(), &Photo::sharpnessChanged);
    QSignalSpy point(photos.at(0).get(), &Photo::focusPointChanged);
    QSignalSpy third(photos.at(2).get(), &Photo::sharpnessChanged);
    start();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(point.count(), 0);
    EXPECT_EQ(third.count(), 1);
}

// The quit: a measure under way holds the wait for the passes only up to the wait's bound, and
// once the measure returns the pass ends without measuring the photos after it.
TEST_F(SharpnessPassTest, TheQuitWaitsForAMeasureUnderWayOnlyUntilItsBound)
{
    makePhotos(25);
    m_measurer.close();
    start();
    // Both workers of eight processors on a solid-state disk are inside a measure.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_measurer.paths().size() == 2; }, 30000));

    EXPECT_FALSE(m_fixture.state.waitForAnalyses(QDeadlineTimer(50)));
    const qsizetype begun = m_measurer.paths().size();
    m_measurer.open();
    EXPECT_TRUE(m_fixture.state.waitForAnalyses(QDeadlineTimer(QDeadlineTimer::Forever)));
    EXPECT_EQ(m_measurer.paths().size(), begun);
}
