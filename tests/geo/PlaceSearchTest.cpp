// The map sheet's place search and its completer, with a fake search service and a test clock.

#include "geo/PlaceCompleter.h"
#include "geo/ui/GeoFooter.h"
#include "geo/ui/GeoHeader.h"
#include "GeoTestSupport.h"
#include "PlaceSearchSupport.h"
#include "views/common/BusySpinner.h"
#include "views/common/Divider.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SymbolDrawing.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the map sheet by typing, pressing Return and clicking in its dialog, then checks the
// sheet's state, the header and the footer. Typed text reaches the completer, which sets a pause
// on the test's clock; endPauses() runs the pauses, a request then appears in m_search->calls, and
// answer() with the same index delivers its result. The fake answers only when told to, so the
// order of those steps decides what a test proves. Submitting a text goes to the service without
// any pause. Two tests put the real Nominatim service in place of the fake and wait on the event
// loop instead.
class PlaceSearch : public MapSheetFixture
{
protected:
    // Replaces the field's whole text one key at a time, so each key is an edit of its own and may
    // set its own pause. QLineEdit::clear() does not emit textEdited, hence the direct call that
    // tells the sheet the text is gone.
    void type(const QString &text)
    {
        QLineEdit *field = m_view->header()->field();
        field->clear();
        sheet().searchTextChanged(QString()); // as the user's deletion would
        QTest::keyClicks(field, text);
    }
    void pressReturn() { QTest::keyClick(m_view->header()->field(), Qt::Key_Return); }
};

// The completer's group (the fixture hides the class of that name here).
class PlaceCompleter : public PlaceSearch
{
};

// The pauses are left unrun here, so the single recorded call can only come from Return. Route tab
// and naming mode are set first so that the answer has something to change.
TEST_F(PlaceSearch, ReturnWithoutSuggestionsSearchesTheTrimmedTextAndPlacesTheFirstItem)
{
    m_dialog->show();
    const GeoRegion shown { 43.3, -8.4, 0.2, 0.3 };
    sheet().region = shown;
    sheet().tab = GeoTab::route;
    sheet().naming = true;
    type(QStringLiteral("  Riazor "));
    EXPECT_FALSE(m_pauses.isEmpty()); // suggestions are asked for once typing pauses
    pressReturn();
    ASSERT_EQ(m_search->calls.size(), 1);
    EXPECT_EQ(m_search->calls[0].query, "Riazor");
    EXPECT_EQ(m_search->calls[0].region, shown);
    EXPECT_TRUE(sheet().searching);
    // isHidden() looks at the widget's own flag, while isVisible() would also depend on its
    // ancestors being shown. Spinner and clear button take turns: one is hidden while the other is
    // not.
    EXPECT_FALSE(m_view->header()->spinner()->isHidden());
    EXPECT_TRUE(m_view->header()->clearButton()->isHidden());

    // Created after the request and before the answer, so it counts just the camera move that the
    // answer causes.
    QSignalSpy camera(&sheet(), &GeoSheet::cameraRequested);
    // Two items come back and the second lies far away at 1, 1, so taking any item but the first
    // would show in the point and the name.
    m_search->answer(0,
        QList<PlaceItem> { { QStringLiteral("Estadio de Riazor"), QString(), { 43.3686, -8.4176 } },
            { QStringLiteral("Otro"), QString(), { 1, 1 } } });
    EXPECT_FALSE(sheet().searching);
    EXPECT_EQ(sheet().picked, (GeoCoordinate { 43.3686, -8.4176 }));
    EXPECT_EQ(sheet().pickedName, "Estadio de Riazor");
    EXPECT_FALSE(sheet().naming);
    EXPECT_EQ(sheet().tab, GeoTab::place);
    ASSERT_EQ(camera.size(), 1);
    const GeoRegion target = camera[0][0].value<GeoRegion>();
    // 900 / 111320 gives a latitude span of about 0.00808, much closer than the 0.2 that was shown
    // before the search.
    EXPECT_NEAR(target.latSpan, 900 / 111320.0, 1e-9);
    EXPECT_EQ(m_view->header()->field()->text(), "  Riazor "); // the field keeps what was typed
    EXPECT_TRUE(m_view->header()->spinner()->isHidden());
    EXPECT_FALSE(m_view->header()->clearButton()->isHidden());
}

