// The "Ruta GPS" tab offscreen: loading track files, the clock controls, the photo route, and
// the route timeline's pixels.

#include "GeoLookSupport.h"
#include "PlaceSearchSupport.h"
#include "geo/ui/GeoSidePanel.h"
#include "geo/ui/RouteTab.h"
#include "geo/ui/RouteTimeline.h"
#include "platform/colors/SystemColors.h"
#include "views/common/BusySpinner.h"
#include "views/common/ElidedLabel.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Adds the route tab's helpers to the shared map sheet fixture. Control runs both ways in these
// tests: they set the sheet's fields and call sheet().update() to bring the widgets in line, or
// click a widget and read the fields back. Checks on widgets after a changed field therefore need
// update() first. The fixture has the name of the widget class it tests, so that class has to be
// written ::RouteTab here.
class RouteTab : public MapSheetFixture
{
protected:
    ::RouteTab &tab() const { return *m_view->sidePanel()->routeTab(); }
    void loadAndWait(const QStringList &files)
    {
        // Takes the place of the file dialog. The list is captured by value because the chooser
        // stays with the tab after this function returns.
        tab().setFileChooser([files](QWidget *) { return files; });
        tab().loadButton()->click();
        // The click sets the flag before it returns and the reading ends later, so waiting for the
        // flag to fall cannot end too early.
        EXPECT_TRUE(sheet().readingGPX);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !sheet().readingGPX; }, 60000));
    }
    // The sheet shown on the route tab with one track of three points and a clock correction.
    void showWithTrack(int shiftSec)
    {
        m_dialog->resize(m_view->size());
        m_dialog->show();
        // A fatal assertion leaves this helper only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog));
        sheet().tab = GeoTab::route;
        sheet().tracks
            = { GeoSheet::readTrackFiles({ m_dir.write(QStringLiteral("r.gpx"), gpxTrack(3)) }) };
        sheet().shiftSec = shiftSec;
        sheet().update();
        ASSERT_FALSE(tab().clockSection()->isHidden());
    }
    // The label under `in` that shows `text`, or none.
    static const QLabel *labelIn(const QWidget *in, const QString &text)
    {
        // Searches the whole subtree and takes the first exact match; callers have to check for
        // null.
        for (const QLabel *label : in->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    }
};

TEST_F(RouteTab, LoadingFilesOfWhichSomeHaveNoTimedPoints)
{
    // The tracks' times are written in local time: 10:00 UTC is 12:00 in Madrid in May.
    const LocalZoneGuard zone("Europe/Madrid");
    m_dialog->show();
    const QString notXML = m_dir.write(QStringLiteral("notas.gpx"), "esto no es XML");
    const QString timeless = m_dir.write(QStringLiteral("sin-hora.gpx"),
        "<gpx><trk><trkseg><trkpt lat=\"43\" lon=\"-8\"/><trkpt lat=\"43.1\" "
        "lon=\"-8\"/></trkseg></trk></gpx>");
    // The points are a minute apart, so 100 of them span 99 minutes: 12:00 to 13:39 in the row's
    // text below.
    const QString valid = m_dir.write(QStringLiteral("ruta.gpx"), gpxTrack(100));
    const QString shorter = m_dir.write(QStringLiteral("corta.gpx"), gpxTrack(50));

    // Another tab is in front, so that the switch to the route tab after a load can be seen.
    sheet().tab = GeoTab::places;
    loadAndWait({ notXML, timeless, valid });
    // The two unusable files are dropped without a word in the notice when another file could be
    // read.
    ASSERT_EQ(sheet().tracks.size(), 1);
    EXPECT_EQ(sheet().tracks[0].name, "ruta.gpx");
    EXPECT_EQ(sheet().notice, "Ruta cargada: 100 puntos");
    EXPECT_EQ(sheet().tab, GeoTab::route);
    ASSERT_EQ(tab().trackRows().size(), 1);
    const QList<QLabel *> labels = tab().trackRows()[0]->findChildren<QLabel *>();
    // Labels are found by their order in the row: name at 1, details at 2.
    EXPECT_EQ(labels[1]->text(), "ruta.gpx");
    EXPECT_EQ(labels[2]->text(), "100 puntos · 1 may 12:00:00 – 1 may 13:39:00"); // Madrid in May
    EXPECT_FALSE(tab().clockSection()->isHidden());

    // Nothing usable: only the notice.
    sheet().tab = GeoTab::places;
    loadAndWait({ timeless });
    EXPECT_EQ(sheet().notice, "Ese archivo no tiene puntos con hora");
    EXPECT_EQ(sheet().tracks.size(), 1);
    EXPECT_EQ(sheet().tab, GeoTab::places);

    loadAndWait({ valid, shorter });
    // Counts this load alone, 100 + 50, while the tracks add up to three with the one from before.
    EXPECT_EQ(sheet().notice, "2 rutas cargadas: 150 puntos");
    ASSERT_EQ(sheet().tracks.size(), 3);
    EXPECT_EQ(sheet().tracks[2].name, "corta.gpx");
    // The same file loaded twice gives two tracks of one name, so the id is what tells them apart.
    EXPECT_EQ(sheet().tracks[0].name, sheet().tracks[1].name);

    // Removing one of two tracks of the same file leaves the other.
    const QUuid kept = sheet().tracks[1].id;
    tab().trackRows()[0]->findChildren<QPushButton *>().first()->click();
    ASSERT_EQ(sheet().tracks.size(), 2);
    EXPECT_EQ(sheet().tracks[0].id, kept);
    EXPECT_EQ(tab().trackRows().size(), 2);
}

