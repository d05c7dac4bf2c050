// The open map sheet: its size, the appear sequence, the strip's clicks, drops, undo steps,
// notices and the camera clock, on an application state of its own.

#include "model/OpProgress.h"
#include "geo/GeoSheet.h"
#include "geo/GeoState.h"
#include "GeoTestSupport.h"
#include "PlaceSearchSupport.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <QFile>

#include <gtest/gtest.h>

namespace {

using PhotoList = AppState::PhotoList;

// Drives the GeoSheet model without a window, calling its methods directly and reading back its
// fields, its derived() values and its Spanish notices. Tests that need a sheet fill an AppState
// first, through sheetOver for photos without files or sheetOverFolder for JPEGs on disk, and the
// helper builds the sheet over that state. After a direct write to a field or a photo, update()
// has to run before derived() reflects it. sheetOver captures timers and dismissals so that tests
// can fire or count them, while placements on real files run asynchronously and are awaited with
// waitIdle.
class GeoSheetTest : public ::testing::Test
{
protected:
    // The state is built on the preferences object, so that comes first. Its file lies in the
    // fixture's own directory, and gtest makes a new fixture for every test.
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
    }
    void TearDown() override
    {
        // Place-name lookups still running finish while the application is there.
        BackgroundTask::utility().waitForDone(60000);
        // The sheet was built over *m_state, so it goes first. Resetting both here, not in the
        // members' destructors, puts the flush and the pipeline's shutdown after both are gone.
        m_sheet.reset();
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    // A sheet over photos that have no files, all visible.
    GeoSheet &sheetOver(const PhotoList &photos)
    {
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        // m_sheet owns the sheet, so the reference returned below is good only until the next
        // helper call or TearDown.
        m_sheet = std::make_unique<GeoSheet>(*m_state);
        m_sheet->dismiss = [this] { ++m_dismissed; };
        // Actions are recorded, not run: a notice stays up until a test calls its action. An empty
        // m_timers therefore also shows that no notice was given.
        m_sheet->setTimer([this](int ms, const std::function<void()> &action) {
            m_timers.append({ ms, action });
        });
        return *m_sheet;
    }

    // Opens a folder of real JPEGs named a.jpg, b.jpg, … and builds the sheet over it.
    GeoSheet &sheetOverFolder(int count)
    {
        const QString folder = m_dir.mkdir(QStringLiteral("fotos"));
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(FixtureMaker::writeJpeg(
                folder + u'/' + QChar(u'a' + i) + QStringLiteral(".jpg"), {}));
        // QSignalSpy::wait() counts only signals that arrive while it waits, so this relies on
        // folderLoaded being emitted after goToFolder has returned.
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(folder, false, false);
        EXPECT_TRUE(loaded.wait(60000));
        // Unlike sheetOver, this keeps the sheet's own timer and dismiss handler, so m_timers and
        // m_dismissed stay untouched in tests on real files.
        m_sheet = std::make_unique<GeoSheet>(*m_state);
        m_sheet->fillPlace = false;
        m_sheet->sheetAppeared();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet->loading; }, 60000));
        return *m_sheet;
    }

    // Matches the whole file name, extension included, and gives null when there is none; callers
    // assert the result before using it.
    std::shared_ptr<Photo> named(const QString &name) const
    {
        for (const auto &photo : m_state->photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }

    // A notice left from an earlier step would end this wait at once while no progress is set, so
    // callers reset the notice before they start an operation.
    void waitIdle()
    {
        // The placement's progress comes and goes; then its notice arrives.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !m_state->progress() && m_sheet->notice; }, 60000));
    }

    // Declared first and so destroyed last: the directory outlasts the preferences, state and
    // sheet that use files in it.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<GeoSheet> m_sheet;
    // Delay in milliseconds and action of each timer the sheet asked for, in the order asked.
    QList<std::pair<int, std::function<void()>>> m_timers;
    int m_dismissed = 0;
};

