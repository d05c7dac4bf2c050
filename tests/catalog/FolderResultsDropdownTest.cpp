// The drop-down of found folders offscreen: its header while the search runs and once it has
// ended, the first 60 hits as rows in the center's order, a list that stops growing at its
// height limit, the click that ends the search and opens the folder with a history entry, the
// offline row that opens nothing, and the pointer over the panel.

#include "CatalogTestSupport.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderHitRow.h"
#include "catalog/ui/FolderResultsDropdown.h"
#include "model/AppState.h"
#include "navigation/FolderHistory.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchState.h"
#include "views/common/BusySpinner.h"
#include "views/common/ElidedLabel.h"

#include <QEnterEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using CatalogTest::kWaitMs;

// A drop-down with its own settings, state and search center over a temporary home folder. The
// order of the members matters: each is built from those above it and destroyed before them, so
// the drop-down goes first and never outlives the state and center it refers to.
struct DropdownSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    FolderSearchCenter center;
    FolderResultsDropdown dropdown { state, center };

    // The catalogue and the folder history are shared between tests, so both are emptied here. The
    // folders are made under "home" before any search can run. With an empty list nothing is made
    // there, and hits can come only from the catalogue.
    explicit DropdownSession(const QStringList &folders)
    {
        CatalogTest::clearCatalogue();
        for (const QString &folder : folders)
            dir.mkdir("home/" + folder);
        // Limits the run to the temporary home and no volumes, so that folders of the machine
        // running the test do not turn up among the hits.
        center.setPlaces(FolderSearchCenter::Places { dir.filePath("home"), {} });
        FolderHistory::shared().clear();
        dropdown.show();
    }

    // Runs a search to its end and returns false if it is still running after kWaitMs. The wait
    // also processes events, so the hits have reached the drop-down when this returns.
    bool searched(const QString &text)
    {
        center.search(text, std::nullopt, 0);
        return QTest::qWaitFor([this] { return !center.searching(); }, kWaitMs);
    }

    // The paths of the rows from top to bottom. Each row is checked as visible relative to the
    // list's content, not to the screen, so rows scrolled out of view pass too.
    QStringList rowPaths() const
    {
        QStringList paths;
        for (const FolderHitRow *row : dropdown.rows()) {
            EXPECT_TRUE(row->isVisibleTo(dropdown.scrollArea()->widget()));
            paths.append(row->hit().path);
        }
        return paths;
    }
};

// The paths of the first hits, at most count of them. QList::first needs a length within the list,
// hence the minimum: 13 hits with a count of 60 give 13 paths.
QStringList hitPaths(const QList<FolderHit> &hits, qsizetype count)
{
    QStringList paths;
    for (const FolderHit &hit : hits.first(std::min(count, hits.size())))
        paths.append(hit.path);
    return paths;
}

} // namespace

