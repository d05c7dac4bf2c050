/*
 * Drives the search half of an AppState through real folder loads and checks what the user would
 * end up seeing: browse mode, filter, visible names, toast and sheet. A Session builds a small
 * photo tree on disk with its own preferences, and its load() turns an asynchronous load into a
 * step that either finishes or fails. Typed words and advanced queries follow two routes: they
 * filter the open folder in place, or they start a new load over subfolders or a list of results.
 * Order matters in these tests, because several checks must run before the event loop gets a turn
 * and others have to wait for a signal.
 */
#include "model/AppState.h"

#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "navigation/FolderActions.h"
#include "platform/prefs/Preferences.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FacePrinter.h"
#include "platform/vision/ModelFaceDetector.h"
#include "search/QuickFinder.h"
#include "search/SearchScope.h"

#include "search/SearchState.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Upper limit in milliseconds for a wait, not a delay: the waits end as soon as their signal or
// condition arrives, so a large value costs time just when something fails.
constexpr int kWaitMs = 20000;

// A state on a private preference file over a folder "Fotos" with photos in it and below it.
struct Session
{
    // Members are initialised in the order they are declared and destroyed in reverse. The
    // preferences need the path of dir, and state holds on to the preferences, so moving one of
    // these lines would use an object before it exists or after it is gone.
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    // Runs before the constructor body, so "Fotos" already exists when the subfolder and the
    // pictures are written into it.
    QString folder = dir.mkdir("Fotos");

    Session()
    {
        // Three photos lie directly in "Fotos" and two in "Fotos/sub". Two of the upper names and
        // one of the lower contain "boda", so a search gives two names for the folder alone and
        // three with its subfolders.
        dir.mkdir("Fotos/sub");
        for (const char *name : { "Fotos/boda_1.jpg", "Fotos/boda_2.jpg", "Fotos/playa.jpg",
                 "Fotos/sub/boda_3.jpg", "Fotos/sub/campo.jpg" }) {
            FixtureMaker::writeJpeg(dir.filePath(QString::fromUtf8(name)), {});
        }
    }

    // Runs start and reports whether a folder load finished. The spy is connected first, so a
    // signal sent during start() is counted; wait() sees just later emissions, which is why the
    // count is looked at before waiting. A false result means that kWaitMs passed without a load.
    bool load(const std::function<void()> &start)
    {
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        start();
        return loaded.count() > 0 || loaded.wait(kWaitMs);
    }
    bool open()
    {
        return load([this] { state.goToFolder(folder, false, false); });
    }

    // Names of the photos that pass the filter, without their folders. They are sorted so that the
    // expected lists do not depend on the sort order of the grid.
    QStringList visibleNames() const
    {
        QStringList names;
        for (const std::shared_ptr<Photo> &photo : state.visible())
            names.append(photo->name());
        names.sort();
        return names;
    }
};

// Covers typing with the subfolder switch left alone: a burst of edits must end in one filter
// change that carries the last text.
TEST(SearchRunsTest, QuickEditsFilterOnceAfterTheLast)
{
    Session session;
    ASSERT_TRUE(session.open());
    QSignalSpy filters(&session.state, &AppState::filterChanged);
    // The loop never returns to the event loop, so a timer started by one edit cannot fire before
    // the next edit arrives.
    for (const char *text : { "b", "bo", "bod", "boda", "boda " })
        session.state.search().setQuickSearchText(QString::fromUtf8(text));
    // Still empty right after the last edit: the text is not applied inside the setter but after a
    // pause.
    EXPECT_TRUE(filters.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filters.isEmpty(); }, kWaitMs));
    // The filter keeps the text as typed, with its final space, and separately the words to match:
    // "boda " gives the single word "boda".
    EXPECT_EQ(session.state.filter().text, QStringLiteral("boda "));
    EXPECT_EQ(session.state.filter().words, QStringList { QStringLiteral("boda") });
    EXPECT_EQ(session.visibleNames(), (QStringList { "boda_1.jpg", "boda_2.jpg" }));
    EXPECT_FALSE(session.state.search().searchTask());
    EXPECT_FALSE(session.state.search().searchRunning());
    // Gives pending events one more turn, so that a second filter change queued behind the first
    // would show up in the count.
    QTest::qWait(0);
    EXPECT_EQ(filters.count(), 1);

    // Leaving the search removes the words; the browse mode stays a folder.
    session.state.search().exitSearchResults();
    EXPECT_TRUE(session.state.filter().words.isEmpty());
    EXPECT_TRUE(session.state.search().searchText().isEmpty());
    // All three photos directly in the folder are back: boda_1, boda_2 and playa.
    EXPECT_EQ(session.state.visible().size(), 3);
}