TEST(GeoSheet, SheetSizes)
{
    struct Case
    {
        std::optional<QSize> window, screen;
        QSize size;
    };
    // The first size is the window less 40 × 50. The second is raised to the least size, 1120 ×
    // 760, and the fourth is held to 1900 × 1200. In the last the screen decides although the
    // window is larger: 1280 - 60 = 1220.
    const QList<Case> cases = {
        { QSize(1600, 1000), QSize(1920, 1055), QSize(1560, 950) },
        { QSize(1100, 600), QSize(1920, 1055), QSize(1120, 760) },
        { std::nullopt, std::nullopt, QSize(1380, 830) },
        { QSize(3000, 2000), std::nullopt, QSize(1900, 1200) },
        { QSize(2560, 1440), QSize(1280, 800), QSize(1220, 760) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(GeoSheet::sheetSize(c.window, c.screen), c.size);
}

// The map opens only over no other sheet, while nothing runs and when the folder has photos;
// a folder whose visible photos are all videos opens it with no sheet photos.
TEST_F(GeoSheetTest, OpeningTheMap)
{
    struct Case
    {
        // The first four fields are set on the state before openMap(); `after` is the active sheet
        // expected once it returns.
        PhotoList photos;
        PhotoList visible;
        std::optional<SheetKind> open;
        bool busy;
        std::optional<SheetKind> after;
        const char *why;
    };
    const PhotoList stills = { geoPhoto("a.jpg") };
    const PhotoList videos = { geoPhoto("v.mov"), geoPhoto("w.MP4") };
    const QList<Case> cases = {
        { stills, stills, std::nullopt, false, SheetKind::map, "allowed" },
        { stills, stills, SheetKind::rename, false, SheetKind::rename, "another sheet" },
        { stills, stills, std::nullopt, true, std::nullopt, "an operation runs" },
        { {}, {}, std::nullopt, false, std::nullopt, "no photos" },
        { stills, {}, std::nullopt, false, SheetKind::map, "none visible" },
        { videos, videos, std::nullopt, false, SheetKind::map, "only videos" },
    };
    for (const Case &c : cases) {
        // The cases share one state, so each sets all of its inputs. Without clearing the
        // progress, the "no photos" case would be refused because of the busy one before it and
        // prove nothing.
        m_state->setActiveSheet(c.open);
        m_state->setProgress(c.busy
                ? std::optional<OpProgress>(OpProgress { QStringLiteral("Exportando"), 0, 1 })
                : std::optional<OpProgress>());
        m_state->setPhotos(c.photos);
        m_state->setVisible(c.visible);
        // openMap() is judged only by the active sheet: a refusal leaves it as it was, whether
        // that is none or the rename sheet.
        m_state->geo().openMap();
        EXPECT_EQ(m_state->activeSheet(), c.after) << c.why;
    }
    // The two videos differ in the case of their extensions, .mov and .MP4, and both are kept off
    // the sheet. The strip then shows the same message as when every photo has a position.
    GeoSheet &sheet = sheetOver(videos);
    EXPECT_TRUE(sheet.derived().sheetPhotos.isEmpty());
    EXPECT_TRUE(sheet.derived().shown.isEmpty());
    EXPECT_EQ(sheet.emptyStripMessage(), QStringLiteral("Todas las imágenes tienen ubicación."));
}

TEST_F(GeoSheetTest, AppearSeedsTheStripFromTheMainWindow)
{
    const PhotoList photos
        = { geoPhoto("a.jpg"), geoPhoto("b.jpg"), geoPhoto("c.jpg"), geoPhoto("d.mov") };
    GeoSheet &sheet = sheetOver(photos);
    EXPECT_EQ(sheet.derived().sheetPhotos, photos.mid(0, 3)); // videos are not on the map
    m_state->setSelection({ photos[0]->id(), photos[1]->id(), photos[2]->id() });
    m_state->setCurrentIndex(1);
    // The selection, onlySelection and the active photo are read right after this call, before the
    // event loop runs, so they must be set synchronously. The region is settled only when loading
    // ends.
    sheet.sheetAppeared();
    EXPECT_EQ(sheet.stripSel, (QSet<QUuid> { photos[0]->id(), photos[1]->id(), photos[2]->id() }));
    EXPECT_TRUE(sheet.onlySelection);
    EXPECT_EQ(sheet.activeID, photos[1]->id());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.loading; }, 30000));
    // Nothing located, nothing remembered: the default region.
    EXPECT_EQ(sheet.region, GeoSheet::kDefaultRegion);

    GeoSheet second(*m_state);
    // One selected photo does not seed the strip: the current index is still 1, so b.jpg is taken
    // and not the selected c.jpg. Three selected photos were taken as they stood.
    m_state->setSelection({ photos[2]->id() });
    second.sheetAppeared();
    EXPECT_EQ(second.stripSel, (QSet<QUuid> { photos[1]->id() }));
    EXPECT_FALSE(second.onlySelection);
    EXPECT_EQ(second.activeID, photos[1]->id());
}

