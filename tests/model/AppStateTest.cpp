/*
 * Exercises AppState as the single holder of browsing state: what it reads from Preferences when
 * built, what its setters write back, and which Qt signals each change sends. Every test builds
 * its own Preferences on a path in a temporary directory and then an AppState on top, in that
 * order, because the state takes the preferences in its constructor. A SignalRecorder attached
 * after construction lists the signals that fired, and tests compare that list whole, so an extra
 * signal fails as surely as a missing one. The toast and focus tests need a running event loop and
 * wait on conditions or elapsed time.
 */
#include "fileops/DragState.h"
#include "iptc/IPTCState.h"
#include "model/AppState.h"

#include "iptc/IPTCTab.h"
#include "marks/MarksBook.h"
#include "model/CatalogProgress.h"
#include "model/FocusTarget.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "model/SearchQuery.h"
#include "model/Toast.h"
#include "model/ZoomSyncGroup.h"
#include "people/PeopleState.h"
#include "platform/prefs/Preferences.h"
#include "search/QuickFinder.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"

#include "MetaTestSupport.h"
#include "support/SignalRecorder.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Builds a photo from a path alone: preview and file list both point at the one url, and no file
// is created on disk. That is enough for tests that only store the photo or pass it on.
std::shared_ptr<Photo> somePhoto(const QString &name)
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/") + name;
    item.previewURL = item.url;
    item.files = { item.url };
    return Photo::make(item);
}

} // namespace

