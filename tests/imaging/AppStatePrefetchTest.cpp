#include "model/AppState.h"

#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include "PipelineTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The positions of the photos whose preview the shared loader holds.
QList<int> cachedPositions(const AppState::PhotoList &photos)
{
    QList<int> positions;
    for (int i = 0; i < photos.size(); ++i) {
        if (ImagePipeline::shared().previewCache().contains(photos.at(i)->previewURL()))
            positions.append(i);
    }
    return positions;
}

bool settled()
{
    return waitFor([] { return ImagePipeline::shared().previewTaskKeys().isEmpty(); });
}

} // namespace

TEST(AppStatePrefetch, ThePreviewsAroundTheCurrentPhotoAreMadeAhead)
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
    pipeline.purge();

    // Nothing visible: nothing to do.
    state.prefetchAround();
    EXPECT_TRUE(pipeline.previewTaskKeys().isEmpty());

    // The large view, stepping forward: three ahead and one behind.
    state.setVisible(photos);
    state.setMode(ViewMode::preview);
    state.setCurrentIndex(3);
    state.setStepDirection(1);
    state.prefetchAround();
    ASSERT_TRUE(settled());
    EXPECT_EQ(cachedPositions(photos), (QList<int> { 2, 3, 4, 5, 6 }));

    // The grid, stepping back from the first photo: that photo alone.
    pipeline.purge();
    state.setMode(ViewMode::grid);
    state.setCurrentIndex(0);
    state.setStepDirection(-1);
    state.prefetchAround();
    ASSERT_TRUE(settled());
    EXPECT_EQ(cachedPositions(photos), QList<int> { 0 });

    // The compare view, stepping forward: the next one too.
    pipeline.purge();
    state.setMode(ViewMode::compare);
    state.setCurrentIndex(7);
    state.setStepDirection(1);
    state.prefetchAround();
    ASSERT_TRUE(settled());
    EXPECT_EQ(cachedPositions(photos), (QList<int> { 7, 8 }));

    // The stored "prefetchAhead" sets how far the large view looks ahead.
    pipeline.purge();
    preferences.setValue(QStringLiteral("prefetchAhead"), 1);
    state.setMode(ViewMode::preview);
    state.setCurrentIndex(5);
    state.setStepDirection(-1);
    state.prefetchAround();
    ASSERT_TRUE(settled());
    EXPECT_EQ(cachedPositions(photos), (QList<int> { 4, 5, 6 }));
    EXPECT_EQ(ImagePipeline::prefetchAheadSetting(preferences), 1);
    preferences.setValue(QStringLiteral("prefetchAhead"), QStringLiteral("many"));
    EXPECT_EQ(ImagePipeline::prefetchAheadSetting(preferences), 3);

    pipeline.purge();
}