// An empty list and a missing answer must leave the earlier point, name and tab as they were. Each
// round sets them afresh, so the second case does not lean on what the first left behind.
TEST_F(PlaceSearch, NothingFoundAndFailuresEndInTheSameNotice)
{
    struct Case
    {
        PlaceSearchService::Answer answer;
    };
    const QList<Case> cases = { { QList<PlaceItem> {} }, { std::nullopt } };
    for (const Case &c : cases) {
        sheet().picked = GeoCoordinate { 1, 2 };
        sheet().pickedName = QStringLiteral("Antes");
        sheet().tab = GeoTab::places;
        sheet().notice.reset();
        // The surrounding spaces must not reach the notice, which quotes the trimmed text.
        sheet().search = QStringLiteral(" Nada ");
        sheet().submitSearch();
        // Each round adds a call to the same fake, so the newest one is at size() - 1: index 0 in
        // the first round, 1 in the second.
        m_search->answer(m_search->calls.size() - 1, c.answer);
        EXPECT_EQ(sheet().notice, "No se ha encontrado «Nada»");
        EXPECT_FALSE(sheet().searching);
        EXPECT_EQ(sheet().picked, (GeoCoordinate { 1, 2 }));
        EXPECT_EQ(sheet().pickedName, "Antes");
        EXPECT_EQ(sheet().tab, GeoTab::places);
    }
    // A place without a name takes the label.
    sheet().search = QStringLiteral("Faro");
    sheet().submitSearch();
    m_search->answer(m_search->calls.size() - 1,
        QList<PlaceItem> { { QString(), QString(), { 43.38, -8.40 } } });
    EXPECT_EQ(sheet().pickedName, "Faro");
    // Only spaces and tabs: nothing at all.
    const qsizetype calls = m_search->calls.size();
    sheet().search = QStringLiteral(" \t ");
    sheet().submitSearch();
    EXPECT_EQ(m_search->calls.size(), calls);
}

// A search that could not be made says why instead of "not found": the real service on a
// port where nothing listens, and a server that answers with something other than a list.
TEST_F(PlaceSearch, AFailedSearchSaysWhy)
{
    // Declared before the process that is given a log path inside it: locals are destroyed in
    // reverse order, so the directory outlives the process object.
    TempDir logs;
    QProcess server;
    const QString answering = startNominatimFixture(server, logs.filePath("log"));
    ASSERT_FALSE(answering.isEmpty());
    // SetUp has stored an address that cannot be reached under this key. It is read here, before
    // the loop overwrites the setting.
    const QString unreachable
        = Preferences::shared().string(QStringLiteral("geo.geocoderURL")).value_or(QString());
    struct Case
    {
        QString url;
        QString notice;
    };
    const QList<Case> cases = {
        { unreachable, "No se ha podido buscar «Madrid»: no hay conexión con OpenStreetMap" },
        { answering,
            "No se ha podido buscar «Madrid»: el servidor responde de una forma que no se "
            "entiende" },
    };
    // One service object serves both cases although the address changes between them, so the
    // setting has to be read at each search and not kept from construction.
    sheet().setPlaceSearch(std::make_shared<NominatimPlaceSearch>());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), c.url);
        // Without this reset the wait below would end at once on the notice of the previous round.
        sheet().notice.reset();
        sheet().search = QStringLiteral("Madrid");
        sheet().submitSearch();
        // The real service answers through the event loop, which qWaitFor keeps running until a
        // notice appears or 60 seconds pass.
        ASSERT_TRUE(QTest::qWaitFor([this] { return sheet().notice.has_value(); }, 60000));
        EXPECT_EQ(sheet().notice, c.notice);
        EXPECT_FALSE(sheet().searching);
    }
    server.kill();
    // kill() only asks for the end; waiting for it keeps the QProcess from being destroyed while
    // its process still runs.
    server.waitForFinished();
}