TEST(FolderResultsDropdown, TheHeaderCountsEveryHitAndTheListShowsTheFirst60)
{
    // 320 is above both the 60 rows shown and the 300 from which the title gets its "+". All lie
    // in one folder, and as the limits are checked between listings, one listing may go past 300.
    QStringList folders;
    for (int i = 0; i < 320; ++i)
        folders.append(QStringLiteral("Fotos %1").arg(i));
    DropdownSession session(folders);
    FolderResultsDropdown &dropdown = session.dropdown;
    EXPECT_EQ(dropdown.width(), FolderResultsDropdown::kWidth);

    // Searching without hits yet: the spinner, no rows.
    session.center.search("fotos", std::nullopt, 0);
    // These checks come before the event loop runs again, while the new search has not yet
    // delivered a hit.
    EXPECT_EQ(dropdown.titleLabel()->text(), QStringLiteral("Buscando carpetas…"));
    EXPECT_TRUE(dropdown.spinner()->isVisibleTo(&dropdown));
    EXPECT_TRUE(dropdown.rows().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.center.searching(); }, kWaitMs));

    // Every hit of one folder's listing: the header counts all of them, the list holds the first
    // 60 and scrolls.
    ASSERT_EQ(session.center.hits().size(), 320);
    EXPECT_EQ(dropdown.titleLabel()->text(), QStringLiteral("Carpetas · 320+"));
    EXPECT_FALSE(dropdown.spinner()->isVisibleTo(&dropdown));
    EXPECT_EQ(
        session.rowPaths(), hitPaths(session.center.hits(), FolderResultsDropdown::kRowLimit));
    EXPECT_EQ(dropdown.scrollArea()->height(), FolderResultsDropdown::kListHeight);
    // The scroll bar gets its range when the layout has run, so pending events are processed
    // before it is read.
    QCoreApplication::processEvents();
    EXPECT_GT(dropdown.scrollArea()->verticalScrollBar()->maximum(), 0);

    // A narrower search: the rows follow the new hits in their order.
    ASSERT_TRUE(session.searched("fotos 31"));
    // 31, 131, 231 and 310 to 319; the shortest path first.
    ASSERT_EQ(session.center.hits().size(), 13);
    // "Fotos 31" has one digit fewer than the other twelve, so its path is the shortest and comes
    // first.
    EXPECT_EQ(session.rowPaths().first(), session.dir.filePath("home/Fotos 31"));
    EXPECT_EQ(session.rowPaths(), hitPaths(session.center.hits(), 60));
    EXPECT_EQ(dropdown.titleLabel()->text(), QStringLiteral("Carpetas · 13"));

    // One hit: the list shrinks to its row and does not scroll.
    ASSERT_TRUE(session.searched("fotos 319"));
    EXPECT_EQ(session.rowPaths(), QStringList { session.dir.filePath("home/Fotos 319") });
    // The bound is taken from the row's real height, so it holds for whatever font the test runs
    // with.
    EXPECT_LT(dropdown.scrollArea()->height(), 2 * dropdown.rows().first()->height() + 12);
    QCoreApplication::processEvents();
    EXPECT_EQ(dropdown.scrollArea()->verticalScrollBar()->maximum(), 0);
}

// Between the header and the list, the windows' own faint line: white at 10 % over the panel's
// grey, across the whole panel.
TEST(FolderResultsDropdown, TheHeaderIsDividedFromTheListByTheFaintLine)
{
    DropdownSession session({ "Fotos boda" });
    ASSERT_TRUE(session.searched("boda"));
    FolderResultsDropdown &dropdown = session.dropdown;
    // Applies the pending layout now, since the positions read below are only final after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<const QFrame *> lines;
    // Labels and scroll areas are frames too, so the shape picks out the line, and looking at
    // direct children only leaves out frames inside the rows.
    for (const QFrame *frame : dropdown.findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        if (frame->frameShape() == QFrame::HLine)
            lines.append(frame);
    }
    ASSERT_EQ(lines.size(), 1);
    const QRect line = lines.first()->geometry();
    EXPECT_GE(line.top(), dropdown.titleLabel()->geometry().bottom());
    EXPECT_LE(line.bottom(), dropdown.scrollArea()->geometry().top());

    const QImage shown = dropdown.grab().toImage();
    // The grabbed image is in device pixels and the geometry in logical ones: at a scale of 2, x =
    // 100 is read at pixel 200.
    const double scale = double(shown.width()) / dropdown.width();
    const auto lightnessAt = [&](int x, int y) {
        return shown.pixelColor(int(x * scale), int(y * scale)).lightness();
    };
    // The panel's own grey, read three pixels above the line. The expected line follows from it: a
    // fill of 55 gives 55 + 200 * 0.1 = 75.
    const int fill = lightnessAt(dropdown.width() / 2, line.top() - 3);
    // White at 10 % over the fill.
    const int faint = qRound(fill + (255 - fill) * 0.1);
    // The frame may be taller than the stroke drawn in it, so the brightest of its pixel rows is
    // compared, with 2 levels to spare for rounding.
    int brightest = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        brightest = std::max(brightest, lightnessAt(dropdown.width() / 2, y));
    EXPECT_NEAR(brightest, faint, 2) << "over a fill of " << fill;
}