TEST(SearchRunsTest, SubfoldersOnFindsResultsAndOffReopensTheFolderFiltered)
{
    Session session;
    ASSERT_TRUE(session.open());
    session.state.search().setQuickSearchText(QStringLiteral("boda"));
    // With text already typed, turning the switch on starts the search by itself. The call goes
    // inside load() so that the spy is listening before the results can arrive.
    ASSERT_TRUE(session.load([&] { session.state.search().setSearchSubfolders(true); }));
    EXPECT_EQ(session.preferences.boolValue("searchSubfolders"), true);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::results);
    EXPECT_EQ(session.state.resultsTitle(), QStringLiteral("boda"));
    EXPECT_FALSE(session.state.search().searchRunning());
    EXPECT_EQ(session.visibleNames(), (QStringList { "boda_1.jpg", "boda_2.jpg", "boda_3.jpg" }));

    // Turning the switch off loads the folder again instead of filtering the results. The typed
    // text survives, so the folder comes back already filtered: boda_3.jpg, which lies in "sub",
    // drops out.
    ASSERT_TRUE(session.load([&] { session.state.search().setSearchSubfolders(false); }));
    EXPECT_EQ(session.preferences.boolValue("searchSubfolders"), false);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_EQ(session.state.search().searchText(), QStringLiteral("boda"));
    EXPECT_EQ(session.visibleNames(), (QStringList { "boda_1.jpg", "boda_2.jpg" }));
}

TEST(SearchRunsTest, WithSubfoldersSpacesNeverSearchAndEditsWaitTheLongerPause)
{
    Session session;
    ASSERT_TRUE(session.open());
    session.state.search().setSearchSubfolders(true);
    session.state.search().setQuickSearchText(QStringLiteral("bo"));
    // Checked without a turn of the event loop: the search counts as running from the edit itself,
    // while its task is still waiting for the pause to end.
    EXPECT_TRUE(session.state.search().searchRunning());
    ASSERT_TRUE(session.state.search().searchTask());
    // Blank text holds no word to look for, so it calls off the pending search: the running mark,
    // the task and the finder's completion must all be gone, or the search for "bo" could still
    // deliver.
    session.state.search().setQuickSearchText(QStringLiteral("   "));
    EXPECT_FALSE(session.state.search().searchRunning());
    EXPECT_FALSE(session.state.search().searchTask());
    EXPECT_FALSE(session.state.search().finder().hasCompletion());
}