TEST_F(RouteTab, AFileCutShortIsLoadedAndSaidToBeIncomplete)
{
    m_dialog->show();
    const QByteArray whole = gpxTrack(100);
    // Cut inside the 41st point: 40 points read.
    qsizetype at = -1;
    // Each search starts one past the last hit; beginning at -1, the first starts at 0. After 41
    // rounds `at` is where the 41st point opens.
    for (int i = 0; i < 41; ++i)
        at = whole.indexOf("<trkpt", at + 1);
    // Twelve bytes more leave that point's tag open, so 40 points are complete.
    const QString cut = m_dir.write(QStringLiteral("cortada.gpx"), whole.left(at + 12));
    const QString valid = m_dir.write(QStringLiteral("ruta.gpx"), whole);

    loadAndWait({ cut });
    ASSERT_EQ(sheet().tracks.size(), 1);
    EXPECT_EQ(sheet().tracks[0].points.size(), 40);
    EXPECT_EQ(sheet().notice, "Ruta incompleta: el archivo se corta y solo se han leído 40 puntos");

    loadAndWait({ valid, cut });
    // The 40 points of the cut file count in the total, 100 + 40, and with more than one file the
    // cut one is named.
    EXPECT_EQ(sheet().notice,
        "2 rutas cargadas: 140 puntos. «cortada.gpx» se corta: solo se han leído 40 puntos");
}