TEST(FolderResultsDropdown, AClickEndsTheSearchAndOpensTheFolderWithAHistoryEntry)
{
    DropdownSession session({ "Fotos boda", "Trabajo" });
    const QString before = session.dir.filePath("home/Trabajo");
    // Sets the folder to come back to. The history checked after the click must hold this one
    // entry, so this step may not add any of its own.
    session.state.goToFolder(before, false, false);
    // The session searches through the center directly, so the state's search text is set by hand;
    // otherwise its being empty after the click would prove nothing.
    session.state.search().setQuickSearchText("boda");
    ASSERT_TRUE(session.searched("boda"));
    ASSERT_EQ(session.dropdown.rows().size(), 1);

    FolderHitRow *row = session.dropdown.rows().first();
    // The click empties the list of rows, so the row pointer is not used after this.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    const QString target = session.dir.filePath("home/Fotos boda");
    EXPECT_EQ(session.state.folder(), std::optional<QString>(target));
    EXPECT_EQ(FolderHistory::shared().back(), QStringList { before });
    EXPECT_TRUE(session.state.search().searchText().isEmpty());
    EXPECT_TRUE(session.center.hits().isEmpty());
    EXPECT_FALSE(session.center.searching());
    EXPECT_TRUE(session.center.text().isEmpty());
    EXPECT_TRUE(session.dropdown.rows().isEmpty());
    // The title depends on the number of hits alone here: 0 gives the searching text even though
    // no search is running.
    EXPECT_EQ(session.dropdown.titleLabel()->text(), QStringLiteral("Buscando carpetas…"));
}

TEST(FolderResultsDropdown, AFolderOfADiskNotConnectedCannotBeOpened)
{
    DropdownSession session({});
    // The folder is known from the catalogue only; neither it nor its disk exists on the machine.
    CatalogEntry entry;
    entry.rel = "DCIM/Viaje/1.jpg";
    entry.files = { "1.jpg" };
    const CatalogVolume gone { "GONE-1", "Viejo", "/media/gone", QDateTime::currentDateTimeUtc(),
        { entry } };
    // Must be written before the search starts, because the run takes its offline hits from these
    // files.
    ASSERT_TRUE(CatalogTest::writeVolumeFile(gone));

    ASSERT_TRUE(session.searched("viaje"));
    ASSERT_EQ(session.dropdown.rows().size(), 1);
    FolderHitRow *row = session.dropdown.rows().first();
    EXPECT_FALSE(row->hit().online);
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(CatalogTest::shownToolTip(row->toolTip()),
        QStringLiteral("El disco «Viejo» no está conectado"));
    // The row is disabled, so the click has no effect: no folder is opened, and the hit stays
    // listed because the search is not ended either.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(session.state.folder().has_value());
    EXPECT_EQ(session.center.hits().size(), 1);
}

TEST(FolderResultsDropdown, ThePointerOverThePanelIsReportedUntilItLeavesOrThePanelHides)
{
    DropdownSession session({});
    QSignalSpy hovering(&session.dropdown, &FolderResultsDropdown::hoveringChanged);
    // The events are built and sent by hand, as no real pointer moves over the panel in the test.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&session.dropdown, &enter);
    EXPECT_TRUE(session.dropdown.isHovering());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&session.dropdown, &leave);
    EXPECT_FALSE(session.dropdown.isHovering());
    QCoreApplication::sendEvent(&session.dropdown, &enter);
    // No leave event is sent before hiding, so the panel has to end the hovering itself.
    session.dropdown.hide();
    EXPECT_FALSE(session.dropdown.isHovering());
    // One signal for each change: true on entering, false on leaving, true on entering again,
    // false on hiding. Index 3 is therefore the one from hiding.
    ASSERT_EQ(hovering.size(), 4);
    EXPECT_EQ(hovering.at(3).at(0), QVariant(false));
}

