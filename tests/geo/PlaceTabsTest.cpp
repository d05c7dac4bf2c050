// The side panel's "Situar" and "Lugares" tabs offscreen, and the spot rows.

#include "geo/SavedPlace.h"
#include "geo/ui/GeoSidePanel.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/PlacesTab.h"
#include "geo/ui/PlaceTab.h"
#include "geo/ui/SpotRow.h"
#include "GeoLookSupport.h"
#include "model/OpProgress.h"
#include "PlaceSearchSupport.h"
#include "support/DesktopFont.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/Hint.h"
#include "views/common/SymbolDrawing.h"

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The fixtures of these groups hide the widget classes of the same names.
class PlaceTab : public MapSheetFixture
{
protected:
    ::PlaceTab &tab() const { return *m_view->sidePanel()->placeTab(); }
};

class PlacesTab : public MapSheetFixture
{
protected:
    ::PlacesTab &tab() const { return *m_view->sidePanel()->placesTab(); }
};

PhotoMeta cameraMeta()
{
    PhotoMeta meta = locatedMeta(43.0, -8.0);
    meta.cameraGPS = true;
    return meta;
}

TEST_F(PlaceTab, ThePlaceButtonCountsTheMovableSelectionAndTheLockedLine)
{
    m_dialog->show();
    EXPECT_TRUE(tab().pointBox()->isHidden());
    sheet().setPicked(43.37, -8.4);
    EXPECT_FALSE(tab().pointBox()->isHidden());
    EXPECT_EQ(tab().pointCoordinate()->text(), "43.370000, -8.400000");
    // Six decimals as "%.6f" writes them, an exact half to the even digit.
    const QList<std::pair<GeoCoordinate, QString>> written = {
        { { 43.37, -8.4 }, "43.370000, -8.400000" },
        { { 43.0078125, -8.0078125 }, "43.007812, -8.007812" },
        { { 0.0234375, -0.0234375 }, "0.023438, -0.023438" },
        { { -90, 180 }, "-90.000000, 180.000000" },
    };
    for (const auto &[at, text] : written)
        EXPECT_EQ(::PlaceTab::coordinateText(at), text) << qPrintable(text);
    EXPECT_TRUE(tab().pointCoordinate()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(tab().pointName()->text(), "Lugar elegido");

    struct Case
    {
        QList<std::optional<PhotoMeta>> metas; // of the selected photos 1, 2, 3
        QString button;
        bool enabled;
        QString locked;
    };
    const QList<Case> cases = {
        { { cameraMeta(), std::nullopt, locatedMeta(1, 1) }, "Situar aquí 2 imágenes", true,
            "1 seleccionada tiene el GPS de la cámara: no se moverá." },
        { { cameraMeta(), cameraMeta() }, "Situar aquí 0 imágenes", false,
            "2 seleccionadas tienen el GPS de la cámara: no se moverán." },
        { { std::nullopt }, "Situar aquí 1 imagen", true, "" },
        { {}, "Situar aquí 0 imágenes", false, "" },
    };
    for (const Case &c : cases) {
        sheet().stripSel.clear();
        for (qsizetype i = 0; i < c.metas.size(); ++i) {
            m_photos[i + 1]->setMeta(c.metas[i]);
            sheet().stripSel.insert(m_photos[i + 1]->id());
        }
        sheet().update();
        EXPECT_EQ(tab().placeButton()->text(), c.button);
        EXPECT_EQ(tab().placeButton()->isEnabled(), c.enabled) << c.button.toStdString();
        EXPECT_EQ(tab().lockedLine()->isHidden(), c.locked.isEmpty());
        if (!c.locked.isEmpty()) {
            EXPECT_EQ(tab().lockedLine()->text(), c.locked);
        }
    }
    // A long operation disables it too.
    sheet().stripSel = { m_photos[0]->id() };
    sheet().update();
    EXPECT_TRUE(tab().placeButton()->isEnabled());
    m_state->setProgress(OpProgress { QStringLiteral("Situando"), 0, 1 });
    sheet().update();
    EXPECT_FALSE(tab().placeButton()->isEnabled());
}

// The chosen point's name at 13 points, semibold; its coordinate at 11.5 points in digits of
// one width, grey.
TEST_F(PlaceTab, TheChosenPointIsWrittenAtItsPointSizes)
{
    m_dialog->show();
    sheet().setPicked(43.37, -8.4);
    struct Case
    {
        QLabel *label;
        qreal points;
        bool semibold;
    };
    const Case cases[] = {
        { tab().pointName(), 13, true },
        { tab().pointCoordinate(), 11.5, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label->text().toStdString());
        EXPECT_DOUBLE_EQ(c.label->font().pointSizeF(), c.points);
        EXPECT_EQ(c.label->font().weight() == QFont::DemiBold, c.semibold);
    }
    expectEqualDigitsInUiFont(tab().pointCoordinate()->font(), tab().pointCoordinate()->text());
    EXPECT_EQ(tab().pointCoordinate()->palette().color(QPalette::WindowText), secondaryTextColor());
}

// The grey lines under the controls of both tabs are in the caption size: the search line and
// the locked line of "Situar", a saved place's coordinate and a spot's count in "Lugares".
TEST_F(PlaceTab, SecondaryLinesAreInTheCaptionSize)
{
    m_dialog->show();
    m_photos[1]->setMeta(cameraMeta());
    sheet().stripSel = { m_photos[1]->id() };
    sheet().places
        = { SavedPlace { QUuid::createUuid(), QStringLiteral("Estudio"), 43.36, -8.41 } };
    sheet().setPicked(43.37, -8.4);
    sheet().update();
    const ::PlacesTab &places = *m_view->sidePanel()->placesTab();
    ASSERT_EQ(places.placeRows().size(), 1);
    const QList<QLabel *> rowTexts = places.placeRows()[0].select->findChildren<QLabel *>();
    ASSERT_EQ(rowTexts.size(), 2);
    ASSERT_EQ(places.spotRows().size(), 1);
    const QLabel *also = nullptr;
    for (const QLabel *label : tab().findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("También puedes buscarlo arriba")))
            also = label;
    }
    ASSERT_NE(also, nullptr);
    ASSERT_FALSE(tab().lockedLine()->isHidden());

    const std::pair<QFont, QString> lines[] = {
        { also->font(), also->text() },
        { tab().lockedLine()->font(), tab().lockedLine()->text() },
        { rowTexts[1]->font(), rowTexts[1]->text() },
        { places.spotRows()[0]->countFont(), places.spotRows()[0]->countLine() },
    };
    for (const auto &[font, text] : lines)
        expectCaption(font, text);
    for (const QLabel *grey :
        std::initializer_list<const QLabel *> { also, tab().lockedLine(), rowTexts[1] })
        EXPECT_EQ(grey->palette().color(QPalette::WindowText), secondaryTextColor());
    // The coordinate keeps its digits of one width, in the UI font.
    expectEqualDigitsInUiFont(rowTexts[1]->font(), rowTexts[1]->text());
}