TEST_F(GeoSheetTest, StripClicksWithModifiers)
{
    PhotoList photos;
    for (const char *name : { "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg" })
        photos.append(geoPhoto(QString::fromLatin1(name)));
    GeoSheet &sheet = sheetOver(photos);
    // Photos are numbered from 1 here, to match their file names.
    const auto ids = [&](std::initializer_list<int> numbers) {
        QSet<QUuid> set;
        for (int n : numbers)
            set.insert(photos[n - 1]->id());
        return set;
    };
    QSignalSpy scrolled(&sheet, &GeoSheet::scrollToActiveRequested);
    struct Step
    {
        int photo;
        Qt::KeyboardModifiers modifiers;
        QSet<QUuid> selection;
        int active;
    };
    // Each step starts from the selection the one before it left. A shift click takes the range
    // from the active photo in either direction, a control click toggles one photo, and a plain
    // click replaces everything. A photo that is toggled off still becomes the active one, as 3
    // and 6 do.
    const QList<Step> steps = {
        { 2, Qt::NoModifier, ids({ 2 }), 2 },
        { 5, Qt::ShiftModifier, ids({ 2, 3, 4, 5 }), 5 },
        { 1, Qt::ShiftModifier, ids({ 1, 2, 3, 4, 5 }), 1 },
        { 3, Qt::ControlModifier, ids({ 1, 2, 4, 5 }), 3 },
        { 3, Qt::ControlModifier | Qt::ShiftModifier, ids({ 1, 2, 3, 4, 5 }), 3 },
        { 6, Qt::NoModifier, ids({ 6 }), 6 },
        { 6, Qt::ControlModifier, ids({}), 6 },
    };
    for (const Step &step : steps) {
        sheet.stripClick(photos[step.photo - 1], step.modifiers);
        EXPECT_EQ(sheet.stripSel, step.selection) << "click on " << step.photo;
        EXPECT_EQ(sheet.activeID, photos[step.active - 1]->id());
    }
    EXPECT_EQ(sheet.selectionCountText(), "Ninguna seleccionada");
    // The active photo goes 2, 5, 1, 3, 3, 6, 6, so seven clicks make five changes.
    EXPECT_EQ(scrolled.size(), 5); // only when the active photo changed

    // Shift with the anchor filtered out of the strip: a plain click.
    photos[5]->setMeta(locatedMeta(1, 2));
    // The strip still shows only photos without a position, so 6.jpg, located just above, leaves
    // it when update() recomputes. It remains the active photo, which leaves the shift click no
    // start for its range.
    sheet.update();
    sheet.stripClick(photos[1], Qt::ShiftModifier);
    EXPECT_EQ(sheet.stripSel, ids({ 2 }));

    // Drag payloads: the selection when the photo is in it, else the photo alone.
    sheet.stripClick(photos[2], Qt::ControlModifier);
    // Payloads carry identifiers in upper case without braces. 1.jpg is outside the selection of 2
    // and 3, so it travels alone.
    const QString upper = photos[0]->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(sheet.stripDragPayload(photos[0]), "kavlo-geo:" + upper);
    EXPECT_EQ(GeoSheet::droppedIDs({ sheet.stripDragPayload(photos[1]) }), ids({ 2, 3 }));
    EXPECT_EQ(sheet.selectionCountText(), "2 seleccionadas");

    photos[0]->setOffline(true);
    // The offline 1.jpg is shown but not selected, and 6.jpg is filtered out. The active photo is
    // still the first one shown, even though it is offline.
    sheet.selectShown();
    EXPECT_EQ(sheet.stripSel, ids({ 2, 3, 4, 5 }));
    EXPECT_EQ(sheet.activeID, photos[0]->id());
}