TEST(AppState, DefaultsWithAnEmptyPreferenceStore)
{
    TempDir dir;
    // Only the path is given and nothing is written there, so the store begins without keys and
    // every value checked below is a built-in default.
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    const AppState state(preferences);

    EXPECT_EQ(state.cellSize(), 170.0);
    EXPECT_FALSE(state.autoAdvance());
    EXPECT_TRUE(state.showSidebar());
    EXPECT_TRUE(state.showInfo());
    EXPECT_EQ(state.sortKey(), SortKey::name);
    EXPECT_TRUE(state.sortAscending());
    EXPECT_FALSE(state.search().searchSubfolders());
    EXPECT_TRUE(state.recentFolders().isEmpty());
    EXPECT_EQ(state.zoomFit(), 100.0);
    EXPECT_EQ(state.gridColumns(), 1);
    EXPECT_TRUE(state.compareSync().linked());
    EXPECT_FALSE(state.compareSync().applying());

    EXPECT_FALSE(state.folder());
    EXPECT_TRUE(state.photos().isEmpty());
    EXPECT_TRUE(state.visible().isEmpty());
    EXPECT_EQ(state.currentIndex(), 0);
    EXPECT_EQ(state.mode(), ViewMode::grid);
    EXPECT_EQ(state.filter(), PhotoFilter());
    EXPECT_FALSE(state.zoom());
    EXPECT_FALSE(state.toast());
    EXPECT_FALSE(state.progress());
    EXPECT_FALSE(state.activeSheet());
    EXPECT_EQ(state.browseMode(), BrowseMode::folder);
    EXPECT_EQ(state.gridTool(), GridTool::arrow);
    EXPECT_EQ(state.iptc().iptcTab(), IPTCTab::photos);
    EXPECT_EQ(state.search().advancedScope(), SearchScope::tree);
    // An ASSERT rather than an EXPECT, because first() below requires a non-empty list.
    ASSERT_EQ(state.search().advancedDraft().rules.size(), 1);
    EXPECT_TRUE(state.search().advancedDraft().all);
    const SearchRule &rule = state.search().advancedDraft().rules.first();
    EXPECT_EQ(rule.field, SearchField::anyText);
    EXPECT_EQ(rule.op, SearchOp::contains);
    EXPECT_EQ(rule.days, 7);
    EXPECT_FALSE(rule.id.isNull());
    // The default date is midnight at the start of the current day, not the moment of creation, so
    // it can be compared exactly without allowing for elapsed milliseconds.
    EXPECT_EQ(rule.date, QDate::currentDate().startOfDay());
    EXPECT_EQ(state.faceCycle(), AppState::FaceCycle {});
    EXPECT_EQ(state.faceCycle().index, -1);
    EXPECT_EQ(state.stepDirection(), 1);
    EXPECT_FALSE(state.started());
    EXPECT_FALSE(state.loadToken());
    // Only a bound is checked: any time before 1900 counts as "never refreshed", so the exact
    // starting value may change without touching this test.
    EXPECT_LT(state.lastLiveRefresh(), QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(state.search().finder().walkToken());
    EXPECT_TRUE(state.search().finder().text().isEmpty());
    EXPECT_TRUE(state.book().byDir().isEmpty());
    // Creation writes nothing.
    EXPECT_TRUE(preferences.keys().isEmpty());
}

// Every stored value differs from the default checked in the test above, for example 220.5 against
// 170 and false against true for the sidebar. A key that was not read would therefore show up as
// its default and fail.
TEST(AppState, StoredSettingsAreMirrored)
{
    TempDir dir;
    Preferences preferences(dir.write(QStringLiteral("preferences.json"), R"({
        "cellSize": 220.5, "autoAdvance": true, "showSidebar": false, "showInfo": false,
        "sortKey": "captureDate", "sortAscending": false, "searchSubfolders": true,
        "recentFolders": ["/fotos/b", "/fotos/a"], "compareLinked": false})"));
    const AppState state(preferences);
    EXPECT_EQ(state.cellSize(), 220.5);
    EXPECT_TRUE(state.autoAdvance());
    EXPECT_FALSE(state.showSidebar());
    EXPECT_FALSE(state.showInfo());
    EXPECT_EQ(state.sortKey(), SortKey::captureDate);
    EXPECT_FALSE(state.sortAscending());
    EXPECT_TRUE(state.search().searchSubfolders());
    // The order matters as well as the content: "/fotos/b" was stored first and must stay first,
    // not be sorted after "/fotos/a".
    EXPECT_EQ(state.recentFolders(), (QStringList { "/fotos/b", "/fotos/a" }));
    EXPECT_FALSE(state.compareSync().linked());
}

// Near misses are used on purpose: 0 and 1 are not accepted as booleans, nor is the string
// "false", and "Name" does not match the raw value "name" because of its capital. Each bad value
// falls back to its own default without disturbing the others. For the folder list, a single
// number among the strings discards the whole list, so "/fotos/a" is not kept.
TEST(AppState, SettingsOfTheWrongKindCountAsAbsent)
{
    TempDir dir;
    Preferences preferences(dir.write(QStringLiteral("preferences.json"), R"({
        "cellSize": "big", "autoAdvance": "yes", "showSidebar": 0, "showInfo": null,
        "sortKey": "Name", "sortAscending": "false", "searchSubfolders": 1,
        "recentFolders": ["/fotos/a", 2], "compareLinked": "no"})"));
    const AppState state(preferences);
    EXPECT_EQ(state.cellSize(), 170.0);
    EXPECT_FALSE(state.autoAdvance());
    EXPECT_TRUE(state.showSidebar());
    EXPECT_TRUE(state.showInfo());
    EXPECT_EQ(state.sortKey(), SortKey::name);
    EXPECT_TRUE(state.sortAscending());
    EXPECT_FALSE(state.search().searchSubfolders());
    EXPECT_TRUE(state.recentFolders().isEmpty());
    EXPECT_TRUE(state.compareSync().linked());
}

TEST(AppState, TheFourSettingSettersWriteOnEveryAssignment)
{
    TempDir dir;
    // The stored values have the wrong kind, so the state starts from the defaults while the store
    // still holds unusable data. That makes the following writes visible: setting 170 changes
    // nothing in the state, but it must replace "big" in the store.
    Preferences preferences(dir.write(QStringLiteral("preferences.json"), R"({
        "cellSize": "big", "autoAdvance": 3, "showSidebar": "x", "showInfo": []})"));
    AppState state(preferences);
    SignalRecorder recorder(&state);

    // Each value equals the current one: nobody is notified, yet the setting is written.
    state.setCellSize(170);
    state.setAutoAdvance(false);
    state.setShowSidebar(true);
    state.setShowInfo(true);
    EXPECT_TRUE(recorder.fired().isEmpty());
    EXPECT_EQ(preferences.doubleValue(QStringLiteral("cellSize")), 170.0);
    EXPECT_EQ(preferences.boolValue(QStringLiteral("autoAdvance")), false);
    EXPECT_EQ(preferences.boolValue(QStringLiteral("showSidebar")), true);
    EXPECT_EQ(preferences.boolValue(QStringLiteral("showInfo")), true);

    // A real change does both things: one signal and one write.
    state.setCellSize(240);
    EXPECT_EQ(recorder.fired(), QStringList { QStringLiteral("cellSizeChanged") });
    EXPECT_EQ(preferences.doubleValue(QStringLiteral("cellSize")), 240.0);
    // After the flush a second Preferences object reads the same path, which proves that 240
    // reached the file and not just the memory of the first object.
    preferences.flush();
    EXPECT_EQ(Preferences(preferences.filePath()).doubleValue(QStringLiteral("cellSize")), 240.0);

    // Settings written by other features are not written by their setters.
    state.setSortKey(SortKey::size);
    // The sort key has changed in the state, yet the store has no such key. Code that relies on
    // setSortKey to remember the order across runs would lose it.
    EXPECT_FALSE(preferences.contains(QStringLiteral("sortKey")));
}

// Runs one table row per property, then checks the table against the meta-object so that a signal
// added later cannot go untested. Each row must assign a value that differs from the one a new
// state starts with, otherwise the first call stays silent and the row fails.
TEST(AppState, SettersNotifyTheirOwnSignalOnlyWhenTheValueChanges)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    struct Case
    {
        // The bare signal name without parameters, as the recorder and QMetaMethod::name() give
        // it.
        const char *signal;
        std::function<void(AppState &)> set;
    };
    PhotoFilter filter;
    filter.minRating = 3;
    // One id serves every call of a row, since the lambda captures it by value. Creating it inside
    // the lambda would make the second assignment a different value and fire the signal again.
    const QUuid id = QUuid::createUuid();
    const Case cases[] = {
        { "folderChanged", [](AppState &s) { s.setFolder(QStringLiteral("/fotos")); } },
        { "currentIndexChanged", [](AppState &s) { s.setCurrentIndex(4); } },
        { "selectionChanged", [id](AppState &s) { s.setSelection({ id }); } },
        { "modeChanged", [](AppState &s) { s.setMode(ViewMode::preview); } },
        { "filterChanged", [filter](AppState &s) { s.setFilter(filter); } },
        { "cellSizeChanged", [](AppState &s) { s.setCellSize(220); } },
        { "gridColumnsChanged", [](AppState &s) { s.setGridColumns(6); } },
        { "gridPageRowsChanged", [](AppState &s) { s.setGridPageRows(4); } },
        { "autoAdvanceChanged", [](AppState &s) { s.setAutoAdvance(true); } },
        { "loadingChanged", [](AppState &s) { s.setLoading(true); } },
        { "activeSheetChanged", [](AppState &s) { s.setActiveSheet(SheetKind::rename); } },
        { "toastChanged",
            [](AppState &s) {
                // The toast is built with a null id so that both calls pass equal values.
                // showToast() would not do here, because it gives each toast a new id.
                s.setToast(Toast { QUuid(), QStringLiteral("Hola"), {} });
            } },
        { "recentFoldersChanged",
            [](AppState &s) { s.setRecentFolders({ QStringLiteral("/b") }); } },
        { "cameraOffsetsChanged",
            [](AppState &s) {
                s.setCameraOffsets({ { QStringLiteral("Canon/R5"), 30.0 } });
            } },
        { "showLauncherChanged", [](AppState &s) { s.setShowLauncher(true); } },
        { "showRecentsChanged", [](AppState &s) { s.setShowRecents(true); } },
        { "faceTargetChanged",
            [](AppState &s) {
                s.setFaceTarget(FocusTarget { QUuid(), QPointF(0.5, 0.5), 200, {} });
            } },
        { "showSidebarChanged", [](AppState &s) { s.setShowSidebar(false); } },
        { "subfoldersChanged", [](AppState &s) { s.setSubfolders({ QStringLiteral("/f/x") }); } },
        { "selectedFolderCellChanged",
            [](AppState &s) { s.setSelectedFolderCell(QStringLiteral("/f/x")); } },
        { "gridToolChanged", [](AppState &s) { s.setGridTool(GridTool::loupe); } },
        { "otherFilesChanged",
            [](AppState &s) { s.setOtherFiles({ QStringLiteral("/f/a.txt") }); } },
        { "accessDeniedChanged", [](AppState &s) { s.setAccessDenied(true); } },
        { "sortKeyChanged", [](AppState &s) { s.setSortKey(SortKey::captureDate); } },
        { "sortAscendingChanged", [](AppState &s) { s.setSortAscending(false); } },
        { "sortingChanged", [](AppState &s) { s.setSorting(true); } },
        { "showInfoChanged", [](AppState &s) { s.setShowInfo(false); } },
        { "metaDoneChanged", [](AppState &s) { s.setMetaDone(48); } },
        { "metaTotalChanged", [](AppState &s) { s.setMetaTotal(96); } },
        { "zoomChanged", [](AppState &s) { s.setZoom(100.0); } },
        { "compareIDsChanged", [id](AppState &s) { s.setCompareIDs({ id }); } },
        { "compareActiveChanged", [](AppState &s) { s.setCompareActive(1); } },
        { "zoomFitChanged", [](AppState &s) { s.setZoomFit(37.5); } },
        { "browseModeChanged", [](AppState &s) { s.setBrowseMode(BrowseMode::tree); } },
        { "resultsTitleChanged", [](AppState &s) { s.setResultsTitle(QStringLiteral("boda")); } },
        { "folderCountChanged", [](AppState &s) { s.setFolderCount(3); } },
        { "scanCountChanged", [](AppState &s) { s.setScanCount(400); } },
        { "truncatedScanChanged", [](AppState &s) { s.setTruncatedScan(true); } },
        { "secondScreenOnChanged", [](AppState &s) { s.setSecondScreenOn(true); } },
        { "resultsPlaceChanged", [](AppState &s) { s.setResultsPlace(QStringLiteral("Disco")); } },
        { "newCountChanged", [](AppState &s) { s.setNewCount(5); } },
    };
    QStringList covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        // Each row gets a new state, but the preferences are shared, so a written setting carries
        // over: after the cellSize row, later states start at 220 instead of 170. This works
        // because no two rows set the same property.
        AppState state(preferences);
        SignalRecorder recorder(&state);
        // A mistyped name stops here with its trace. ASSERT leaves the whole test, so the
        // remaining rows are not run.
        ASSERT_TRUE(recorder.has(QString::fromLatin1(c.signal)));
        c.set(state);
        // Comparing the full list also proves that the setter triggers no second signal as a side
        // effect.
        EXPECT_EQ(recorder.fired(), QStringList { QString::fromLatin1(c.signal) });
        recorder.clear();
        // The same value again must be silent; the recorder was cleared so that only this call
        // counts.
        c.set(state);
        EXPECT_TRUE(recorder.fired().isEmpty());
        covered.append(QString::fromLatin1(c.signal));
    }

    // The photo lists and the progress notify on every write, equal or not.
    AppState state(preferences);
    SignalRecorder recorder(&state);
    const AppState::PhotoList photos { somePhoto(QStringLiteral("IMG_1.JPG")) };
    state.setPhotos(photos);
    state.setPhotos(photos);
    state.setVisible(photos);
    state.setVisible(photos);
    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 10 });
    // Writes back the value just read, so nothing differs, and a notification is still expected.
    state.setProgress(state.progress());
    // Edits the progress in place through the callback, taking done from 0 to 1, and notifies
    // once. Together with the two setProgress calls that makes three progressChanged entries. The
    // callback receives the optional itself and may only dereference it here because a progress
    // was set before.
    state.modifyProgress([](std::optional<OpProgress> &progress) { progress->done += 1; });
    EXPECT_EQ(recorder.fired(),
        (QStringList { "photosChanged", "photosChanged", "visibleChanged", "visibleChanged",
            "progressChanged", "progressChanged", "progressChanged" }));
    EXPECT_EQ(state.progress()->done, 1);
    covered << QStringLiteral("photosChanged") << QStringLiteral("visibleChanged")
            << QStringLiteral("progressChanged");
    // An event, not a property: the culling tests wait for it.
    covered << QStringLiteral("folderLoaded");
    // Also an event: the folder tiles count again after a write (FolderTilesAfterWrites).
    covered << QStringLiteral("foldersWritten");
    // Events as well: the moments the features hear, each followed with its features
    // (FeatureMomentsTest and the features' own tests).
    for (const char *moment : { "startingUp", "stoppingTasks", "volumeMounted", "leavingSearch",
             "leavingFolder", "folderReset", "folderPublished", "loadMetadataRead",
             "loadMetadataFiltered", "photosArrived", "photosGone", "colorSet",
             "resultsRefreshRequested", "otherFileActivated", "trashRequested",
             "burstCompareRequested", "faceStepRequested", "compareLinkToggleRequested",
             "goingToFolder", "revealingFolder", "loadWatchDue", "folderTrashRequested" }) {
        covered << QString::fromLatin1(moment);
    }
    // The moments the image loading hears (ImagePrefetchTest).
    for (const char *moment : { "currentPhotoSettled", "openingFolder", "previewStepping" })
        covered << QString::fromLatin1(moment);

    // Its own signals and those of its shared part, CoreState.
    for (int i = QObject::staticMetaObject.methodCount();
         i < AppState::staticMetaObject.methodCount(); ++i) {
        const QMetaMethod method = AppState::staticMetaObject.method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            // Fails for a signal that has neither a table row nor an entry above. Whoever adds a
            // signal to the state must add it to one of the two, with its name in the failure
            // message.
            EXPECT_TRUE(covered.contains(QString::fromLatin1(method.name())))
                << method.name().constData();
        }
    }
}

