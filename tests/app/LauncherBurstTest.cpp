// The burst tile of the function palette follows the current photo's burst while the palette is
// shown: bursts are grouped after a folder has loaded, when the palette may already be open.

#include "support/TempDir.h"

#include "app/LauncherOverlay.h"
#include "app/LauncherPanel.h"
#include "app/LauncherTile.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks that one palette tile is enabled exactly when the current photo belongs to a burst. The
// helper makes numbered JPG photos under a folder, and the test gives them to the state, opens the
// palette and then changes burst IDs directly on the photos. The tile is read right after each
// change, with no events processed in between, so it has to react at once.
AppState::PhotoList launcherBurstPhotos(const QString &folder, int count)
{
    AppState::PhotoList photos;
    for (int i = 1; i <= count; ++i) {
        ScannedItem item;
        item.url = QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i);
        item.previewURL = item.url;
        item.files = { item.url };
        item.badge = QStringLiteral("JPG");
        photos.append(Photo::make(item));
    }
    return photos;
}

} // namespace

TEST(LauncherBurst, TheBurstTileFollowsTheCurrentPhotosBurstWhileShown)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    QWidget window;
    window.resize(1400, 900);
    // The window owns the overlay and is declared after the state, so both go before the state the
    // overlay was built with.
    auto *overlay = new LauncherOverlay(state, &window);
    overlay->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    state.setFolder(dir.path());
    const AppState::PhotoList photos = launcherBurstPhotos(dir.path(), 3);
    state.setPhotos(photos);
    state.setVisible(photos);
    state.setCurrentIndex(1);
    state.setShowLauncher(true);
    // The palette slides in; shown() reaches 1.0 once it stands fully open.
    ASSERT_TRUE(QTest::qWaitFor([overlay] { return overlay->shown() == 1.0; }, 3000));

    // The tile is picked by position, so the title check below stops the test if the order of the
    // tiles changes.
    LauncherTile *burstTile = overlay->panel()->tiles().at(15);
    ASSERT_EQ(burstTile->title(), QStringLiteral("Revisar ráfagas"));
    ASSERT_FALSE(burstTile->isEnabled());

    struct Step
    {
        const char *name;
        int current;
        std::optional<int> burst;
        bool enabled;
    };
    // The steps build on each other: the second undoes the burst of the first, so photo 1 has none
    // when photo 2 takes over.
    const Step steps[] = {
        { "the current photo joins a burst", 1, 7, true },
        { "regrouping leaves it out", 1, std::nullopt, false },
        { "another photo becomes current, then joins a burst", 2, 3, true },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        state.setCurrentIndex(step.current);
        // Set after the photo became current, so the tile must notice a change on the photo itself
        // and not only a change of index.
        photos.at(step.current)->setBurstID(step.burst);
        EXPECT_EQ(burstTile->isEnabled(), step.enabled);
    }

    // A photo that is no longer current leaves the tile as its current photo has it.
    photos.at(1)->setBurstID(9);
    // Photo 1 now has burst 9 and the current photo 2 has none: a tile still following photo 1
    // would be enabled here.
    photos.at(2)->setBurstID(std::nullopt);
    EXPECT_FALSE(burstTile->isEnabled());
    photos.at(1)->setBurstID(std::nullopt);
    photos.at(2)->setBurstID(5);
    EXPECT_TRUE(burstTile->isEnabled());

    state.setShowLauncher(false);
    // The pipeline is shared by the whole process, so it is emptied before other tests run.
    ImagePipeline::shared().purge();
}