// A search that could not be made, or found nothing, is no result: the footer shows the
// warning beside its text, never the check of work done.
TEST_F(PlaceSearch, AFailedSearchShowsAWarningNotTheCheck)
{
    m_dialog->show();
    GeoFooter *footer = m_view->footer();
    TempDir logs;
    QProcess server;
    const QString answering = startNominatimFixture(server, logs.filePath("log"));
    ASSERT_FALSE(answering.isEmpty());
    const QString unreachable
        = Preferences::shared().string(QStringLiteral("geo.geocoderURL")).value_or(QString());
    const struct
    {
        QString url;
        QString notice;
    } cases[] = {
        { unreachable, "No se ha podido buscar «Madrid»: no hay conexión con OpenStreetMap" },
        { answering,
            "No se ha podido buscar «Madrid»: el servidor responde de una forma que no se "
            "entiende" },
    };
    sheet().setPlaceSearch(std::make_shared<NominatimPlaceSearch>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // A result with the check just before, so that the search must change it.
        sheet().showNotice(QStringLiteral("1 imagen situada"));
        // Confirms the starting point: if the check were not shown here, the warning expected
        // below would not prove that the search changed the icon.
        ASSERT_EQ(footer->iconSymbol(), "checkmark.circle.fill");
        Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), c.url);
        // Clears the text set by showNotice() above, so that the wait ends on the search's own
        // notice.
        sheet().notice.reset();
        sheet().search = QStringLiteral("Madrid");
        sheet().submitSearch();
        ASSERT_TRUE(QTest::qWaitFor([this] { return sheet().notice.has_value(); }, 60000));
        EXPECT_EQ(footer->statusText(), c.notice);
        // The failure flag is checked beside the icon, which ties the sheet's state to what the
        // footer draws.
        EXPECT_TRUE(sheet().noticeIsFailure);
        EXPECT_EQ(footer->iconSymbol(), "exclamationmark.triangle.fill");
    }
    server.kill();
    server.waitForFinished();
}

// The service was reached and answered with an empty list, which still counts as a warning. The
// notice shown first makes the footer start from a different text.
TEST_F(PlaceSearch, ASearchThatFindsNothingShowsAWarning)
{
    m_dialog->show();
    sheet().showNotice(QStringLiteral("1 imagen situada"));
    sheet().search = QStringLiteral("Nada");
    sheet().submitSearch();
    ASSERT_EQ(m_search->calls.size(), 1);
    m_search->answer(0, QList<PlaceItem> {});
    EXPECT_EQ(m_view->footer()->statusText(), "No se ha encontrado «Nada»");
    EXPECT_EQ(m_view->footer()->iconSymbol(), "exclamationmark.triangle.fill");
}