TEST_F(GeoSheetTest, FiltersCountsAndMessages)
{
    // With a latitude and no longitude, this photo counts as unlocated throughout: it is one of
    // the three under "Sin ubicación".
    auto half = geoPhoto("m.jpg", locatedMeta(1, std::nullopt));
    const PhotoList photos = { geoPhoto("a.jpg"), half, geoPhoto("c.jpg", locatedMeta(40, -3)),
        geoPhoto("d.jpg", locatedMeta(41, -3.5)), geoPhoto("e.jpg") };
    GeoSheet &sheet = sheetOver(photos);
    EXPECT_EQ(sheet.filterTitles(),
        (QStringList { "Sin ubicación (3)", "Con ubicación (2)", "En el mapa", "Todas (5)" }));
    EXPECT_EQ(sheet.derived().shown, (PhotoList { photos[0], half, photos[4] }));
    sheet.setStripFilter(StripFilter::inView);
    EXPECT_EQ(sheet.derived().shown, (PhotoList { photos[2], photos[3] }));
    // The region is a centre followed by its full spans: latitude 40.5 ± 0.5 gives 40 to 41,
    // longitude -3.25 ± 0.25 gives -3.5 to -3. The edges belong to the view.
    sheet.cameraChanged({ 40.5, -3.25, 1, 0.5 }); // both exactly on the edge
    EXPECT_EQ(sheet.derived().shown, (PhotoList { photos[2], photos[3] }));
    // A camera change also stores the region, which the static loadLastRegion() reads back.
    EXPECT_EQ(GeoSheet::loadLastRegion(), (GeoRegion { 40.5, -3.25, 1, 0.5 }));
    // A latitude span of 0.9 covers 40.05 to 40.95, which leaves out both photos, at 40 and 41.
    sheet.cameraChanged({ 40.5, -3.25, 0.9, 0.5 });
    EXPECT_TRUE(sheet.derived().shown.isEmpty());
    EXPECT_EQ(sheet.emptyStripMessage(),
        "No hay imágenes situadas en la zona del mapa que estás viendo.");

    // Hovering a photo with half a position highlights nothing.
    sheet.stripHover(half, true);
    EXPECT_FALSE(sheet.hoverID);
    sheet.stripHover(photos[2], true);
    EXPECT_EQ(sheet.derived().hovered, (GeoCoordinate { 40, -3 }));
    // Leaving a photo that is not the hovered one changes nothing, so a leave event that comes
    // late cannot clear the highlight of the photo entered since.
    sheet.stripHover(photos[3], false);
    EXPECT_EQ(sheet.hoverID, photos[2]->id());
    sheet.stripHover(photos[2], false);
    EXPECT_FALSE(sheet.hoverID);
}

TEST_F(GeoSheetTest, DropsThatAreRefused)
{
    auto offline = geoPhoto("o.jpg");
    offline->setOffline(true);
    const PhotoList photos = { geoPhoto("a.jpg"), offline };
    GeoSheet &sheet = sheetOver(photos);
    const QString a = GeoSheet::dragText({ photos[0]->id() });
    const GeoCoordinate here { 40, -3 };
    struct Case
    {
        QStringList texts;
        std::optional<GeoCoordinate> at;
        const char *why;
    };
    // Nothing is running during these cases, so the refusal comes from the texts or the
    // coordinate. The busy check below repeats the drop with a valid payload and place.
    const QList<Case> cases = {
        { { a }, std::nullopt, "no coordinate" },
        { { "hola", photos[0]->id().toString() }, here, "no prefix" },
        { { "kavlo-geo:,nada,123" }, here, "no identifier" },
        { { GeoSheet::dragText({ offline->id() }) }, here, "offline" },
        { { GeoSheet::dragText({ QUuid::createUuid() }) }, here, "not in the sheet" },
    };
    for (const Case &c : cases)
        EXPECT_FALSE(sheet.dropOnMap(c.texts, c.at)) << c.why;
    m_state->setProgress(OpProgress { QStringLiteral("Exportando"), 0, 1 });
    EXPECT_FALSE(sheet.dropOnMap({ a }, here)) << "busy";
    // Refused drops are silent: a notice would have asked for a timer.
    EXPECT_TRUE(m_timers.isEmpty());
    // Empty and malformed parts are skipped, and identifiers are read in either case. The offline
    // photo's identifier is still returned: parsing does not filter, dropOnMap() does.
    EXPECT_EQ(GeoSheet::droppedIDs({ "kavlo-geo:" + photos[0]->id().toString(QUuid::WithoutBraces)
                  + ",,x," + offline->id().toString(QUuid::WithoutBraces).toUpper() }),
        (QSet<QUuid> { photos[0]->id(), offline->id() }));
}

