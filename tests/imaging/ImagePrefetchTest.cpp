/*
 * Checks which previews are prepared ahead of need around the current photo, and at what moment
 * that work begins. The first test calls the prefetch directly, waits for the tasks to drain and
 * reads the cache; the other two go through the state and look at the task keys while work is
 * still pending. The pipeline is shared by the whole process, so each test purges it at the end,
 * and those that drive the position themselves also purge before the step they measure.
 */
#include "imaging/ImagePrefetch.h"

#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The positions of the photos whose preview the shared loader holds.
QList<int> cachedPositions(const AppState::PhotoList &photos)
{
    // Built by walking the list upwards, so the result is ascending whichever way the state was
    // stepping, and expected lists must be written that way too.
    QList<int> positions;
    for (int i = 0; i < photos.size(); ++i) {
        if (ImagePipeline::shared().previewCache().contains(photos.at(i)->previewURL()))
            positions.append(i);
    }
    return positions;
}

bool settled()
{
    // A preview still being made would be absent from the cache, so this has to succeed before
    // cachedPositions() is compared.
    return waitFor([] { return ImagePipeline::shared().previewTaskKeys().isEmpty(); });
}

} // namespace

TEST(ImagePrefetch, ThePreviewsAroundTheCurrentPhotoAreMadeAhead)
{
    // Declared first and so destroyed last, after the preferences and the state that use paths
    // inside it.
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    AppState::PhotoList photos;
    for (int i = 0; i < 9; ++i) {
        const QString path = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        photos.append(fakePhoto(path));
    }
    ImagePipeline &pipeline = ImagePipeline::shared();
    pipeline.purge();

    // Nothing visible: nothing to do.
    ImagePrefetch::prefetchAround(state);
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());

    // The large view, stepping forward: three ahead and one behind.
    state.setVisible(photos);
    state.setMode(ViewMode::preview);
    state.setCurrentIndex(3);
    state.setStepDirection(1);
    ImagePrefetch::prefetchAround(state);
    ASSERT_TRUE(settled());
    // From 3, one behind is 2 and three ahead ends at 6, so neither end of the nine photos cuts
    // the range short.
    EXPECT_EQ(cachedPositions(photos), (QList<int> { 2, 3, 4, 5, 6 }));

    // The grid, stepping back from the first photo: that photo alone.
    pipeline.purge();
    state.setMode(ViewMode::grid);
    state.setCurrentIndex(0);
    state.setStepDirection(-1);
    ImagePrefetch::prefetchAround(state);
    ASSERT_TRUE(settled());
    // A step back from 0 would lead to -1, which is not a position in the list.
    EXPECT_EQ(cachedPositions(photos), QList<int> { 0 });

    // The compare view, stepping forward: the next one too.
    pipeline.purge();
    state.setMode(ViewMode::compare);
    state.setCurrentIndex(7);
    state.setStepDirection(1);
    ImagePrefetch::prefetchAround(state);
    ASSERT_TRUE(settled());
    EXPECT_EQ(cachedPositions(photos), (QList<int> { 7, 8 }));

    // The stored "prefetchAhead" sets how far the large view looks ahead.
    pipeline.purge();
    preferences.setValue(QStringLiteral("prefetchAhead"), 1);
    state.setMode(ViewMode::preview);
    state.setCurrentIndex(5);
    state.setStepDirection(-1);
    ImagePrefetch::prefetchAround(state);
    ASSERT_TRUE(settled());
    // With a step of -1, ahead means lower positions: one ahead of 5 is 4 and one behind is 6. A
    // distance of 3 would have reached down to 2.
    EXPECT_EQ(cachedPositions(photos), (QList<int> { 4, 5, 6 }));
    EXPECT_EQ(ImagePipeline::prefetchAheadSetting(preferences), 1);
    preferences.setValue(QStringLiteral("prefetchAhead"), QStringLiteral("many"));
    // Text that is not a number gives 3, the distance the first large view case used with nothing
    // stored.
    EXPECT_EQ(ImagePipeline::prefetchAheadSetting(preferences), 3);

    pipeline.purge();
}

// The state's own moments start the prefetch: a load before it publishes its photos, a step
// once the index has moved.
TEST(ImagePrefetch, ALoadPrefetchesBeforeItPublishesItsPhotos)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    const QString folder = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(FixtureMaker::writeJpeg(folder + QStringLiteral("/IMG_%1.JPG").arg(i), {}));
    AppState state(preferences);
    ImagePipeline &pipeline = ImagePipeline::shared();
    QString current;
    QStringList working;
    // The keys are copied inside the slot because a task may have finished, and its key gone, by
    // the time folderLoaded arrives.
    QObject::connect(&state, &AppState::folderPublished, &state, [&] {
        if (const std::shared_ptr<Photo> photo = state.current())
            current = photo->previewURL();
        working = pipeline.previewTaskKeys();
    });
    // The spy must exist before the load starts, and wait() counts only a signal emitted after it
    // begins waiting.
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(folder, false, false);
    ASSERT_TRUE(loaded.wait(30000));
    // Stays empty if the slot never ran or no photo was current then, which would make the next
    // check meaningless.
    ASSERT_FALSE(current.isEmpty());
    EXPECT_TRUE(working.contains(current)) << working.join(u' ').toStdString();
    ASSERT_TRUE(settled());
    pipeline.purge();
}

TEST(ImagePrefetch, AStepPrefetchesAroundThePhotoItReaches)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    AppState::PhotoList photos;
    for (int i = 0; i < 9; ++i) {
        const QString path = dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        photos.append(fakePhoto(path));
    }
    ImagePipeline &pipeline = ImagePipeline::shared();
    state.setVisible(photos);
    state.setMode(ViewMode::preview);
    state.setCurrentIndex(3);
    state.setStepDirection(1);
    // Purged after the setters, so that the keys read below reflect the step and not the setup.
    pipeline.purge();

    // From the fourth photo to the fifth: three ahead of the fifth and one behind.
    state.moveCurrent(1, false);
    ASSERT_EQ(state.currentIndex(), 4);
    // Read straight after the step, without settled(), since the keys are gone once the work is
    // done. Both lists are sorted so that task order does not matter.
    QStringList working = pipeline.previewTaskKeys();
    working.sort();
    QStringList wanted;
    // Around 4 this runs from 4 - 1 = 3 to 4 + 3 = 7, leaving out the last photo at 8.
    for (int i = 3; i <= 7; ++i)
        wanted.append(photos.at(i)->previewURL());
    wanted.sort();
    EXPECT_EQ(working, wanted);
    ASSERT_TRUE(settled());
    pipeline.purge();
}
