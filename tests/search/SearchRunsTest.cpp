#include "model/AppState.h"

#include "fileops/Toast.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "search/QuickFinder.h"
#include "search/SearchScope.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

// A state on a private preference file over a folder "Fotos" with photos in it and below it.
struct Session
{
    TempDir dir;
    Preferences preferences{dir.filePath("settings.json")};
    AppState state{preferences};
    QString folder = dir.mkdir("Fotos");

    Session()
    {
        dir.mkdir("Fotos/sub");
        for (const char *name : {"Fotos/boda_1.jpg", "Fotos/boda_2.jpg", "Fotos/playa.jpg",
                                 "Fotos/sub/boda_3.jpg", "Fotos/sub/campo.jpg"}) {
            FixtureMaker::writeJpeg(dir.filePath(QString::fromUtf8(name)), {});
        }
    }

    bool load(const std::function<void()> &start)
    {
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        start();
        return loaded.count() > 0 || loaded.wait(kWaitMs);
    }
    bool open() { return load([this] { state.goToFolder(folder, false, false); }); }

    QStringList visibleNames() const
    {
        QStringList names;
        for (const std::shared_ptr<Photo> &photo : state.visible())
            names.append(photo->name());
        names.sort();
        return names;
    }
};

TEST(SearchRunsTest, QuickEditsFilterOnceAfterTheLast)
{
    Session session;
    ASSERT_TRUE(session.open());
    QSignalSpy filters(&session.state, &AppState::filterChanged);
    for (const char *text : {"b", "bo", "bod", "boda", "boda "})
        session.state.setQuickSearchText(QString::fromUtf8(text));
    EXPECT_TRUE(filters.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filters.isEmpty(); }, kWaitMs));
    EXPECT_EQ(session.state.filter().text, QStringLiteral("boda "));
    EXPECT_EQ(session.state.filter().words, QStringList{QStringLiteral("boda")});
    EXPECT_EQ(session.visibleNames(), (QStringList{"boda_1.jpg", "boda_2.jpg"}));
    EXPECT_FALSE(session.state.searchTask());
    EXPECT_FALSE(session.state.searchRunning());
    QTest::qWait(0);
    EXPECT_EQ(filters.count(), 1);

    // Leaving the search removes the words; the browse mode stays a folder.
    session.state.exitSearchResults();
    EXPECT_TRUE(session.state.filter().words.isEmpty());
    EXPECT_TRUE(session.state.searchText().isEmpty());
    EXPECT_EQ(session.state.visible().size(), 3);
}

TEST(SearchRunsTest, SubfoldersOnFindsResultsAndOffReopensTheFolderFiltered)
{
    Session session;
    ASSERT_TRUE(session.open());
    session.state.setQuickSearchText(QStringLiteral("boda"));
    ASSERT_TRUE(session.load([&] { session.state.setSearchSubfolders(true); }));
    EXPECT_EQ(session.preferences.boolValue("searchSubfolders"), true);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::results);
    EXPECT_EQ(session.state.resultsTitle(), QStringLiteral("boda"));
    EXPECT_FALSE(session.state.searchRunning());
    EXPECT_EQ(session.visibleNames(), (QStringList{"boda_1.jpg", "boda_2.jpg", "boda_3.jpg"}));

    ASSERT_TRUE(session.load([&] { session.state.setSearchSubfolders(false); }));
    EXPECT_EQ(session.preferences.boolValue("searchSubfolders"), false);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_EQ(session.state.searchText(), QStringLiteral("boda"));
    EXPECT_EQ(session.visibleNames(), (QStringList{"boda_1.jpg", "boda_2.jpg"}));
}

TEST(SearchRunsTest, WithSubfoldersSpacesNeverSearchAndEditsWaitTheLongerPause)
{
    Session session;
    ASSERT_TRUE(session.open());
    session.state.setSearchSubfolders(true);
    session.state.setQuickSearchText(QStringLiteral("bo"));
    EXPECT_TRUE(session.state.searchRunning());
    ASSERT_TRUE(session.state.searchTask());
    session.state.setQuickSearchText(QStringLiteral("   "));
    EXPECT_FALSE(session.state.searchRunning());
    EXPECT_FALSE(session.state.searchTask());
    EXPECT_FALSE(session.state.finder().hasCompletion());
}

