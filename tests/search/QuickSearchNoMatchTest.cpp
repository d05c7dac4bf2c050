// A quick search that leaves none of the open folder's photos in the grid says so in the centre
// of the window instead of an empty grid, and the grid comes back when the text matches again.

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchState.h"
#include "views/grid/GridView.h"
#include "views/window/ContentView.h"
#include "views/window/EmptyStateView.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kNoMatchWaitMs = 30000;

TEST(QuickSearchNoMatchTest, TheCentreSaysNothingMatchesTheText)
{
    struct Case
    {
        bool tree;
        const char *text;
        QStringList shown; // empty: the grid shows
    };
    const Case cases[] = {
        { false, "zorro ", { "Ninguna imagen con «zorro»", "Se ha buscado en «Fotos»" } },
        { false, "boda", {} },
        { true, "campo playa",
            { "Ninguna imagen con «campo playa»",
                "Se ha buscado en «Fotos» y todas sus subcarpetas" } },
        { true, "campo", {} },
    };
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    const QString folder = dir.mkdir("Fotos");
    dir.mkdir("Fotos/sub");
    for (const char *name : { "Fotos/boda_1.jpg", "Fotos/playa.jpg", "Fotos/sub/campo.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath(QString::fromUtf8(name)), {}));
    // Without subfolders the text filters what the folder (or tree) loaded.
    state.search().setSearchSubfolders(false);
    ContentView content(state);
    content.resize(1440, 900);
    content.show();
    auto *empty = content.findChild<EmptyStateView *>();
    auto *grid = content.findChild<GridView *>();
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(grid, nullptr);

    std::optional<bool> tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        if (tree != c.tree) {
            state.search().exitSearchResults();
            QSignalSpy loaded(&state, &AppState::folderLoaded);
            state.goToFolder(folder, c.tree, false);
            ASSERT_TRUE(loaded.count() > 0 || loaded.wait(kNoMatchWaitMs));
            tree = c.tree;
        }
        QSignalSpy filters(&state, &AppState::filterChanged);
        state.search().setQuickSearchText(QString::fromUtf8(c.text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !filters.isEmpty(); }, kNoMatchWaitMs));
        ASSERT_FALSE(state.photos().isEmpty());
        EXPECT_EQ(state.visible().isEmpty(), !c.shown.isEmpty());
        EXPECT_EQ(empty->isVisible(), !c.shown.isEmpty());
        EXPECT_EQ(grid->isVisible(), c.shown.isEmpty());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(empty->kind(), EmptyStateView::Kind::noResults);
            EXPECT_EQ(empty->texts(), c.shown);
        }
    }
}

} // namespace