// The photos' own positions make a route of every sheet photo, while only the strip selection
// is placed along it.
TEST_F(GeoSheetTest, ThePhotoTrackTakesEverySheetPhotoWhileTheSelectionIsPlaced)
{
    const QDateTime ten(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::systemTimeZone());
    // A missing latitude drops the longitude too, giving a photo with a time but no position.
    const auto at = [](const QDateTime &date, std::optional<double> lat) {
        PhotoMeta meta = locatedMeta(lat, lat ? std::optional(-8.0) : std::nullopt);
        meta.date = date;
        return meta;
    };
    auto offline = geoPhoto("b.jpg", at(ten.addSecs(600), 43.1));
    offline->setOffline(true);
    // The track runs from 43.0 at 10:00 to 43.1 at 10:10. c.jpg, taken 300 of those 600 seconds
    // in, falls halfway, at 43.05. d.jpg also lies within the track but is not selected, so it
    // must not be matched.
    const PhotoList photos = { geoPhoto("a.jpg", at(ten, 43.0)), offline,
        geoPhoto("c.jpg", at(ten.addSecs(300), std::nullopt)),
        geoPhoto("d.jpg", at(ten.addSecs(400), std::nullopt)) };
    GeoSheet &sheet = sheetOver(photos);
    sheet.usePhotoTrack = true;
    sheet.onlySelection = true;
    sheet.stripSel = { photos[2]->id() };
    // The fields above were written directly, so the route is worked out only here.
    sheet.update();
    const RouteState &route = sheet.derived().route;
    EXPECT_EQ(route.photoTrack.size(), 2); // the unselected and the offline photo too
    EXPECT_TRUE(route.hasRoute);
    ASSERT_EQ(route.matches.size(), 1);
    EXPECT_EQ(route.matches[0].photo, photos[2]);
    EXPECT_NEAR(route.matches[0].point.lat, 43.05, 1e-9);
    EXPECT_EQ(sheet.derived().photoTrackLine.size(), 2);
}

TEST_F(GeoSheetTest, NoticesExpireOnTheirOwnClock)
{
    GeoSheet &sheet = sheetOver({ geoPhoto("a.jpg") });
    sheet.showNotice("uno");
    sheet.showNotice("uno");
    sheet.showNotice("dos");
    // Every showing asks for a timer of its own, even when the text is repeated.
    ASSERT_EQ(m_timers.size(), 3);
    EXPECT_EQ(m_timers[0].first, 7000);
    m_timers[0].second();
    EXPECT_EQ(sheet.notice, "dos"); // a newer text stays
    // Expiry goes by the text alone: an earlier timer for "uno" clears this later "uno" too,
    // before its own 7000 ms are over.
    sheet.showNotice("uno");
    m_timers[1].second(); // the first showing's timer ends the repeated text
    EXPECT_FALSE(sheet.notice);
}

TEST_F(GeoSheetTest, ModesHintsAndClosing)
{
    // The picked point's name: no geocoder answers here.
    // No place names here.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    const PhotoList photos = { geoPhoto("a.jpg") };
    GeoSheet &sheet = sheetOver(photos);
    EXPECT_FALSE(sheet.hintText());
    sheet.setDropTargeted(true);
    EXPECT_EQ(sheet.hintText(), "Suelta para situar las imágenes aquí");
    // With the drop highlight, picking and syncing all on, the hint for syncing wins, then the one
    // for picking.
    sheet.picking = true;
    sheet.syncing = true;
    EXPECT_EQ(sheet.hintText(),
        "Haz clic en la ruta, en el punto donde se hizo «la imagen» · Esc para cancelar");
    sheet.mapTapped(std::nullopt); // no coordinate: the modes stay
    EXPECT_TRUE(sheet.syncing);
    // One tap ends one mode: syncing takes this one, and picking needs another.
    sheet.mapTapped(GeoCoordinate { 1, 2 }); // clock sync first
    EXPECT_FALSE(sheet.syncing);
    EXPECT_TRUE(sheet.picking);
    EXPECT_EQ(
        sheet.hintText(), "Haz clic en el mapa donde se hicieron las imágenes · Esc para cancelar");
    // Starting from another tab shows that picking a point switches back to the place tab.
    sheet.tab = GeoTab::route;
    sheet.mapTapped(GeoCoordinate { 1, 2 });
    EXPECT_FALSE(sheet.picking);
    EXPECT_EQ(sheet.picked, (GeoCoordinate { 1, 2 }));
    EXPECT_EQ(sheet.tab, GeoTab::place);
    EXPECT_FALSE(sheet.pickedName);
    // No value means the lookup is still pending; an empty string means it has finished without a
    // name.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.pickedName.has_value(); }, 30000));
    EXPECT_EQ(sheet.pickedName, "");

    // An open suggestion list closes first.
    auto suggestions = std::make_shared<FakePlaceSearch>();
    sheet.completer->setService(suggestions);
    // Running the action at once skips the completer's delay, so update() reaches the fake service
    // before it returns.
    sheet.completer->setTimer([](int, const std::function<void()> &action) { action(); });
    sheet.completer->update(QStringLiteral("Lugo"), std::nullopt);
    ASSERT_EQ(suggestions->calls.size(), 1);
    suggestions->answer(0, placesNamed(QStringLiteral("Lugo"), 1));
    EXPECT_EQ(sheet.completer->results().size(), 1);
    // Each call closes one layer: the suggestions now, and the sheet itself only on the next call.
    sheet.closeOrCancel();
    EXPECT_TRUE(sheet.completer->results().isEmpty());
    EXPECT_EQ(m_dismissed, 0);
    sheet.closeOrCancel();
    EXPECT_EQ(m_dismissed, 1);

    // Handing the strip selection to the main window: offline photos stay behind.
    photos[0]->setOffline(true);
    sheet.stripSel = { photos[0]->id() };
    // The only selected photo is offline, so there is nothing to hand over and the sheet stays
    // open: the count is still 1.
    sheet.selectStripInMain();
    EXPECT_EQ(m_dismissed, 1);
}