TEST(SearchRunsTest, AStaleResultIsDroppedAndNothingFoundIsTold)
{
    Session session;
    ASSERT_TRUE(session.open());
    session.state.search().setSearchText(QStringLiteral("nuevo"));
    // Results arrive with the text they were searched for. "viejo" is no longer what the field
    // holds, so they are dropped, and no load starts although the list has a photo in it.
    session.state.search().showQuickSearchResults(
        { session.dir.filePath("Fotos/playa.jpg") }, QStringLiteral("viejo"), session.folder);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_FALSE(session.state.isLoading());

    // Spaces and line ends around the text do not count in that comparison: " boda\n" still
    // accepts results for "boda".
    session.state.search().setSearchText(QStringLiteral(" boda\n"));
    // No real search runs here, so the mark is set by hand to prove that showing the results
    // clears it.
    session.state.search().setSearchRunning(true);
    ASSERT_TRUE(session.load([&] {
        session.state.search().showQuickSearchResults({}, QStringLiteral("boda"), session.folder);
    }));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::results);
    EXPECT_FALSE(session.state.search().searchRunning());
    EXPECT_TRUE(session.state.photos().isEmpty());
    ASSERT_TRUE(session.state.toast());
    // An empty answer still opens as results, and the message names the folder by its last part,
    // "Fotos", not by its whole path.
    EXPECT_EQ(
        session.state.toast()->message, QStringLiteral("No hay imágenes con «boda» en «Fotos»"));

    // Closing the results reopens the folder as one folder.
    ASSERT_TRUE(session.load([&] { session.state.search().exitSearchResults(); }));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_EQ(session.state.visible().size(), 3);
}

TEST(SearchRunsTest, AdvancedScopesFilterInPlaceOrReopen)
{
    Session session;
    ASSERT_TRUE(session.open());
    // A rule on the file name alone, so the expected matches are the same "boda" files as in the
    // tests with typed words.
    SearchRule rule = SearchRule::forField(SearchField::fileName);
    rule.text = QStringLiteral("boda");
    const SearchQuery query { true, { rule } };
    session.state.search().setAdvancedDraft(query);
    session.state.search().setAdvancedScope(SearchScope::folder);
    session.state.setActiveSheet(SheetKind::advancedSearch);
    // The folder scope covers what is already loaded, so the query becomes part of the filter at
    // once: the sheet closes, no load starts and the names can be checked without waiting.
    session.state.search().runAdvancedSearch();
    EXPECT_FALSE(session.state.activeSheet());
    EXPECT_FALSE(session.state.isLoading());
    EXPECT_EQ(session.state.filter().advanced, query);
    EXPECT_EQ(session.visibleNames(), (QStringList { "boda_1.jpg", "boda_2.jpg" }));

    session.state.search().setAdvancedScope(SearchScope::tree);
    // The tree scope needs photos that are not loaded yet, so the folder is opened again with its
    // subfolders and the query is applied to that larger list, which adds boda_3.jpg.
    ASSERT_TRUE(session.load([&] { session.state.search().runAdvancedSearch(); }));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::tree);
    EXPECT_EQ(session.state.filter().advanced, query);
    EXPECT_EQ(session.visibleNames(), (QStringList { "boda_1.jpg", "boda_2.jpg", "boda_3.jpg" }));

    // The sheet opens on the applied search; an incomplete draft removes it.
    session.state.search().setAdvancedDraft(SearchQuery {});
    session.state.search().openAdvancedSearch();
    EXPECT_EQ(session.state.search().advancedDraft(), query);
    // An ISO condition with no value filled in. Running it takes the applied query away but does
    // not go back to the folder: the tree stays open.
    SearchQuery empty { true, { SearchRule::forField(SearchField::iso) } };
    session.state.search().setAdvancedDraft(empty);
    session.state.search().runAdvancedSearch();
    EXPECT_FALSE(session.state.filter().advanced);
    EXPECT_EQ(session.state.browseMode(), BrowseMode::tree);
}