TEST(SearchRunsTest, AStaleResultIsDroppedAndNothingFoundIsTold)
{
    Session session;
    ASSERT_TRUE(session.open());
    session.state.setSearchText(QStringLiteral("nuevo"));
    session.state.showQuickSearchResults({session.dir.filePath("Fotos/playa.jpg")},
                                         QStringLiteral("viejo"), session.folder);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_FALSE(session.state.isLoading());

    session.state.setSearchText(QStringLiteral(" boda\n"));
    session.state.setSearchRunning(true);
    ASSERT_TRUE(session.load([&] {
        session.state.showQuickSearchResults({}, QStringLiteral("boda"), session.folder);
    }));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::results);
    EXPECT_FALSE(session.state.searchRunning());
    EXPECT_TRUE(session.state.photos().isEmpty());
    ASSERT_TRUE(session.state.toast());
    EXPECT_EQ(session.state.toast()->message, QStringLiteral("No hay imágenes con «boda» en «Fotos»"));

    // Closing the results reopens the folder as one folder.
    ASSERT_TRUE(session.load([&] { session.state.exitSearchResults(); }));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_EQ(session.state.visible().size(), 3);
}

TEST(SearchRunsTest, AdvancedScopesFilterInPlaceOrReopen)
{
    Session session;
    ASSERT_TRUE(session.open());
    SearchRule rule = SearchRule::forField(SearchField::fileName);
    rule.text = QStringLiteral("boda");
    const SearchQuery query{true, {rule}};
    session.state.setAdvancedDraft(query);
    session.state.setAdvancedScope(SearchScope::folder);
    session.state.setActiveSheet(SheetKind::advancedSearch);
    session.state.runAdvancedSearch();
    EXPECT_FALSE(session.state.activeSheet());
    EXPECT_FALSE(session.state.isLoading());
    EXPECT_EQ(session.state.filter().advanced, query);
    EXPECT_EQ(session.visibleNames(), (QStringList{"boda_1.jpg", "boda_2.jpg"}));

    session.state.setAdvancedScope(SearchScope::tree);
    ASSERT_TRUE(session.load([&] { session.state.runAdvancedSearch(); }));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::tree);
    EXPECT_EQ(session.state.filter().advanced, query);
    EXPECT_EQ(session.visibleNames(), (QStringList{"boda_1.jpg", "boda_2.jpg", "boda_3.jpg"}));

    // The sheet opens on the applied search; an incomplete draft removes it.
    session.state.setAdvancedDraft(SearchQuery{});
    session.state.openAdvancedSearch();
    EXPECT_EQ(session.state.advancedDraft(), query);
    SearchQuery empty{true, {SearchRule::forField(SearchField::iso)}};
    session.state.setAdvancedDraft(empty);
    session.state.runAdvancedSearch();
    EXPECT_FALSE(session.state.filter().advanced);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::tree);
}

TEST(SearchRunsTest, OpeningTheSheetWithoutAFolderLooksElsewhere)
{
    TempDir dir;
    Preferences preferences{dir.filePath("settings.json")};
    AppState state{preferences};
    state.setAdvancedDraft(SearchQuery{true, {}});
    state.openAdvancedSearch();
    EXPECT_EQ(state.activeSheet(), SheetKind::advancedSearch);
    EXPECT_EQ(state.advancedScope(), SearchScope::other);
    ASSERT_EQ(state.advancedDraft().rules.size(), 1);
    EXPECT_EQ(state.advancedDraft().rules.first().field, SearchField::anyText);
    // A sheet already open: nothing happens.
    state.setAdvancedScope(SearchScope::catalog);
    state.openAdvancedSearch();
    EXPECT_EQ(state.advancedScope(), SearchScope::catalog);

    QSignalSpy running(&state, &AppState::searchRunningChanged);
    QSignalSpy text(&state, &AppState::searchTextChanged);
    state.cancelSearch();
    EXPECT_TRUE(running.isEmpty());
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
