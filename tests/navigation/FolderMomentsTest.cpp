// The order of the navigation's work when a folder is gone to: the visit is in the history before
// the search is left, the watching of the folder left stops in the reset, the folder column
// reveals the folder once the event loop has turned, and the loaded folder is watched again only
// after its metadata was read and filtered.

#include "model/AppState.h"
#include "navigation/FolderHistory.h"
#include "navigation/FolderWatcher.h"
#include "navigation/LiveFolder.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The folder watched now; "-" when none.
QString watched(const AppState &state)
{
    return state.liveFolder().watcher() ? state.liveFolder().watcher()->folder()
                                        : QStringLiteral("-");
}

} // namespace

TEST(FolderMoments, GoingToAFolderKeepsTheOrderOfItsWork)
{
    TempDir dir;
    const QString first = dir.mkdir(QStringLiteral("primera"));
    const QString second = dir.mkdir(QStringLiteral("segunda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(first + QStringLiteral("/a.jpg"), {}));
    ASSERT_TRUE(FixtureMaker::writeJpeg(second + QStringLiteral("/b.jpg"), {}));
    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    FolderHistory::shared().clear();
    AppState state(preferences);

    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(first, false, false);
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_EQ(watched(state), first);

    // What each moment finds, connected after the state's own receivers.
    QStringList log;
    QObject::connect(&state, &AppState::leavingSearch, &state, [&log] {
        log << QStringLiteral("search left, back: ") + FolderHistory::shared().back().join(',');
    });
    QObject::connect(&state, &AppState::folderReset, &state,
        [&] { log << QStringLiteral("reset, watched: ") + watched(state); });
    QObject::connect(&state, &AppState::revealingFolder, &state,
        [&](const QString &folder) { log << QStringLiteral("reveal ") + folder; });
    QObject::connect(&state, &AppState::folderPublished, &state,
        [&] { log << QStringLiteral("published, watched: ") + watched(state); });
    QObject::connect(&state, &AppState::loadMetadataFiltered, &state,
        [&] { log << QStringLiteral("filtered, watched: ") + watched(state); });
    QObject::connect(&state, &AppState::folderLoaded, &state,
        [&] { log << QStringLiteral("loaded, watched: ") + watched(state); });

    state.goToFolder(second, false, false);
    log << QStringLiteral("returned");
    ASSERT_TRUE(loaded.wait(30000));

    EXPECT_EQ(log,
        (QStringList {
            QStringLiteral("search left, back: ") + first,
            QStringLiteral("reset, watched: -"),
            QStringLiteral("returned"),
            QStringLiteral("reveal ") + second,
            QStringLiteral("published, watched: -"),
            QStringLiteral("filtered, watched: -"),
            QStringLiteral("loaded, watched: ") + second,
        }));
    FolderHistory::shared().clear();
}