TEST(FolderResultsDropdown, LongNamesAreShortenedAndTheRowKeepsItsEndInsideThePanel)
{
    // 6 times 23 characters less the trailing space make 137, far wider than the panel yet still
    // usable as a folder name.
    const QString longName = QStringLiteral("Vacaciones en la costa ").repeated(6).trimmed();
    DropdownSession session({ longName });
    // A folder of a disk not connected, with a long name on a volume of a long name.
    CatalogEntry entry;
    // The long name is the folder's own and holds "costa" as the one at home does, so one search
    // finds both an online and an offline row.
    entry.rel = QStringLiteral("Archivo/%1/1.jpg").arg(longName);
    entry.files = { "1.jpg" };
    const CatalogVolume gone { "GONE-2", QStringLiteral("Disco de copias ").repeated(5).trimmed(),
        "/media/gone", QDateTime::currentDateTimeUtc(), { entry } };
    ASSERT_TRUE(CatalogTest::writeVolumeFile(gone));

    ASSERT_TRUE(session.searched("costa"));
    ASSERT_EQ(session.dropdown.rows().size(), 2);
    QCoreApplication::processEvents();
    QWidget *viewport = session.dropdown.scrollArea()->viewport();
    // Content wider than the viewport would push the end of each row out of sight.
    EXPECT_LE(session.dropdown.scrollArea()->widget()->width(), viewport->width());
    // Maps the widget's rectangle into the viewport's coordinates. The whole rectangle must lie
    // inside, so a button cut off by one pixel fails.
    const auto insideViewport = [viewport](const QWidget *widget) {
        const QRect area(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        return viewport->rect().contains(area);
    };
    for (FolderHitRow *row : session.dropdown.rows()) {
        SCOPED_TRACE(row->hit().path.toStdString());
        EXPECT_TRUE(insideViewport(row));
        // text() keeps the full name, while shown() is what is drawn, here ending in an ellipsis
        // (U+2026).
        EXPECT_EQ(row->nameLabel()->text(), longName);
        EXPECT_TRUE(row->nameLabel()->shown().endsWith(QChar(0x2026)));
        EXPECT_LE(row->nameLabel()->fontMetrics().horizontalAdvance(row->nameLabel()->shown()),
            row->nameLabel()->contentsRect().width());
        // Hovering a name still tells what a click does.
        EXPECT_EQ(row->nameLabel()->toolTip(), row->toolTip());
        // The volume's name and the place: the place follows the volume's name directly, and a
        // short place is not shortened.
        const QList<ElidedLabel *> lines = row->findChildren<ElidedLabel *>();
        // The labels come in the order name, volume, place. A row without a volume has no label
        // for it, so the place is last in both cases and the volume, if there is one, is at index
        // 1.
        ASSERT_EQ(lines.size(), row->hit().volume.isEmpty() ? 2 : 3);
        const ElidedLabel *place = lines.last();
        EXPECT_EQ(place->text(), row->hit().parent);
        if (!row->hit().volume.isEmpty()) {
            const ElidedLabel *volume = lines.at(1);
            EXPECT_EQ(volume->text(), row->hit().volume);
            // A whole name: the row's spacing of 6 and a pixel or two of the label's own.
            const int volumeEnd
                = volume->x() + volume->fontMetrics().horizontalAdvance(volume->shown());
            // Measured from the end of the drawn text, not of the label, so spare width inside the
            // label would show as a gap.
            if (volume->shown() == volume->text()) {
                EXPECT_LE(place->x() - volumeEnd, 9);
            }
        }
        // The online row has no volume and a short place, which must stay whole. In the offline
        // row it is the long volume name that gives way.
        if (row->hit().online)
            EXPECT_EQ(place->shown(), place->text());
        else
            EXPECT_TRUE(lines.at(1)->shown().endsWith(QChar(0x2026)));
        // The reveal button appears only under the pointer, so the row is entered first, and the
        // layout gets its turn before the button's position is read.
        if (row->hit().online) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(row, &enter);
            QCoreApplication::processEvents();
            ASSERT_TRUE(row->revealButton()->isVisibleTo(row));
            EXPECT_TRUE(insideViewport(row->revealButton()));
        } else {
            // An offline row has no reveal button; at its end stand the capsule and the count,
            // which is 1 from the catalogue's single picture. The long names must leave room for
            // both.
            ASSERT_TRUE(row->offlineLabel()->isVisibleTo(row));
            EXPECT_TRUE(insideViewport(row->offlineLabel()));
            ASSERT_TRUE(row->countLabel()->isVisibleTo(row));
            EXPECT_TRUE(insideViewport(row->countLabel()));
        }
    }
}