TEST_F(PlaceTab, ThePlaceButtonIsProminent)
{
    m_dialog->show();
    sheet().setPicked(43.37, -8.4);
    m_state->setSelection({ m_photos[0]->id() });
    QPushButton *place = tab().placeButton();
    ASSERT_TRUE(QTest::qWaitFor([place] { return !place->size().isEmpty(); }));
    ASSERT_TRUE(place->isEnabled());
    EXPECT_TRUE(drawnProminent(*place));
}

// "Guardar" is enabled exactly when saving would store a place: a name of spaces of any kind
// (no-break, em, ideographic) saves nothing, so it leaves the button disabled.
TEST_F(PlaceTab, TheSaveButtonFollowsTheNameThatWouldBeSaved)
{
    m_dialog->show();
    sheet().setPicked(43.36, -8.41);
    tab().nameButton()->click();
    // The field takes the keys as soon as it shows.
    EXPECT_EQ(tab().window()->focusWidget(), tab().nameField());
    struct Case
    {
        QString typed;
        bool saves;
    };
    const Case cases[] = {
        { QStringLiteral("   "), false },
        { QStringLiteral("\u00A0\u2003\u3000"), false },
        { QStringLiteral("\u00A0Estudio\u00A0"), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        tab().nameField()->clear();
        // Typed key by key, each carrying its character (no key code stands for most of them).
        for (const QChar ch : c.typed)
            QTest::sendKeyEvent(
                QTest::Click, tab().nameField(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        ASSERT_EQ(tab().nameField()->text(), c.typed);
        EXPECT_EQ(tab().saveButton()->isEnabled(), c.saves);
        const qsizetype before = sheet().places.size();
        QTest::keyClick(tab().nameField(), Qt::Key_Return);
        EXPECT_EQ(sheet().places.size(), before + (c.saves ? 1 : 0));
        if (!sheet().naming)
            tab().nameButton()->click();
    }
    ASSERT_EQ(sheet().places.size(), 1);
    EXPECT_EQ(sheet().places[0].name, "Estudio");
}

TEST_F(PlaceTab, SavingATrimmedNameAndTheTakeButton)
{
    m_dialog->show();
    sheet().setPicked(43.36, -8.41);
    EXPECT_TRUE(tab().namingRow()->isHidden());
    tab().nameButton()->click();
    EXPECT_FALSE(tab().namingRow()->isHidden());
    EXPECT_FALSE(tab().saveButton()->isEnabled());
    QTest::keyClicks(tab().nameField(), QStringLiteral(" \t "));
    EXPECT_FALSE(tab().saveButton()->isEnabled());
    QTest::keyClick(tab().nameField(), Qt::Key_Return);
    EXPECT_TRUE(sheet().places.isEmpty());
    tab().nameField()->clear();
    QTest::keyClicks(tab().nameField(), QStringLiteral("  Estudio  "));
    EXPECT_TRUE(tab().saveButton()->isEnabled());
    tab().saveButton()->click();
    ASSERT_EQ(sheet().places.size(), 1);
    EXPECT_EQ(sheet().places[0].name, "Estudio");
    EXPECT_EQ(sheet().places[0].lat, 43.36);
    EXPECT_EQ(loadSavedPlaces(), sheet().places);
    EXPECT_EQ(sheet().notice, "«Estudio» guardado en Lugares");
    EXPECT_EQ(tab().pointName()->text(), "Estudio");
    EXPECT_TRUE(tab().namingRow()->isHidden());
    // The same point again is a second place; the entry starts from the point's name.
    tab().nameButton()->click();
    EXPECT_EQ(tab().nameField()->text(), "Estudio");
    QTest::keyClick(tab().nameField(), Qt::Key_Return);
    EXPECT_EQ(loadSavedPlaces().size(), 2);
    EXPECT_NE(sheet().places[0].id, sheet().places[1].id);

    // The take button follows the active photo's position; the pick button toggles.
    sheet().activeID = m_photos[2]->id();
    sheet().update();
    EXPECT_TRUE(tab().takeButton()->isHidden());
    m_photos[2]->setMeta(locatedMeta(42.5, std::nullopt));
    sheet().update();
    EXPECT_TRUE(tab().takeButton()->isHidden());
    m_photos[2]->setMeta(locatedMeta(42.5, -7.5));
    sheet().update();
    EXPECT_FALSE(tab().takeButton()->isHidden());
    EXPECT_EQ(tab().takeButton()->text(), "Tomar el de «3.jpg»");
    sheet().tab = GeoTab::places;
    tab().takeButton()->click();
    EXPECT_EQ(sheet().picked, (GeoCoordinate { 42.5, -7.5 }));
    EXPECT_EQ(sheet().tab, GeoTab::place);
    sheet().syncing = true;
    tab().pickButton()->click();
    EXPECT_TRUE(sheet().picking);
    EXPECT_FALSE(sheet().syncing);
    EXPECT_EQ(tab().pickButton()->text(), "Haz clic en el mapa…");
    tab().pickButton()->click();
    EXPECT_FALSE(sheet().picking);
    EXPECT_EQ(tab().pickButton()->text(), "Elegir en el mapa");
}

// A photo's name in the take button is text, not a keyboard mnemonic: its "&" stays an ampersand
// and gives the button no Alt shortcut, and a tab in it reads as a space.
TEST_F(PlaceTab, TheTakeButtonShowsThePhotoNameAsWritten)
{
    m_dialog->show();
    m_photos.append(geoPhoto(QStringLiteral("a & b\t1.jpg"), locatedMeta(42.5, -7.5)));
    m_state->setPhotos(m_photos);
    m_state->setVisible(m_photos);
    sheet().activeID = m_photos.last()->id();
    sheet().update();
    ASSERT_FALSE(tab().takeButton()->isHidden());
    EXPECT_EQ(tab().takeButton()->text(), QStringLiteral("Tomar el de «a && b 1.jpg»"));
    const auto *shown = tab().takeButton()->findChild<ElidedLabel *>();
    ASSERT_NE(shown, nullptr);
    // One ampersand drawn, once the button has its width.
    EXPECT_TRUE(QTest::qWaitFor(
        [shown] { return shown->shown().startsWith(QStringLiteral("Tomar el de «a & b")); }, 30000))
        << shown->shown().toStdString();
}

TEST_F(PlacesTab, SavedPlacesAreChosenPlacedAtAndRemovedByTheirID)
{
    m_dialog->show();
    sheet().tab = GeoTab::places;
    sheet().update();
    EXPECT_FALSE(tab().placesHint()->isHidden());
    const SavedPlace first { QUuid::createUuid(), QStringLiteral("Pabellón"), 43.362341, -8.41152 };
    const SavedPlace second { QUuid::createUuid(), QStringLiteral("Pabellón"), 40.0, -3.0 };
    sheet().places = { first, second };
    saveSavedPlaces(sheet().places);
    sheet().update();
    EXPECT_TRUE(tab().placesHint()->isHidden());
    ASSERT_EQ(tab().placeRows().size(), 2);
    EXPECT_EQ(
        tab().placeRows()[0].select->findChildren<QLabel *>()[1]->text(), "43.36234, -8.41152");
    EXPECT_EQ(::PlacesTab::coordinateText({ 43.362341, -8.41152 }), "43.36234, -8.41152");

    // Choosing a place: the point and its name at once, no lookup, the tab stays.
    sheet().naming = true;
    tab().placeRows()[0].select->click();
    EXPECT_EQ(sheet().picked, (GeoCoordinate { first.lat, first.lon }));
    EXPECT_EQ(sheet().pickedName, "Pabellón");
    EXPECT_FALSE(sheet().naming);
    EXPECT_EQ(sheet().tab, GeoTab::places);

    // "Situar aquí" wants a movable selected photo and no operation running.
    sheet().stripSel.clear();
    sheet().update();
    EXPECT_FALSE(tab().placeRows()[1].place->isEnabled());
    m_photos[0]->setMeta(cameraMeta());
    sheet().stripSel = { m_photos[0]->id() };
    sheet().update();
    EXPECT_FALSE(tab().placeRows()[1].place->isEnabled());
    sheet().stripSel.insert(m_photos[1]->id());
    sheet().update();
    EXPECT_TRUE(tab().placeRows()[1].place->isEnabled());

    // Removing the chosen place removes that one only and keeps the point.
    tab().placeRows()[0].remove->click();
    ASSERT_EQ(sheet().places.size(), 1);
    EXPECT_EQ(sheet().places[0].id, second.id);
    EXPECT_EQ(loadSavedPlaces(), QList<SavedPlace> { second });
    ASSERT_EQ(tab().placeRows().size(), 1);
    EXPECT_EQ(tab().placeRows()[0].id, second.id);
    EXPECT_EQ(sheet().pickedName, "Pabellón");
    EXPECT_EQ(sheet().picked, (GeoCoordinate { first.lat, first.lon }));
}

TEST_F(PlacesTab, SpotsOfTheFolderOpenTheirPhotos)
{
    m_dialog->show();
    sheet().tab = GeoTab::places;
    sheet().update();
    EXPECT_FALSE(tab().spotsHint()->isHidden());
    EXPECT_TRUE(tab().spotRows().isEmpty());
    m_photos[0]->setMeta(locatedMeta(43.3649, -8.4));
    m_photos[1]->setMeta(locatedMeta(43.3651, -8.4));
    m_photos[2]->setMeta(locatedMeta(43.3652, -8.4));
    sheet().update();
    EXPECT_TRUE(tab().spotsHint()->isHidden());
    const QList<SpotRow *> rows = tab().spotRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->cluster().id, "43.37,-8.40"); // two photos first
    EXPECT_EQ(rows[0]->countLine(), "2 imágenes");
    EXPECT_EQ(rows[1]->title(), "43.3649, -8.4000");
    EXPECT_EQ(rows[1]->countLine(), "1 imagen");
    // The rows live on through redraws.
    sheet().update();
    EXPECT_EQ(tab().spotRows(), rows);
    QTest::mouseClick(
        rows[0], Qt::LeftButton, {}, QPoint(rows[0]->width() - 30, rows[0]->height() / 2));
    EXPECT_EQ(sheet().clusterPhotos, (AppState::PhotoList { m_photos[1], m_photos[2] }));
}

TEST(SpotRow, TitlesAndCountsBeforeAnyName)
{
    struct Case
    {
        double lat, lon;
        int photos;
        const char *title, *count;
    };
    const QList<Case> cases = {
        { 40.41349, -3.69968, 3, "40.4135, -3.6997", "3 imágenes" },
        { 0.0, 0.0, 1, "0.0000, 0.0000", "1 imagen" },
        { -33.86882, 151.20929, 12, "-33.8688, 151.2093", "12 imágenes" },
    };
    GeoThumbs thumbs;
    for (const Case &c : cases) {
        GeoCluster spot { QStringLiteral("x"), { c.lat, c.lon }, {} };
        for (int i = 0; i < c.photos; ++i)
            spot.photos.append(geoPhoto(QStringLiteral("%1.jpg").arg(i)));
        SpotRow row(thumbs);
        row.setCluster(spot);
        EXPECT_EQ(row.title(), c.title);
        EXPECT_EQ(row.countLine(), c.count);
    }
}

// The chevron is drawn as tall as the count line's caption text, at the row's trailing edge and
// centred up and down, whatever the desktop's own font size.
TEST(SpotRow, ItsChevronIsAsTallAsTheCountLine)
{
    GeoThumbs thumbs;
    for (const double desktop : { 9.0, 14.0 }) {
        SCOPED_TRACE(desktop);
        const ScopedDesktopFont font([&](QFont &f) { f.setPointSizeF(desktop); });
        SpotRow row(thumbs);
        row.setCluster(GeoCluster {
            QStringLiteral("x"), { 40.0, -3.0 }, { geoPhoto(QStringLiteral("1.jpg")) } });
        row.resize(300, 43);
        const int side = SymbolDrawing::pixels(row.countFont().pointSizeF());
        EXPECT_EQ(side, SymbolDrawing::pixels(10));
        const QRect chevron = row.chevronRect();
        EXPECT_EQ(chevron, QRect(300 - side, (43 - side) / 2, side, side));

        // Its ink lies inside that square, and nothing else is drawn beside it.
        const QImage shot = row.grab().toImage();
        const QColor ground = shot.pixelColor(299, 0);
        const auto inked = [&](int x, int y) { return shot.pixelColor(x, y) != ground; };
        bool inside = false;
        bool outside = false;
        for (int y = 0; y < 43; ++y) {
            for (int x = 300 - 3 * side; x < 300; ++x) {
                if (!inked(x, y))
                    continue;
                if (chevron.contains(x, y))
                    inside = true;
                else
                    outside = true;
            }
        }
        EXPECT_TRUE(inside);
        EXPECT_FALSE(outside);
    }
}

} // namespace