// These values are kept without a change signal, so a view cannot bind to them and has to read
// them when needed. Some of the values differ from the defaults, such as a step direction of -1
// against 1, which shows the silence is not the equal-value rule at work.
TEST(AppState, PlainPropertiesNotifyNobody)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    SignalRecorder recorder(&state);
    state.setFaceCycle({ QStringLiteral("/f/IMG_1.JPG"), 2 });
    state.setStarted(true);
    state.setStepDirection(-1);
    state.setAnchorIndex(3);
    state.setPendingSelect(QStringLiteral("/f/IMG_1.JPG"));
    state.drag().setInternalDrag(true);
    state.drag().setHoverPhoto(somePhoto(QStringLiteral("IMG_1.JPG")));
    EXPECT_TRUE(recorder.fired().isEmpty());
    EXPECT_EQ(state.faceCycle().index, 2);
    EXPECT_EQ(state.stepDirection(), -1);
    EXPECT_EQ(state.anchorIndex(), 3);
}

TEST(AppState, ALaterToastReplacesTheEarlierAndGetsItsFullTime)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    // The default times are read from short-lived states; the rest of the test uses shorter ones
    // to keep the run quick.
    EXPECT_EQ(AppState(preferences).toastTiming().plain, 3000ms);
    EXPECT_EQ(AppState(preferences).toastTiming().withReveal, 6000ms);

    AppState state(preferences);
    state.setToastTiming({ 600ms, 1200ms });
    QList<std::optional<Toast>> seen;
    QElapsedTimer clock;
    clock.start();
    qint64 secondShownAt = 0;
    qint64 clearedAt = -1;
    // Records the toast as it stands at each signal, including the empty one at the end, and notes
    // when it was cleared.
    QObject::connect(&state, &AppState::toastChanged, [&] {
        seen.append(state.toast());
        if (!state.toast())
            clearedAt = clock.elapsed();
    });

    state.showToast(QStringLiteral("Primero"));
    // Halfway through the first toast's 600 ms. Its timer would run out at about 600 on this
    // clock, the second toast's at about 900, so the two are easy to tell apart.
    ASSERT_TRUE(MetaTest::waitUntil([&] { return clock.elapsed() >= 300; }));
    secondShownAt = clock.elapsed();
    state.showToast(QStringLiteral("Segundo"));
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message, QStringLiteral("Segundo"));

    ASSERT_TRUE(MetaTest::waitUntil([&] { return clearedAt >= 0; }));
    // Cleared once, by the second toast's own timer: not when the first one's time ran out.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen.at(0)->message, QStringLiteral("Primero"));
    EXPECT_EQ(seen.at(1)->message, QStringLiteral("Segundo"));
    EXPECT_FALSE(seen.at(2));
    // Had the first timer cleared the toast, the difference would be near 300. The bound is 590
    // instead of 600 to leave room for timer rounding.
    EXPECT_GE(clearedAt - secondShownAt, 590);
    // Waits a little longer to catch a second clearing that arrives late.
    QTest::qWait(100);
    EXPECT_EQ(seen.size(), 3);
}