// Covers both ways of taking a suggestion, Return and a click. Neither needs a second search,
// since the suggestion already carries its coordinate.
TEST_F(PlaceSearch, ReturnWithTheListOpenTakesTheFirstSuggestion)
{
    m_dialog->show();
    type(QStringLiteral("Coru"));
    // "Cor" and "Coru" are both long enough to set a pause, yet running both gives one call, as
    // the earlier pause has been overtaken.
    endPauses();
    ASSERT_EQ(m_search->calls.size(), 1);
    // The completer asks for no more than it keeps in its list, which is 7.
    EXPECT_EQ(m_search->calls[0].limit, 7);
    QList<PlaceItem> found = placesNamed(QStringLiteral("Coruña"), 3);
    found[2].displayName = found[2].name; // nothing but its name: one line
    m_search->answer(0, found);
    const QList<QWidget *> rows = m_view->header()->suggestionRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(m_view->header()->suggestionList()->isVisible());
    // A row has a title label and, where there is more to say, a subtitle label. The display name
    // "Coruña 1, A Coruña, España" loses its leading name, which leaves "A Coruña, España" for the
    // second line.
    EXPECT_EQ(rows[0]->findChildren<QLabel *>().size(), 2);
    EXPECT_EQ(rows[2]->findChildren<QLabel *>().size(), 1);
    EXPECT_EQ(rows[0]->findChildren<QLabel *>()[1]->text(), "A Coruña, España");

    pressReturn();
    EXPECT_EQ(m_search->calls.size(), 1); // the suggestion knows its place
    EXPECT_EQ(m_view->header()->field()->text(), "Coruña 1");
    // The choice is not applied at once: the sheet counts as searching until the queued call runs
    // in settle(), and only then are the point and name set.
    EXPECT_TRUE(sheet().searching);
    settle();
    EXPECT_FALSE(sheet().searching);
    EXPECT_EQ(sheet().picked, found[0].coordinate);
    EXPECT_EQ(sheet().pickedName, "Coruña 1");
    EXPECT_TRUE(sheet().completer->results().isEmpty());
    EXPECT_FALSE(m_view->header()->suggestionList()->isVisible());

    // A click on a row chooses that one.
    type(QStringLiteral("Coru"));
    endPauses();
    // The second round's request is the last in the list; the Return above added none of its own.
    m_search->answer(m_search->calls.size() - 1, found);
    // The rows are fetched again after the new answer, because those held in the earlier list
    // belonged to a list that has since been closed.
    QTest::mouseClick(m_view->header()->suggestionRows()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(sheet().picked, found[1].coordinate);
    EXPECT_EQ(sheet().search, "Coruña 2");
}

// Every suggestion but the last is followed by the windows' shared divider, and nothing else
// stands between the rows.
TEST_F(PlaceSearch, TheSuggestionsAreSeparatedByTheWindowsFaintLine)
{
    m_dialog->show();
    type(QStringLiteral("Coru"));
    endPauses();
    ASSERT_EQ(m_search->calls.size(), 1);
    m_search->answer(0, placesNamed(QStringLiteral("Coruña"), 3));
    QWidget *list = m_view->header()->suggestionList();
    const QList<QWidget *> rows = m_view->header()->suggestionRows();
    ASSERT_EQ(rows.size(), 3);
    auto *column = qobject_cast<QBoxLayout *>(list->layout());
    ASSERT_NE(column, nullptr);
    // Three rows and the two lines between them. Even positions hold rows, so position 2 is
    // rows[1] and position 4 is rows[2]; positions 1 and 3 must be lines.
    ASSERT_EQ(column->count(), 5);
    QWidget holder;
    // A reference line from the shared function, never shown. Comparing shadow and style sheet
    // with it keeps the test valid if the shared look changes.
    const QFrame *shared = faintDivider(&holder);
    for (int i = 0; i < column->count(); ++i) {
        SCOPED_TRACE(i);
        QWidget *item = column->itemAt(i)->widget();
        if (i % 2 == 0) {
            EXPECT_EQ(item, rows[i / 2]);
            continue;
        }
        const auto *line = qobject_cast<QFrame *>(item);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->frameShape(), QFrame::HLine);
        EXPECT_EQ(line->frameShadow(), shared->frameShadow());
        EXPECT_EQ(line->styleSheet().toStdString(), shared->styleSheet().toStdString());
    }
}

// Starts with an open list and the route tab, so that the typed coordinates have to close the one
// and leave the other.
TEST_F(PlaceSearch, TypedCoordinatesSetThePointWithoutAnySearch)
{
    m_dialog->show();
    type(QStringLiteral("Coru"));
    endPauses();
    m_search->answer(0, placesNamed(QStringLiteral("Coruña"), 2));
    ASSERT_FALSE(sheet().completer->results().isEmpty());
    sheet().tab = GeoTab::route;
    type(QStringLiteral("43.37 -8.4"));
    EXPECT_TRUE(sheet().completer->results().isEmpty());
    // Runs any pauses that the half-typed coordinates may have set. The count of calls checked
    // below shows that none of them led to a request.
    endPauses();
    QSignalSpy camera(&sheet(), &GeoSheet::cameraRequested);
    pressReturn();
    // This one call is the earlier request for "Coru"; neither the typing nor Return added
    // another.
    EXPECT_EQ(m_search->calls.size(), 1);
    EXPECT_EQ(sheet().picked, (GeoCoordinate { 43.37, -8.4 }));
    // Typed coordinates bring no name, so the point must not keep or invent one.
    EXPECT_FALSE(sheet().pickedName.has_value());
    EXPECT_EQ(sheet().tab, GeoTab::place);
    // (the first framing of the sheet may land meanwhile)
    EXPECT_TRUE(std::any_of(camera.cbegin(), camera.cend(), [](const QList<QVariant> &request) {
        const GeoRegion target = request[0].value<GeoRegion>();
        return target.centerLat == 43.37 && target.centerLon == -8.4;
    }));
    EXPECT_EQ(m_view->header()->field()->text(), "43.37 -8.4");
}