TEST_F(GeoSheetTest, CameraClockFromAClickOnTheRoute)
{
    PhotoMeta meta;
    meta.date = QDateTime(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::systemTimeZone());
    meta.utcOffset = 7200;
    const PhotoList photos = { geoPhoto("a.jpg", meta), geoPhoto("sin-hora.jpg") };
    GeoSheet &sheet = sheetOver(photos);
    // The photo reads 12:00 with a recorded offset of +2 h, so it was taken at 10:00 UTC. Adding
    // the system zone's offset cancels the zone in which meta.date was built, and the result is
    // the same on any machine.
    const QDateTime instant = meta.date->addSecs(-7200 + meta.date->offsetFromUtc());
    // The points are not in order of time; the click picks the one nearest to it on the map.
    const QList<TrackPoint> route
        = { { instant.addSecs(-30), 1, 1 }, { instant.addSecs(3725), 2, 2 },
              { instant.addSecs(90000), 3, 3 }, { instant.addSecs(86400), 4, 4 } };
    sheet.adjustClock(route, { 2, 2 });
    EXPECT_TRUE(m_timers.isEmpty()); // no active photo: nothing
    sheet.activeID = photos[0]->id();
    sheet.adjustClock({}, { 2, 2 });
    EXPECT_EQ(sheet.notice, "No hay ninguna ruta cargada");
    // The nearest point is (2, 2), 3725 s after the photo: 3600 + 120 + 5, hence 1 h 2 min 5 s.
    // The shift is the point's time less the photo's.
    sheet.adjustClock(route, { 2.01, 2 });
    EXPECT_EQ(sheet.shiftSec, 3725);
    EXPECT_EQ(sheet.notice, "Reloj de la cámara ajustado: +1 h 2 min 5 s");
    // 90000 s is more than the 86400 s of a day, so the earlier shift is kept.
    sheet.adjustClock(route, { 3, 3 });
    EXPECT_EQ(sheet.notice,
        "La diferencia sale de más de un día: revisa la zona horaria o elige otra imagen");
    EXPECT_EQ(sheet.shiftSec, 3725);
    // Exactly one day is still accepted.
    sheet.adjustClock(route, { 4, 4 });
    EXPECT_EQ(sheet.shiftSec, 86400);
    sheet.zone = 3600; // a zone chosen by hand wins over the recorded offset
    // Read at +1 h, 12:00 is 11:00 UTC, an hour later than before. The point lies 30 s before
    // 10:00 UTC, so the shift is -30 - 3600 = -3630 s.
    sheet.adjustClock(route, { 1, 1 });
    EXPECT_EQ(sheet.shiftSec, -30 - 3600);
    sheet.activeID = photos[1]->id();
    sheet.adjustClock(route, { 1, 1 });
    EXPECT_EQ(sheet.notice, "Esa imagen no tiene hora");
}