TEST(AppState, AToastWithFilesToRevealStaysTwiceAsLong)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    state.setToastTiming({ 400ms, 800ms });
    QElapsedTimer clock;
    clock.start();
    // Passing files to reveal selects the longer of the two times, 800 ms here instead of 400.
    state.showToast(QStringLiteral("Exportadas 3 fotos"), { QStringLiteral("/f/a.jpg") });
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->reveal, QStringList { QStringLiteral("/f/a.jpg") });
    ASSERT_TRUE(MetaTest::waitUntil([&] { return !state.toast(); }));
    // The clock started before the toast was shown, so it can only read slightly more than the
    // toast's life. A value of 790 or above rules out the 400 ms time, again with 10 ms for
    // rounding.
    EXPECT_GE(clock.elapsed(), 790);
}

// The new id is what makes the second toast count: with equal ids and text the two would compare
// equal, and a setter that is silent on equal values would not notify the view.
TEST(AppState, TheSameMessageTwiceIsANewToast)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    SignalRecorder recorder(&state);
    state.showToast(QStringLiteral("Hecho"));
    const QUuid first = state.toast()->id;
    state.showToast(QStringLiteral("Hecho"));
    EXPECT_NE(state.toast()->id, first);
    EXPECT_FALSE(state.toast()->id.isNull());
    EXPECT_EQ(recorder.fired(), QStringList(2, QStringLiteral("toastChanged")));
}