// A coordinate pasted with no-break spaces around it is still a coordinate.
TEST_F(PlaceSearch, TypedCoordinatesLoseEverySpaceSeparatorAroundThem)
{
    m_dialog->show();
    QLineEdit *field = m_view->header()->field();
    // setText() emits textChanged but not textEdited, so the signal for an edit is sent by hand on
    // the next line. The two separators are U+00A0 and U+202F.
    field->setText(QStringLiteral("\u00a043.37 -8.4\u202f"));
    Q_EMIT field->textEdited(field->text()); // as a paste does
    pressReturn();
    EXPECT_TRUE(m_search->calls.isEmpty());
    EXPECT_EQ(sheet().picked, (GeoCoordinate { 43.37, -8.4 }));
}

// Clearing the text must not take away a point already set, and neither may an answer that comes
// too late.
TEST_F(PlaceSearch, ClearingKeepsThePointAndAnswersAfterClosingAreDropped)
{
    m_dialog->show();
    sheet().picked = GeoCoordinate { 43, -8 };
    type(QStringLiteral("Casa"));
    EXPECT_FALSE(m_view->header()->clearButton()->isHidden());
    m_view->header()->clearButton()->click();
    EXPECT_TRUE(sheet().search.isEmpty());
    EXPECT_TRUE(m_view->header()->field()->text().isEmpty());
    EXPECT_TRUE(m_view->header()->clearButton()->isHidden());
    EXPECT_EQ(sheet().picked, (GeoCoordinate { 43, -8 }));

    sheet().search = QStringLiteral("Lejos");
    sheet().submitSearch();
    // The sheet is still alive after reject(), since TearDown deletes the dialog later. Its state
    // can therefore be read afterwards to see that the answer changed nothing.
    m_dialog->reject();
    // Index 0 is the request for "Lejos": the pauses set by "Casa" were never run, so that text
    // made no call.
    m_search->answer(0, placesNamed(QStringLiteral("Lejos"), 1));
    EXPECT_EQ(sheet().picked, (GeoCoordinate { 43, -8 }));
    EXPECT_FALSE(sheet().notice.has_value());
}