TEST_F(RouteTab, TrackNamesTakeTheRowsRoomAndAreShortenedInTheMiddle)
{
    m_dialog->show();
    const QList<TrackPoint> points = { TrackPoint { utc("2024-05-01T10:00:00Z"), 43, -8, {} },
        TrackPoint { utc("2024-05-01T10:05:00Z"), 43.1, -8, {} } };
    const QString wide
        = QStringLiteral("Paseo por el casco viejo de Santiago de Compostela con Ana y "
                         "Luis, junio de 2026.gpx");
    // One name that fits the row's room only when the row gives it all of that room.
    QString fitting = QStringLiteral(".gpx");
    // The first name is a placeholder; the rows must be laid out before the room for a name can be
    // measured.
    sheet().tracks = { GPXTrack { QUuid::createUuid(), fitting, points },
        GPXTrack { QUuid::createUuid(), wide, points } };
    sheet().tab = GeoTab::route;
    sheet().update();
    settle();
    QLabel *probe = tab().trackRows()[0]->findChildren<QLabel *>()[1];
    const int room = probe->contentsRect().width();
    const QFontMetrics metrics = probe->fontMetrics();
    // Adds letters before the four characters of ".gpx" as long as the name leaves the width of an
    // M free. That margin also covers small differences from measuring the letters in another
    // order than they are drawn.
    for (const QChar letter : QStringLiteral("Ruta del Camino de Santiago desde O Cebreiro")) {
        if (metrics.horizontalAdvance(letter + fitting) > room - metrics.horizontalAdvance(u'M'))
            break;
        fitting.insert(fitting.size() - 4, letter);
    }
    // Makes sure the letters did not run out early: a name under half the room would also fit in a
    // row that wastes space.
    ASSERT_GT(metrics.horizontalAdvance(fitting), room / 2);
    sheet().tracks[0].name = fitting;
    // A new id too, so the sheet has a different track here and not the shown one under another
    // name.
    sheet().tracks[0].id = QUuid::createUuid();
    sheet().update();
    settle();

    // The text a label draws.
    const auto drawn = [](QLabel *label) {
        // An ElidedLabel keeps its whole text in text(); what it paints is in shown().
        const auto *elided = qobject_cast<ElidedLabel *>(label);
        return elided ? elided->shown() : label->text();
    };
    // Looked up again, as update() may have replaced the rows measured before.
    const QList<QWidget *> rows = tab().trackRows();
    ASSERT_EQ(rows.size(), 2);
    QLabel *whole = rows[0]->findChildren<QLabel *>()[1];
    EXPECT_EQ(whole->text(), fitting);
    EXPECT_EQ(drawn(whole), fitting);
    QLabel *shortened = rows[1]->findChildren<QLabel *>()[1];
    EXPECT_EQ(shortened->text(), wide); // whole, for its tip
    const QString shown = drawn(shortened);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Paseo"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".gpx"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'…'));
    const int used = metrics.horizontalAdvance(shown);
    EXPECT_LE(used, shortened->contentsRect().width());
    // Shortened no more than needed: less than two Ms of the room are left over.
    EXPECT_GT(used, shortened->contentsRect().width() - 2 * metrics.horizontalAdvance(u'M'));
}

TEST_F(RouteTab, ASearchOrALoadInProgressShowsASmallRing)
{
    m_dialog->show();
    sheet().tab = GeoTab::route;
    sheet().searching = true;
    sheet().readingGPX = true;
    sheet().update();
    settle();
    const QList<QWidget *> spinners = { m_view->header()->spinner(), tab().spinner() };
    for (QWidget *spinner : spinners) {
        ASSERT_FALSE(spinner->isHidden());
        EXPECT_EQ(spinner->width(), spinner->height());
        EXPECT_LE(spinner->width(), 16);
        QImage picture(spinner->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // Children alone, without the window background, which could fill the picture and hide
        // what the ring leaves clear.
        spinner->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // An arc round an empty middle, nothing in the corners.
        const int edge = spinner->width() - 1;
        EXPECT_EQ(qAlpha(picture.pixel(edge / 2, edge / 2)), 0);
        for (const QPoint corner :
            { QPoint(0, 0), QPoint(edge, 0), QPoint(0, edge), QPoint(edge, edge) })
            EXPECT_EQ(qAlpha(picture.pixel(corner)), 0);
        int lit = 0;
        for (int y = 0; y <= edge; ++y) {
            for (int x = 0; x <= edge; ++x)
                lit += qAlpha(picture.pixel(x, y)) > 0;
        }
        // An empty picture would pass the alpha checks above; this one asks for more lit pixels
        // than one edge has.
        EXPECT_GT(lit, spinner->width());
    }
    sheet().searching = false;
    sheet().readingGPX = false;
    sheet().update();
    settle();
    for (QWidget *spinner : spinners)
        EXPECT_TRUE(spinner->isHidden());
}

// A plain TEST in a suite of its own: the filter is static and needs no sheet, and gtest does not
// let one suite mix TEST with TEST_F.
TEST(RouteFiles, TrackFilesOfEitherLetterCaseCanBeChosen)
{
    const QString filter = ::RouteTab::trackFileFilter();
    const qsizetype open = filter.indexOf(u'(');
    ASSERT_GT(open, 0);
    ASSERT_TRUE(filter.endsWith(u')'));
    // What stands between the brackets, split at blanks; the 2 taken off the length is for the two
    // brackets.
    const QStringList patterns = filter.mid(open + 1, filter.size() - open - 2).split(u' ');
    // As a chooser that tells letter cases apart would match them.
    const auto chosen = [&patterns](const QString &name) {
        // fromWildcard gives an expression anchored at both ends, so "ruta.gpx.txt" is not taken
        // for a track. Matching with case means both spellings must be covered by the filter.
        return std::any_of(patterns.cbegin(), patterns.cend(), [&name](const QString &pattern) {
            return QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive)
                .match(name)
                .hasMatch();
        });
    };
    for (const char *name : { "ruta.gpx", "TRACK0001.GPX", "carrera.tcx", "CARRERA.TCX",
             "paseo.kml", "PASEO.KML", "registro.xml", "REGISTRO.XML" })
        EXPECT_TRUE(chosen(QString::fromLatin1(name))) << name;
    for (const char *name : { "foto.jpg", "ruta.gpx.txt", "notas.txt" })
        EXPECT_FALSE(chosen(QString::fromLatin1(name))) << name;
}