TEST(AppState, APendingToastTimerDoesNotOutliveTheState)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    {
        AppState state(preferences);
        state.setToastTiming({ 50ms, 50ms });
        state.showToast(QStringLiteral("Adiós"));
    }
    QTest::qWait(120);
    SUCCEED();
}

// Checks one obstacle at a time and clears it before the next, so each false result has a single
// cause. The state is never handed a widget: focus and modal windows have to be found through the
// application.
TEST(AppState, CanActOnlyWithoutOperationSheetModalWindowOrTextFocus)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(preferences);
    EXPECT_TRUE(state.canAct());

    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 3 });
    EXPECT_FALSE(state.canAct());
    state.setProgress(std::nullopt);
    EXPECT_TRUE(state.canAct());

    state.setActiveSheet(SheetKind::export_);
    EXPECT_FALSE(state.canAct());
    state.setActiveSheet(std::nullopt);

    QWidget window;
    // The layout and both widgets are owned by the window, which deletes them when it leaves
    // scope.
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("Botón"), &window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    // A widget gets keyboard focus only in the active window, so the hasFocus() waits below depend
    // on this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    button->setFocus();
    ASSERT_TRUE(MetaTest::waitUntil([&] { return button->hasFocus(); }));
    // Focus on a button does not block actions; only a text field does. This also confirms that
    // clearing the sheet above lifted its block.
    EXPECT_TRUE(state.canAct());

    field->setFocus();
    ASSERT_TRUE(MetaTest::waitUntil([&] { return field->hasFocus(); }));
    EXPECT_FALSE(state.canAct());

    button->setFocus();
    ASSERT_TRUE(MetaTest::waitUntil([&] { return button->hasFocus(); }));
    EXPECT_TRUE(state.canAct());

    QDialog dialog(&window);
    dialog.setModal(true);
    // show() returns at once, whereas exec() would run its own loop and keep the test from going
    // on.
    dialog.show();
    ASSERT_TRUE(MetaTest::waitUntil([&] { return QGuiApplication::modalWindow() != nullptr; }));
    EXPECT_FALSE(state.canAct());
    dialog.close();
    // Waits until the application no longer reports a modal window, so none is left over for tests
    // that run later in the same process.
    ASSERT_TRUE(MetaTest::waitUntil([&] { return QGuiApplication::modalWindow() == nullptr; }));
}
