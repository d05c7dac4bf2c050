// The order of the features' work at the state's moments: in a folder load the bursts are
// grouped from the metadata before the load's filter follows it, so that a search for the frames
// of a burst finds them; at quit the wait for the analyses stops at the first that has not ended.

#include "focus/FocusState.h"
#include "focus/SharpnessCache.h"
#include "focus/SharpnessPass.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "model/SearchRule.h"
#include "people/FaceCache.h"
#include "people/FacePass.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A camera JPEG taken at 10:`time` on 2024-05-01 with the sub-seconds `subseconds`.
bool writeFrame(const QString &path, const QString &time, const QString &subseconds)
{
    FixtureMaker::JpegOptions options;
    options.tags = {
        { QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:05:01 10:") + time },
        { QStringLiteral("Exif.Photo.SubSecTimeOriginal"), subseconds },
        { QStringLiteral("Exif.Image.Make"), QStringLiteral("Canon") },
        { QStringLiteral("Exif.Image.Model"), QStringLiteral("EOS R5") },
    };
    return FixtureMaker::writeJpeg(path, options);
}

QStringList names(const AppState::PhotoList &photos)
{
    QStringList list;
    for (const std::shared_ptr<Photo> &photo : photos)
        list.append(photo->name());
    return list;
}

// Holds every caller of wait() until opened; counts the callers.
class Gate
{
public:
    void wait()
    {
        ++m_entered;
        std::unique_lock lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    int entered() const { return m_entered.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<int> m_entered { 0 };
};

} // namespace

TEST(FeatureMoments, TheBurstsAreThereWhenTheLoadsFilterFollowsTheMetadata)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("fotos"));
    // Three frames 0.3 s apart, and one half a minute later.
    ASSERT_TRUE(writeFrame(
        folder + QStringLiteral("/a.jpg"), QStringLiteral("00:00"), QStringLiteral("00")));
    ASSERT_TRUE(writeFrame(
        folder + QStringLiteral("/b.jpg"), QStringLiteral("00:00"), QStringLiteral("30")));
    ASSERT_TRUE(writeFrame(
        folder + QStringLiteral("/c.jpg"), QStringLiteral("00:00"), QStringLiteral("60")));
    ASSERT_TRUE(writeFrame(
        folder + QStringLiteral("/d.jpg"), QStringLiteral("00:30"), QStringLiteral("00")));
    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    preferences.setValue(QStringLiteral("analyzeSharpness"), false);
    AppState state(preferences);

    // The folder opens with a search for the frames inside a burst.
    SearchRule inBurst = SearchRule::forField(SearchField::burst);
    inBurst.op = SearchOp::isChoice;
    inBurst.choice = QStringLiteral("in");
    PhotoFilter filter;
    filter.advanced = SearchQuery { true, { inBurst } };
    state.setPendingFilter(filter);
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(folder, false, false);
    ASSERT_TRUE(loaded.wait(30000));

    EXPECT_EQ(names(state.photos()).size(), 4);
    EXPECT_EQ(names(state.visible()),
        (QStringList {
            QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") }));
}

TEST(FeatureMoments, TheQuitWaitStopsAtTheFirstAnalysisNotEnded)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    SharpnessCache cache(dir.filePath(QStringLiteral("sharpness.json")));
    FaceCache::shared().clear();
    Gate measures;
    Gate detections;
    SharpnessPass::Environment &environment = SharpnessPass::environment();
    environment.cache = &cache;
    environment.diskKind = DiskKind::ssd;
    environment.cores = 8;
    environment.measure = [&measures](const QString &, bool) -> std::optional<SharpResult> {
        measures.wait();
        return SharpResult {};
    };
    FacePass::setDetectForTesting(
        [&detections](const QString &, bool) -> std::optional<QList<FaceRecord>> {
            detections.wait();
            return QList<FaceRecord> {};
        });
    const QString folder = dir.mkdir(QStringLiteral("fotos"));
    AppState::PhotoList photos;
    for (int i = 0; i < 20; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i);
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.files = { path };
        photos.append(std::make_shared<Photo>(item));
    }
    {
        AppState state(preferences);
        // Whatever happens below, the analyses are let go before the state ends.
        const std::shared_ptr<void> letGo(nullptr, [&](void *) {
            detections.open();
            measures.open();
        });
        state.setFolder(folder);
        state.setPhotos(photos);
        state.setVisible(photos);
        // Both analyses are inside a photo of theirs.
        state.focus().analyzeSharpness(true);
        state.people().startFaceScan();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return measures.entered() > 0 && detections.entered() > 0; }, 30000));

        // The sharpness pass, waited for first, has not ended: the face passes are not told to
        // end, and once let go the face pass goes through every photo (a pass told to end would
        // leave the photos it had not begun without their faces).
        EXPECT_FALSE(state.waitForAnalyses(QDeadlineTimer(50)));
        detections.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state.people().faceRun(); }, 60000));
        EXPECT_EQ(state.people().faceIndex().size(), 20);
        measures.open();
        EXPECT_TRUE(state.waitForAnalyses(QDeadlineTimer(QDeadlineTimer::Forever)));
        // The stopped pass still saves its cache, then ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.focus().sharpTotal() == 0; }, 30000));
    }
    SharpnessPass::environment() = {};
    FacePass::setDetectForTesting({});
    FaceCache::shared().clear();
}