// The header's map symbol stands at 22 points beside the 17-point title: on the screen that is
// more pixels than points.
TEST_F(PlaceSearch, TheHeaderSymbolStandsAtItsPointSize)
{
    // Found by its object name, which has to stay "headerSymbol" for this test to find it.
    const auto *mark = m_view->header()->findChild<QLabel *>(QStringLiteral("headerSymbol"));
    ASSERT_NE(mark, nullptr);
    const int side = SymbolDrawing::pixels(22);
    // The device-independent size is the pixmap's size divided by its pixel ratio, so the check
    // holds on high-density screens too.
    EXPECT_EQ(mark->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
}

// Loading has a line of its own, and the count comes only once it ends. With no folder set, the
// line still ends in its separator.
TEST_F(PlaceSearch, TheCountLine)
{
    sheet().loading = true;
    sheet().update();
    EXPECT_EQ(m_view->headerLine(), "Leyendo los datos de las imágenes…");
    // One photo of the four gets a position, which makes the count 1 of 4.
    m_photos[0]->setMeta(locatedMeta(43, -8));
    sheet().loading = false;
    sheet().update();
    EXPECT_EQ(m_view->headerLine(), "1 de 4 imágenes situadas · ");
    const QString folder = m_dir.mkdir(QStringLiteral("Boda Ana"));
    m_state->setFolder(folder);
    sheet().update();
    // Only the folder's last path component is shown, not the path inside the temporary directory.
    EXPECT_EQ(m_view->headerLine(), "1 de 4 imágenes situadas · Boda Ana");
}

// Shortening must happen in what is drawn: the labels keep their whole text, and shown() gives the
// shortened form.
TEST_F(PlaceSearch, LongTextsOfTheHeaderKeepToOneLineShortened)
{
    const QString longName
        = QStringLiteral("Boda de Ana y Luis en la catedral de Santiago de Compostela, "
                         "junio de 2026, copia de seguridad de la segunda cámara");
    m_state->setFolder(m_dir.mkdir(longName));
    sheet().update();
    m_dialog->show();
    settle();
    GeoHeader *header = m_view->header();
    EXPECT_EQ(m_view->headerLine(), "0 de 4 imágenes situadas · " + longName);
    QLabel *line = nullptr;
    for (QLabel *label : header->findChildren<QLabel *>()) {
        // The label is found by its full text, which works because shortening leaves text() alone.
        if (label->text() == m_view->headerLine())
            line = label;
    }
    ASSERT_NE(line, nullptr);
    // The box keeps its width and at least 20 points of room before it; the line gives way.
    QWidget *box = header->field()->parentWidget();
    EXPECT_EQ(box->width(), 380);
    // Both edges are mapped into the header's coordinates, as the two widgets need not share a
    // parent. The line's right edge plus 20 may at most touch the box's left edge.
    EXPECT_LE(line->mapTo(header, QPoint(line->width(), 0)).x() + 20,
        box->mapTo(header, QPoint(0, 0)).x());
    const auto *elided = qobject_cast<ElidedLabel *>(line);
    ASSERT_NE(elided, nullptr);
    EXPECT_TRUE(elided->shown().endsWith(u'…')) << elided->shown().toStdString();

    // A suggestion's title and subtitle, each on one line, shortened inside the list.
    type(QStringLiteral("Cated"));
    endPauses();
    ASSERT_FALSE(m_search->calls.isEmpty());
    const QString title
        = QStringLiteral("Catedral Metropolitana Basílica de Santiago de Compostela y su museo");
    // The display name begins with the title, so the subtitle is what follows it, still too long
    // for one line.
    m_search->answer(m_search->calls.size() - 1,
        QList<PlaceItem> { { title,
            title
                + QStringLiteral(", Praza do Obradoiro, Casco Histórico, Santiago de "
                                 "Compostela, A Coruña, Galicia, 15704, España"),
            { 42.8806, -8.5446 } } });
    settle();
    const QList<QWidget *> rows = header->suggestionRows();
    ASSERT_EQ(rows.size(), 1);
    const QList<QLabel *> texts = rows[0]->findChildren<QLabel *>();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0]->text(), title);
    // The title at 13 points, medium; the subtitle at 11 points.
    EXPECT_DOUBLE_EQ(texts[0]->font().pointSizeF(), 13.0);
    EXPECT_EQ(texts[0]->font().weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(texts[1]->font().pointSizeF(), 11.0);
    for (QLabel *text : texts) {
        SCOPED_TRACE(text->text().toStdString());
        const auto *shortened = qobject_cast<ElidedLabel *>(text);
        ASSERT_NE(shortened, nullptr);
        EXPECT_TRUE(shortened->shown().endsWith(u'…'));
        // The right edge of each text has to stay at least 12 inside the row's right edge.
        EXPECT_LE(text->mapTo(rows[0], QPoint(text->width(), 0)).x(), rows[0]->width() - 12);
    }
}

// ---- The completer ---------------------------------------------------------------------------