TEST_F(GeoSheetTest, TwentyUndoStepsOnRealFiles)
{
    GeoSheet &sheet = sheetOverFolder(2);
    const auto a = named("a.jpg");
    const auto b = named("b.jpg");
    ASSERT_TRUE(a && b);
    sheet.stripSel = { a->id(), b->id() };
    sheet.setStripFilter(StripFilter::all);
    // One placement more than the undo list holds. Each goes to its own latitude, so the value
    // read back tells which placement is in force.
    for (int i = 1; i <= 21; ++i) {
        sheet.notice.reset();
        sheet.placePhotos({ a }, i, -i);
        waitIdle();
    }
    // The oldest of the 21 steps has been dropped.
    EXPECT_EQ(sheet.undos.size(), 20);
    EXPECT_EQ(sheet.undoLabel(), "Deshacer (20 pasos)");
    EXPECT_EQ(sheet.undoHelp(), "Deja las últimas situadas como estaban (1 imagen)");
    // The metadata in memory holds the last placement, i = 21.
    EXPECT_EQ(a->meta()->lat, 21);
    EXPECT_EQ(sheet.stripSel.size(), 2); // filter "all": the placed photo stays selected

    // Refused while another operation runs: the step stays on offer.
    m_state->setProgress(OpProgress { QStringLiteral("Exportando"), 0, 1 });
    sheet.notice.reset();
    // The refusal gives a notice and takes no step off the list, so the same undo can be tried
    // again once the progress is cleared.
    sheet.undoLast();
    EXPECT_EQ(sheet.notice, "Espera a que termine lo que se está haciendo");
    EXPECT_EQ(sheet.undos.size(), 20);
    m_state->setProgress(std::nullopt);

    sheet.notice.reset();
    sheet.undoLast();
    waitIdle();
    EXPECT_EQ(sheet.notice, "Deshecho: 1 imagen como estaban");
    EXPECT_EQ(sheet.undos.size(), 19);
    // Undo goes back to the placement before, latitude 20, and not to a photo without a position.
    EXPECT_EQ(a->meta()->lat, 20);
    // Reads the file itself: the undo must reach the XMP on disk as well as the metadata in
    // memory. The options -n and -s3 print the bare decimal number.
    EXPECT_EQ(runTool("exiftool", { "-n", "-s3", "-XMP-exif:GPSLatitude", a->url() }).out.trimmed(),
        "20");

    // Filter "without": placed photos leave the strip selection.
    sheet.setStripFilter(StripFilter::without);
    sheet.notice.reset();
    // Both photos are still selected from the start of the test, so the empty selection below is
    // the work of this placement.
    sheet.placePhotos({ a, b }, 5, 5);
    waitIdle();
    EXPECT_EQ(sheet.notice, "2 imágenes situadas");
    EXPECT_TRUE(sheet.stripSel.isEmpty());
    EXPECT_EQ(sheet.undoHelp(), "Deja las últimas situadas como estaban (2 imágenes)");
}

// A placing that could not write every photo says so, and how many it placed; one that wrote
// them all is a success again.
TEST_F(GeoSheetTest, APlacingThatLeftAFileUnwrittenIsNoSuccess)
{
    GeoSheet &sheet = sheetOverFolder(2);
    const auto a = named("a.jpg");
    const auto b = named("b.jpg");
    ASSERT_TRUE(a && b);
    // b.jpg now holds extended XMP, which the writer leaves alone.
    ASSERT_TRUE(QFile::remove(b->url()));
    // QFile::copy() does not overwrite, so the old file has to be removed first. The Photo object
    // stays the same and only the file behind its path changes.
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/ExtendedXMP.jpg", b->url()));

    sheet.notice.reset();
    sheet.placePhotos({ a, b }, 5, 5);
    waitIdle();
    EXPECT_EQ(sheet.notice,
        "No se pudo guardar en 1: b.jpg: usa XMP extendido (no se modifica por "
        "seguridad)");
    EXPECT_TRUE(sheet.noticeIsFailure);
    // a.jpg was written, so the placement can still be undone; the step also keeps the number of
    // photos that failed.
    ASSERT_EQ(sheet.undos.size(), 1);
    EXPECT_EQ(sheet.undos.last().failed, 1);

    sheet.notice.reset();
    // b.jpg is left out, so every file is written. The failure flag belongs to the notice on show
    // and does not carry over from the last one.
    sheet.placePhotos({ a }, 6, 6);
    waitIdle();
    EXPECT_EQ(sheet.notice, "1 imagen situada");
    EXPECT_FALSE(sheet.noticeIsFailure);
}

} // namespace