// A rule on a person finds photos by the faces Kavlo recognises: without the face models it
// cannot find anybody, and says so instead of answering with an empty grid.
TEST(SearchRunsTest, APersonRuleWithoutFaceModelsSaysFacesAreNotAvailable)
{
    struct Case
    {
        const char *what;
        bool models;
        // Message expected after the search; no value means that no toast may appear.
        std::optional<QString> toast;
    };
    const Case cases[] = {
        { "no face models", false, QString::fromUtf8(kFacesUnavailableText) },
        { "the face models", true, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, so a toast left by the first cannot be taken for one of the
        // second.
        Session session;
        ASSERT_TRUE(session.open());
        TempDir empty;
        if (!c.models) {
            // A detector pointed at an empty folder finds no models there. It replaces the shared
            // one, which code outside this session sees too, so it has to be removed again below.
            FaceDetector::setShared(std::make_shared<ModelFaceDetector>(empty.path()));
        } else if (!FaceDetector::shared()->available() || !FacePrinter::shared()->available()) {
            continue; // tools/deps.sh could not fetch the models
        }
        SearchRule rule = SearchRule::forField(SearchField::person);
        rule.op = SearchOp::isChoice;
        // A person id made up on the spot belongs to nobody, so the grid is empty in both cases
        // and the toast is what tells them apart.
        rule.choice = QUuid::createUuid().toString(QUuid::WithoutBraces);
        session.state.search().setAdvancedDraft(SearchQuery { true, { rule } });
        session.state.search().setAdvancedScope(SearchScope::folder);
        session.state.setActiveSheet(SheetKind::advancedSearch);
        session.state.search().runAdvancedSearch();
        // Undone before the checks: a failed ASSERT leaves the test at once and would otherwise
        // leave the replacement in place for the tests that follow.
        FaceDetector::setShared(nullptr);
        EXPECT_TRUE(session.visibleNames().isEmpty());
        if (c.toast) {
            ASSERT_TRUE(session.state.toast());
            EXPECT_EQ(session.state.toast()->message, *c.toast);
        } else {
            EXPECT_FALSE(session.state.toast());
        }
    }
}

TEST(SearchRunsTest, OpeningTheSheetWithoutAFolderLooksElsewhere)
{
    // Built by hand instead of with Session, since this state must never have had a folder open.
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    // A draft without conditions. Opening the sheet gives it one blank condition on any text, so
    // there is a row to fill in.
    state.search().setAdvancedDraft(SearchQuery { true, {} });
    state.search().openAdvancedSearch();
    EXPECT_EQ(state.activeSheet(), SheetKind::advancedSearch);
    EXPECT_EQ(state.search().advancedScope(), SearchScope::other);
    ASSERT_EQ(state.search().advancedDraft().rules.size(), 1);
    EXPECT_EQ(state.search().advancedDraft().rules.first().field, SearchField::anyText);
    // A sheet already open: nothing happens.
    state.search().setAdvancedScope(SearchScope::catalog);
    state.search().openAdvancedSearch();
    EXPECT_EQ(state.search().advancedScope(), SearchScope::catalog);

    QSignalSpy running(&state.search(), &SearchState::searchRunningChanged);
    QSignalSpy text(&state.search(), &SearchState::searchTextChanged);
    // With no search to cancel, nothing changes and so neither signal may be sent.
    state.search().cancelSearch();
    EXPECT_TRUE(running.isEmpty());
    EXPECT_TRUE(text.isEmpty());
}

TEST(SearchRunsTest, OpeningTheSheetShowsTheAppliedQueryButNotWhileBusy)
{
    Session session;
    ASSERT_TRUE(session.open());
    SearchRule unsaved = SearchRule::forField(SearchField::keywords);
    unsaved.text = QStringLiteral("mar");
    session.state.search().setAdvancedDraft(SearchQuery { true, { unsaved } });
    SearchRule applied = SearchRule::forField(SearchField::fileName);
    applied.text = QStringLiteral("boda");
    PhotoFilter filter = session.state.filter();
    // The applied query joins its conditions with "or" (all is false) while the draft uses "and",
    // so the checks below can tell which of the two the sheet shows.
    filter.advanced = SearchQuery { false, { applied } };
    session.state.applyFilter(filter);

    // A copy or an export running: the sheet stays closed and the draft as it was.
    session.state.setProgress(OpProgress { QStringLiteral("Exportando"), 1, 4 });
    session.state.search().openAdvancedSearch();
    EXPECT_FALSE(session.state.activeSheet());
    EXPECT_EQ(session.state.search().advancedDraft().rules, QList<SearchRule> { unsaved });

    session.state.setProgress(std::nullopt);
    session.state.search().openAdvancedSearch();
    EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
    EXPECT_FALSE(session.state.search().advancedDraft().all);
    EXPECT_EQ(session.state.search().advancedDraft().rules, QList<SearchRule> { applied });
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::tree);

    // Without a folder the catalogue and another folder stay where they are.
    for (const SearchScope scope : { SearchScope::catalog, SearchScope::other }) {
        SCOPED_TRACE(SearchScopes::rawValue(scope).toStdString());
        // The sheet has to be closed first, because opening it while it is already open does
        // nothing and the check would look at the earlier round.
        session.state.setActiveSheet(std::nullopt);
        FolderActions::closeFolder(session.state);
        session.state.search().setAdvancedScope(scope);
        session.state.search().openAdvancedSearch();
        EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
        EXPECT_EQ(session.state.search().advancedScope(), scope);
    }
}