TEST(RouteNotice, TheNoticeAfterLoadingTracks)
{
    const auto track = [](const char *name, int points, bool incomplete) {
        // One point repeated: for the notice, the number of points and the flag are what counts.
        return GPXTrack { QUuid::createUuid(), QString::fromUtf8(name),
            QList<TrackPoint>(points, TrackPoint { utc("2024-05-01T10:00:00Z"), 1, 2, {} }),
            incomplete };
    };
    struct Case
    {
        QList<GPXTrack> loaded;
        const char *notice;
    };
    // One file gives a notice in the singular, several give a total, and each cut file among them
    // is added by name. The last row adds 100 + 50 + 1 to 151 and joins its two cut files with a
    // semicolon; one point takes "ha leído" in place of "han leído".
    const QList<Case> cases = {
        { { track("a.gpx", 100, false) }, "Ruta cargada: 100 puntos" },
        { { track("a.gpx", 1, true) },
            "Ruta incompleta: el archivo se corta y solo se ha leído 1 punto" },
        { { track("a.gpx", 12, true) },
            "Ruta incompleta: el archivo se corta y solo se han leído 12 puntos" },
        { { track("a.gpx", 100, false), track("b.tcx", 50, false) },
            "2 rutas cargadas: 150 puntos" },
        { { track("a.gpx", 100, true), track("b.tcx", 50, false), track("c.kml", 1, true) },
            "3 rutas cargadas: 151 puntos. «a.gpx» se corta: solo se han leído 100 puntos; «c.kml» "
            "se "
            "corta: solo se ha leído 1 punto" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(GeoSheet::loadedNotice(c.loaded), QString::fromUtf8(c.notice));
}

TEST_F(RouteTab, TheHourButtonsGoBeyondTheSteppers)
{
    m_dialog->show();
    sheet().tracks
        = { GeoSheet::readTrackFiles({ m_dir.write(QStringLiteral("r.gpx"), gpxTrack(3)) }) };
    sheet().update();
    ASSERT_FALSE(tab().clockSection()->isHidden());
    EXPECT_EQ(tab().shiftLabel()->text(), "sin corrección");
    EXPECT_TRUE(tab().resetButton()->isHidden());
    // 25 × 3600 = 90000 seconds, past the steppers' limit of 86400.
    for (int i = 0; i < 25; ++i)
        tab().plusHour()->click();
    EXPECT_EQ(sheet().shiftSec, 90000);
    EXPECT_EQ(tab().shiftLabel()->text(), "+25 h");
    EXPECT_FALSE(tab().resetButton()->isHidden());
    // Over the steppers' range: they only lead back into it.
    EXPECT_FALSE(tab().minutesUp()->isEnabled());
    EXPECT_FALSE(tab().secondsUp()->isEnabled());
    tab().minutesDown()->click();
    EXPECT_EQ(sheet().shiftSec, 89940);
    sheet().shiftSec = 86400;
    sheet().update();
    // Exactly at the limit a step up changes nothing.
    tab().secondsUp()->click();
    EXPECT_EQ(sheet().shiftSec, 86400);
    tab().secondsDown()->click();
    tab().minusHour()->click();
    // From 86400 one second down, then an hour: 82799 seconds, which is 22 h 59 min 59 s.
    EXPECT_EQ(sheet().shiftSec, 86399 - 3600);
    EXPECT_EQ(tab().shiftLabel()->text(), "+22 h 59 min 59 s");
    tab().resetButton()->click();
    EXPECT_EQ(sheet().shiftSec, 0);
    EXPECT_TRUE(tab().resetButton()->isHidden());
    // No match: the count in orange and a disabled apply button.
    EXPECT_EQ(tab().countLabel()->text(), "Ninguna coincide con la ruta");
    EXPECT_EQ(tab().countLabel()->palette().color(QPalette::WindowText), SystemColors::orange());
    EXPECT_EQ(tab().applyButton()->text(), "Situar 0 imágenes");
    EXPECT_FALSE(tab().applyButton()->isEnabled());
}

// The clock's hour buttons, its steppers with their labels and its reset are small controls;
// a track's details line is in the caption size.
TEST_F(RouteTab, TheClockStepsAreSmallControlsAndTrackDetailsACaption)
{
    // A correction of a minute, since at zero the reset button is hidden.
    ASSERT_NO_FATAL_FAILURE(showWithTrack(60));
    ASSERT_FALSE(tab().resetButton()->isHidden());
    QCoreApplication::processEvents();

    const auto labelled = [this](const QString &text) -> const QWidget * {
        return labelIn(tab().clockSection(), text);
    };
    // The minus signs are U+2212, as in the labels; a hyphen would not compare equal.
    const std::pair<const QWidget *, QString> controls[] = {
        { tab().minusHour(), QStringLiteral("−1 h") },
        { tab().plusHour(), QStringLiteral("+1 h") },
        { tab().resetButton(), QStringLiteral("A cero") },
        { labelled(QStringLiteral("min")), QStringLiteral("min") },
        { tab().minutesDown(), QStringLiteral("−") },
        { tab().minutesUp(), QStringLiteral("+") },
        { labelled(QStringLiteral("s")), QStringLiteral("s") },
        { tab().secondsDown(), QStringLiteral("−") },
        { tab().secondsUp(), QStringLiteral("+") },
    };
    for (const auto &[control, text] : controls) {
        ASSERT_NE(control, nullptr) << text.toStdString();
        expectSmallControl(*control, text);
    }

    ASSERT_EQ(tab().trackRows().size(), 1);
    const QLabel *details = nullptr;
    for (const QLabel *label : tab().trackRows()[0]->findChildren<QLabel *>()) {
        // Found by its beginning, because the times after it are written in local time.
        if (label->text().startsWith(QStringLiteral("3 puntos · ")))
            details = label;
    }
    ASSERT_NE(details, nullptr);
    expectCaption(details->font(), details->text());
    EXPECT_EQ(details->palette().color(QPalette::WindowText), secondaryTextColor());
}

// The clock correction and the ends of the timeline are values that change in place: the UI
// font, whose digits are of one width, at the label's size (the timeline's line at 10 points).
TEST_F(RouteTab, TheClockAndTimelineValuesAreInTheUiFontWithDigitsOfOneWidth)
{
    // -75 seconds reads as one minute and 15 seconds with a single sign in front.
    ASSERT_NO_FATAL_FAILURE(showWithTrack(-75));
    const QLabel *clockTitle
        = labelIn(tab().clockSection(), QStringLiteral("Corrección del reloj"));
    ASSERT_NE(clockTitle, nullptr);
    const RouteTimeline *timeline = tab().timeline();
    struct Case
    {
        const QLabel *label;
        qreal points;
        bool digits;
    };
    // The timeline's labels are looked up by the text the timeline itself reports. The count line
    // is not asked for digits of one width.
    const Case cases[] = {
        { tab().shiftLabel(), clockTitle->font().pointSizeF(), true },
        { labelIn(timeline, timeline->loText()), 10, true },
        { labelIn(timeline, timeline->hiText()), 10, true },
        { labelIn(timeline, timeline->countLine()), 10, false },
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.label, nullptr);
        SCOPED_TRACE(c.label->text().toStdString());
        // QFont gives -1 here when the size was set in points, which the next check relies on.
        EXPECT_EQ(c.label->font().pixelSize(), -1);
        EXPECT_DOUBLE_EQ(c.label->font().pointSizeF(), c.points);
        EXPECT_EQ(c.label->font().weight(), QFont::Normal);
        if (c.digits)
            expectEqualDigitsInUiFont(c.label->font(), c.label->text());
    }
    EXPECT_EQ(tab().shiftLabel()->text(), QStringLiteral("−1 min 15 s"));
}

TEST_F(RouteTab, ThePhotoRouteSwitch)
{
    m_dialog->show();
    // Dates are given as UTC instants and stored in local time, so the expected matches do not
    // depend on the machine's zone.
    const auto dated = [](double lat, const char *when) {
        PhotoMeta meta = locatedMeta(lat, -8.4);
        meta.date = utc(when).toLocalTime();
        return meta;
    };
    m_photos[0]->setMeta(dated(43.0, "2024-05-01T10:00:00Z"));
    m_photos[1]->setMeta(locatedMeta(43.1, -8.4)); // no date
    sheet().update();
    // One photo with both place and date is counted, hence the singular, but one point is not a
    // route.
    EXPECT_EQ(tab().photoRouteSwitch()->text(), "Usar como ruta la imagen que ya tiene ubicación");
    EXPECT_FALSE(tab().photoRouteSwitch()->isEnabled());
    EXPECT_TRUE(tab().clockSection()->isHidden());
    m_photos[1]->setMeta(dated(43.1, "2024-05-01T10:10:00Z"));
    PhotoMeta between;
    between.date = utc("2024-05-01T10:05:00Z").toLocalTime();
    m_photos[2]->setMeta(between);
    sheet().update();
    EXPECT_TRUE(tab().photoRouteSwitch()->isEnabled());
    tab().photoRouteSwitch()->click();
    EXPECT_TRUE(sheet().usePhotoTrack);
    EXPECT_FALSE(tab().clockSection()->isHidden());
    EXPECT_FALSE(tab().whatSection()->isHidden());
    // While located photos are the route, keeping their places is fixed: the switch is on and
    // cannot be changed.
    EXPECT_FALSE(tab().keepSwitch()->isEnabled());
    EXPECT_TRUE(tab().keepSwitch()->isChecked());
    // Out of the four photos of the sheet; the timeline below counts the three with a date.
    EXPECT_EQ(tab().countLabel()->text(), "Se pueden situar 1 de 4");
    EXPECT_EQ(tab().applyButton()->text(), "Situar 1 imagen");
    EXPECT_EQ(tab().timeline()->countLine(), "1 de 3 caen en la ruta");
    tab().photoRouteSwitch()->click();
    EXPECT_TRUE(tab().keepSwitch()->isEnabled());
    // No track is loaded, so without the photos there is no route left to correct.
    EXPECT_TRUE(tab().clockSection()->isHidden());
}

// The apply button is drawn as the tab's prominent action, unlike a plain button of the same
// words and size; Return is not given to it.
TEST_F(RouteTab, TheApplyButtonIsProminent)
{
    m_dialog->show();
    const auto dated = [](double lat, const char *when) {
        PhotoMeta meta = locatedMeta(lat, -8.4);
        meta.date = utc(when).toLocalTime();
        return meta;
    };
    // Two located ends with a photo in the middle give one match, which is what enables the
    // button.
    m_photos[0]->setMeta(dated(43.0, "2024-05-01T10:00:00Z"));
    m_photos[1]->setMeta(dated(43.1, "2024-05-01T10:10:00Z"));
    PhotoMeta between;
    between.date = utc("2024-05-01T10:05:00Z").toLocalTime();
    m_photos[2]->setMeta(between);
    sheet().usePhotoTrack = true;
    sheet().tab = GeoTab::route;
    sheet().update();
    QPushButton *apply = tab().applyButton();
    ASSERT_TRUE(apply->isEnabled());
    EXPECT_TRUE(drawnProminent(*apply));
}

TEST_F(RouteTab, TheTimelineDrawsSpansAndTicks)
{
    // The ends of the timeline are written in local time: 09:00 UTC is 11:00 in Madrid in May.
    const LocalZoneGuard zone("Europe/Madrid");
    const QList<TrackPoint> route = { { utc("2024-05-01T10:00:00Z"), 43, -8, {} },
        { utc("2024-05-01T10:05:00Z"), 43, -8, {} }, { utc("2024-05-01T10:20:00Z"), 43, -8, {} } };
    const QList<std::pair<QDateTime, bool>> images
        = { { utc("2024-05-01T09:00:00Z"), false }, { utc("2024-05-01T10:10:00Z"), true } };
    // 400 pixels for the time and one on each side.
    QImage canvas(402, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    RouteTimeline::drawTimeline(painter, canvas.size(), route, images);
    painter.end();
    // 80 minutes over 400 pixels: 5 px a minute, 09:00 at x 1.
    const auto x = [](double minutes) { return int(1 + minutes * 5); };
    const auto orange = [&](int px, int py) {
        const QColor c = canvas.pixelColor(px, py);
        return c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60;
    };
    for (int y = 12; y <= 18; ++y) {
        // Points 5 minutes apart are joined into a span, those 15 minutes apart are not.
        EXPECT_TRUE(orange(x(62), y)) << y; // 10:00–10:05
        EXPECT_FALSE(orange(x(72), y)) << y; // the gap
    }
    EXPECT_FALSE(orange(x(62), 9));
    EXPECT_FALSE(orange(x(62), 21));
    EXPECT_TRUE(orange(x(80), 15)); // 10:20 alone, 2 pixels wide at the right edge
    // The image at 10:10 falls in the gap and still has a green tick above the band: the flag
    // passed with it decides, not the track.
    const QColor green = canvas.pixelColor(x(70), 6);
    EXPECT_GT(green.green(), 150);
    EXPECT_LT(green.red(), 100);
    EXPECT_EQ(canvas.pixelColor(x(70), 24), QColor(Qt::black)); // nothing under an on-route tick
    // The image off the route has its tick below the band, a neutral grey over the black, so red
    // and blue are equal.
    const QColor white = canvas.pixelColor(1, 24);
    EXPECT_GT(white.red(), 60);
    EXPECT_EQ(white.red(), white.blue());
    EXPECT_EQ(canvas.pixelColor(1, 6), QColor(Qt::black));

    RouteTimeline timeline;
    // The ends take in images and track alike: the first is the 09:00 image, the last the 10:20
    // point.
    timeline.setData(route, images);
    EXPECT_EQ(timeline.countLine(), "1 de 2 caen en la ruta");
    EXPECT_EQ(timeline.loText(), "1 may 11:00:00");
    EXPECT_EQ(timeline.hiText(), "1 may 12:20:00");
    timeline.setData({}, {});
    EXPECT_EQ(timeline.countLine(), "0 de 0 caen en la ruta");
    const QColor empty = timeline.countColor(); // green: none of none
    EXPECT_GT(empty.green(), empty.red());
    timeline.setData(route, { { utc("2024-05-01T10:01:00Z"), true } });
    const QColor allOn = timeline.countColor();
    timeline.setData(route, { { utc("2024-05-01T09:00:00Z"), false } });
    const QColor noneOn = timeline.countColor();
    EXPECT_GT(allOn.green(), allOn.red());
    EXPECT_GT(noneOn.red(), noneOn.green());
    // Nothing to place counts as green, like one image on the route; one image off it gives
    // orange.
    EXPECT_EQ(empty, SystemColors::green());
    EXPECT_EQ(allOn, SystemColors::green());
    EXPECT_EQ(noneOn, SystemColors::orange());
}

} // namespace