TEST_F(PlaceCompleter, ShortTextsAndCoordinatesAskNothing)
{
    ::PlaceCompleter &completer = *sheet().completer;
    // The completer needs three characters after trimming, so both forms of "ab" fall short; the
    // other two texts are read as coordinates, in decimal form and in degrees, minutes and
    // seconds.
    for (const QString &text : { QStringLiteral("ab"), QStringLiteral("  ab\t"),
             QStringLiteral("43.1 -8.2"), QStringLiteral("40°26′46″N 3°42′13″O") }) {
        completer.update(text, std::nullopt);
        EXPECT_TRUE(m_pauses.isEmpty()) << text.toStdString();
    }
    // A short text also empties an open list.
    completer.update(QStringLiteral("abc"), std::nullopt);
    endPauses();
    m_search->answer(0, placesNamed(QStringLiteral("abc"), 2));
    EXPECT_EQ(completer.results().size(), 2);
    // The list empties inside update() itself, with no pause to end first.
    completer.update(QStringLiteral(" ab "), std::nullopt);
    EXPECT_TRUE(completer.results().isEmpty());
    EXPECT_EQ(m_search->calls.size(), 1);
}

// Characters are counted as they are seen, and every space separator is trimmed, as a text
// pasted from a web page brings them.
TEST_F(PlaceCompleter, CharactersAreGraphemesAndAllSpaceSeparatorsAreTrimmed)
{
    ::PlaceCompleter &completer = *sheet().completer;
    const QString acute = QStringLiteral("e\u0301"); // é as a letter and a combining accent
    // Two accented letters here are four UTF-16 units but two visible characters, and so are the
    // two emoji, so counting units would wrongly let both through. The other two check trimming
    // before the length and the coordinates are judged.
    for (const QString &text : { QString(acute + acute), QStringLiteral("\u00a0ab\u3000"),
             QStringLiteral("\u202f43.1 -8.2\u00a0"),
             QStringLiteral("\u2009\U0001F600\U0001F600\t") }) {
        completer.update(text, std::nullopt);
        EXPECT_TRUE(m_pauses.isEmpty()) << text.toStdString();
    }
    struct Case
    {
        QString typed;
        QString asked;
    };
    // Three accented letters reach the limit of three. The no-break space inside "Ba y" stays,
    // because only the ends are trimmed.
    const QList<Case> cases = { { acute + acute + acute, QString(acute + acute + acute) },
        { QStringLiteral("\u00a0Lugo\u3000"), QStringLiteral("Lugo") },
        { QStringLiteral("\t Ba\u00a0y\u2003"), QStringLiteral("Ba\u00a0y") } };
    for (const Case &c : cases) {
        completer.update(c.typed, std::nullopt);
        endPauses();
        ASSERT_FALSE(m_search->calls.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(m_search->calls.last().query, c.asked);
        // Each request has to be answered before the next case, since the completer keeps one
        // request out at a time.
        m_search->answer(m_search->calls.size() - 1, placesNamed(c.asked, 1));
    }
    EXPECT_EQ(m_search->calls.size(), cases.size());
}

// Calls the completer directly, so each update() stands for one key and the number of pauses is
// exact.
TEST_F(PlaceCompleter, AUserServerIsAskedOnceTypingPausesAndSevenAreKept)
{
    ::PlaceCompleter &completer = *sheet().completer;
    const GeoRegion shown { 43.3, -8.4, 0.2, 0.3 };
    completer.update(QStringLiteral("Cor"), shown);
    completer.update(QStringLiteral("Coru"), std::nullopt);
    ASSERT_EQ(m_pauses.size(), 2);
    // Takes the pause of "Cor" out of the list and runs it alone, after "Coru" has already
    // replaced that text.
    m_pauses.takeFirst()();
    EXPECT_TRUE(m_search->calls.isEmpty()); // that pause was cut short by the next key
    endPauses();
    ASSERT_EQ(m_search->calls.size(), 1);
    EXPECT_EQ(m_search->calls[0].query, "Coru");
    // The second update() gave no region, and the one from the first is still used.
    EXPECT_EQ(m_search->calls[0].region, shown); // the last region given
    // Twelve places are answered although fewer were asked for, so the completer has to cut the
    // list to seven by itself.
    m_search->answer(0, placesNamed(QStringLiteral("Coruña"), 12));
    ASSERT_EQ(completer.results().size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(completer.results()[i].title, QStringLiteral("Coruña %1").arg(i + 1));
        EXPECT_EQ(completer.results()[i].subtitle, "A Coruña, España");
    }
    // A failure empties the list silently.
    completer.update(QStringLiteral("Corux"), std::nullopt);
    endPauses();
    m_search->answer(1, std::nullopt);
    EXPECT_TRUE(completer.results().isEmpty());
    EXPECT_FALSE(sheet().notice.has_value());
}

// A text whose pause ends while a request is out waits for that answer, and is then asked without
// a new pause.
TEST_F(PlaceCompleter, OneRequestAtATimeAndStaleAnswersDropped)
{
    ::PlaceCompleter &completer = *sheet().completer;
    completer.update(QStringLiteral("Bet"), std::nullopt);
    endPauses();
    completer.update(QStringLiteral("Betan"), std::nullopt);
    endPauses();
    ASSERT_EQ(m_search->calls.size(), 1); // the first is still out
    m_search->answer(0, placesNamed(QStringLiteral("Bet"), 3));
    EXPECT_TRUE(completer.results().isEmpty()); // an answer for an older text
    // The answer to "Bet" is dropped for the list but frees the way, so the request for "Betan"
    // goes out within answer() itself.
    ASSERT_EQ(m_search->calls.size(), 2);
    EXPECT_EQ(m_search->calls[1].query, "Betan");
    m_search->answer(1, placesNamed(QStringLiteral("Betanzos"), 2));
    EXPECT_EQ(completer.results().size(), 2);
    // Cancelling drops what is on its way.
    completer.update(QStringLiteral("Betanzo"), std::nullopt);
    endPauses();
    completer.cancel();
    // Index 2 is the request for "Betanzo", sent before cancel(); its two places must not open the
    // list again.
    m_search->answer(2, placesNamed(QStringLiteral("Tarde"), 2));
    EXPECT_TRUE(completer.results().isEmpty());
}

// The note follows the completer's unreachable state: set when no connection is made, cleared by
// an answer of any kind or by a text too short to ask for.
TEST_F(PlaceCompleter, AServiceThatCannotBeReachedIsSaidInTheField)
{
    m_dialog->show();
    ::PlaceCompleter &completer = *sheet().completer;
    QLabel *note = m_view->header()->unreachableNote();
    EXPECT_TRUE(note->isHidden());
    completer.update(QStringLiteral("Coru"), std::nullopt);
    endPauses();
    m_search->answer(0, PlaceSearchAnswer::unreachable(QStringLiteral("no hay conexión")));
    EXPECT_TRUE(completer.results().isEmpty());
    EXPECT_TRUE(completer.isUnreachable());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QStringLiteral("Sin conexión"));
    // The note shares the field's box, so it is seen where the user types and not in the footer.
    EXPECT_TRUE(note->parentWidget() == m_view->header()->field()->parentWidget());
    // A service that answers, even with an error of its own, is reached.
    completer.update(QStringLiteral("Corun"), std::nullopt);
    endPauses();
    m_search->answer(1, PlaceSearchAnswer::failed(QStringLiteral("500")));
    EXPECT_FALSE(completer.isUnreachable());
    EXPECT_TRUE(note->isHidden());
    // Unreached again, then a text too short to complete: nothing more to say.
    completer.update(QStringLiteral("Coruñ"), std::nullopt);
    endPauses();
    m_search->answer(2, PlaceSearchAnswer::unreachable(QStringLiteral("no hay conexión")));
    EXPECT_FALSE(note->isHidden());
    // Typed through the field this time, so the way from the header to the completer is covered as
    // well.
    type(QStringLiteral("Co"));
    EXPECT_TRUE(note->isHidden());
    // Completing never raises a notice on the sheet, even after two unreachable answers; that is
    // left to submitted searches.
    EXPECT_FALSE(sheet().notice.has_value());
}

} // namespace