TEST(SearchRunsTest, LeavingResultsFromElsewhereGoesBackOrClosesTheFolder)
{
    Session session;
    const QString before = session.dir.filePath("Fotos/sub");
    const QStringList found { session.dir.filePath("Fotos/playa.jpg") };
    // Stands in for a search made outside the open folder: it opens a results list titled
    // "búsqueda avanzada" whose loader scans the found paths. The loader keeps its own copy of
    // found, so it does not depend on when it is run.
    const auto showResults = [&] {
        return session.load([&] {
            session.state.openFolder(QStringLiteral("/"), BrowseMode::results,
                QStringLiteral("búsqueda avanzada"),
                [found](const LoadToken &, const std::function<void(int)> &) {
                    return scanFolder(found);
                });
            session.state.setResultsPlace(QStringLiteral("el catálogo de discos"));
        });
    };

    // The folder to return to is normally noted by a search; here it is set by hand. It is
    // "Fotos/sub", a folder never opened in this test, so arriving there proves that the noted
    // path was used.
    session.state.search().setFolderBeforeSearch(before);
    ASSERT_TRUE(showResults());
    ASSERT_EQ(session.state.browseMode(), BrowseMode::results);
    ASSERT_TRUE(session.load([&] { session.state.search().exitSearchResults(); }));
    EXPECT_EQ(session.state.folder(), std::optional<QString>(before));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_FALSE(session.state.resultsPlace());
    EXPECT_EQ(session.visibleNames(), (QStringList { "boda_3.jpg", "campo.jpg" }));

    // No folder was open before the search: leaving the results closes them.
    session.state.search().setFolderBeforeSearch(std::nullopt);
    ASSERT_TRUE(showResults());
    // Not wrapped in load(): there is no folder to read again, and the checks that follow expect
    // the state to be empty straight away.
    session.state.search().exitSearchResults();
    EXPECT_FALSE(session.state.folder());
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    EXPECT_FALSE(session.state.resultsPlace());
    EXPECT_TRUE(session.state.photos().isEmpty());
}

// Cancelling differs from leaving the results: it empties the search field but leaves the words
// that are already filtering, so the grid does not change.
TEST(SearchRunsTest, EndingTheSearchKeepsTheAppliedWords)
{
    Session session;
    ASSERT_TRUE(session.open());
    QSignalSpy filters(&session.state, &AppState::filterChanged);
    session.state.search().setQuickSearchText(QStringLiteral("playa"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !filters.isEmpty(); }, kWaitMs));
    session.state.search().cancelSearch();
    EXPECT_TRUE(session.state.search().searchText().isEmpty());
    EXPECT_EQ(session.state.filter().words, QStringList { QStringLiteral("playa") });
    EXPECT_EQ(session.visibleNames(), QStringList { QStringLiteral("playa.jpg") });
}

} // namespace
