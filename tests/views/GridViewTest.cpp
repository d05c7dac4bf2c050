// The thumbnail grid: the column formula and the number of columns it reports, the items it
// shows, clicks, hover and the loupe, keeping the current photo in view, and asking for
// thumbnails only for what is in and near view.

#include "FolderTileLook.h"
#include "GridTestSupport.h"

#include "fileops/DragState.h"
#include "fileops/FileOpsState.h"
#include "imaging/ImageBox.h"
#include "imaging/MemoryImageCache.h"
#include "model/AppState.h"
#include "model/LoupeState.h"
#include "model/ThumbPreset.h"
#include "search/SearchState.h"
#include "views/bars/GridLookButtons.h"
#include "views/folders/FolderDropTarget.h"
#include "views/grid/GridModel.h"
#include "views/grid/GridThumbnails.h"
#include "views/folders/FolderTileMotion.h"
#include "views/grid/ThumbCellDelegate.h"
#include "views/grid/ThumbSettings.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

QWidget *viewportOf(GridView &grid)
{
    return grid.viewport();
}

} // namespace

TEST_F(GridTest, ColumnFormula)
{
    struct Case
    {
        double width;
        double spacing;
        double cell;
        int columns;
    };
    const Case cases[] = {
        { 1000, 14, 170, 5 }, // 986 / 192 = 5.13
        { 974, 14, 170, 5 }, // exactly 5
        { 973, 14, 170, 4 },
        { 1000, 14, 320, 2 },
        { 1000, 8, 170, 5 }, // padding 12: 984 / 186
        { 100, 14, 170, 1 }, // not even one column fits
        { 0, 14, 170, 1 },
        { -50, 14, 170, 1 },
        { 2654, 14, 110, 20 }, // 2640 / 132
        { 2653, 14, 110, 19 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.spacing << " " << c.cell);
        EXPECT_EQ(GridView::columnCount(c.width, c.spacing, c.cell), c.columns);
    }
    EXPECT_EQ(GridView::padding(8), 12);
    EXPECT_EQ(GridView::padding(12), 12);
    EXPECT_EQ(GridView::padding(14), 14);
    EXPECT_EQ(GridView::padding(30), 30);

    // The block of columns is centred: 5 x 178 + 4 x 14 = 946 in 1000 leaves 27 on each side.
    const GridView::Layout layout = GridView::layoutFor(1000, 14, 170, 172);
    EXPECT_DOUBLE_EQ(layout.left, 27);
    EXPECT_EQ(layout.cellRect(6), QRectF(27 + 192, 14 + 186, 178, 172));
    EXPECT_EQ(layout.slotAt(QPointF(27 + 192 + 5, 14 + 186 + 5), 10), 6);
    EXPECT_EQ(layout.slotAt(QPointF(27 + 178 + 3, 20), 10), -1); // a gap
    EXPECT_EQ(layout.slotAt(QPointF(27 + 192 + 5, 14 + 186 + 5), 6), -1); // past the last item
    EXPECT_DOUBLE_EQ(layout.contentHeight(10), 14 + 172 + 14 + 172 + 14 + 40);
}

TEST_F(GridTest, ReportsItsColumnsToTheState)
{
    load(photos(30));
    GridView &grid = makeGrid(QSize(1000, 700));
    EXPECT_EQ(m_state->gridColumns(), 5);
    EXPECT_EQ(grid.gridLayout().columns, 5);

    grid.resize(100, 700);
    EXPECT_EQ(m_state->gridColumns(), 1);

    grid.resize(1000, 700);
    m_state->setCellSize(320);
    EXPECT_EQ(m_state->gridColumns(), 2);

    // The spacing setting counts too: 986 / 222 = 4.4 with cells of 200.
    m_state->setCellSize(200);
    EXPECT_EQ(m_state->gridColumns(), 4);
    m_prefs->setValue(QStringLiteral("thumbSpacing"), 30.0);
    EXPECT_EQ(m_state->gridColumns(), 4); // (1000 - 60 + 30) / 238 = 4.08
    m_prefs->setValue(QStringLiteral("thumbSpacing"), 40.0);
    EXPECT_EQ(m_state->gridColumns(), 3); // (1000 - 80 + 40) / 248 = 3.87

    // The rows are as tall as the cells the settings make.
    m_prefs->setValue(QStringLiteral("thumbLine2"), QStringLiteral("iso"));
    EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, ThumbCell::height(200, 2, 9.5));
    m_prefs->setValue(QStringLiteral("thumbOnlyImage"), true);
    EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, ThumbCell::height(200, 0, 9.5));
}

TEST_F(GridTest, TheBoxesToggleFadesTheCellsToTheirNewLook)
{
    load(photos(6));
    m_state->setCellSize(170);
    GridView &grid = makeGrid(QSize(1000, 700));
    GridLookButtons buttons(*m_prefs);
    auto *fade = grid.findChild<QVariantAnimation *>(QStringLiteral("GridLookFade"));
    ASSERT_NE(fade, nullptr);
    // A point of the second cell's box (the first is the current photo's), left of its picture.
    const QRectF cell = grid.gridLayout().cellRect(1);
    const QPoint inBox = QPointF(cell.left() + 3, cell.center().y()).toPoint();
    const auto shown = [&] { return grid.viewport()->grab().toImage().pixelColor(inBox); };
    const QColor boxed = shown();

    for (const bool boxesAfter : { false, true }) {
        SCOPED_TRACE(boxesAfter);
        const QColor from = shown();
        buttons.boxesButton()->click();
        ASSERT_EQ(m_prefs->boolValue(QStringLiteral("thumbBoxes")), boxesAfter);
        ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
        EXPECT_EQ(fade->duration(), 150);
        // At the click the cells still look as they did; the fade's time is set, not waited for.
        EXPECT_EQ(shown(), from);
        fade->setCurrentTime(75);
        const QColor half = shown();
        fade->setCurrentTime(fade->duration());
        EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
        const QColor to = shown();
        EXPECT_NE(to, from);
        if (boxesAfter) {
            EXPECT_EQ(to, boxed);
        }
        // Halfway through its time the cubic ease-out has gone seven eighths of its way.
        const auto between = [](int a, int b) { return a + (b - a) * 0.875; };
        EXPECT_NEAR(half.red(), between(from.red(), to.red()), 2);
        EXPECT_NEAR(half.green(), between(from.green(), to.green()), 2);
        EXPECT_NEAR(half.blue(), between(from.blue(), to.blue()), 2);
    }

    // A change made elsewhere (the settings window) is shown at once, and so is a new layout in
    // the middle of a fade (the window made lower, which leaves the cells where they are).
    m_prefs->setValue(QStringLiteral("thumbBoxes"), false);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    EXPECT_NE(shown(), boxed);
    buttons.boxesButton()->click();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    grid.resize(1000, 690);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(shown(), boxed);
}

TEST_F(GridTest, ALookToggleMovesTheRowsToTheirNewHeightGradually)
{
    const QString key = QStringLiteral("thumbOnlyImage");
    load(photos(30));
    m_state->setCellSize(170);
    GridView &grid = makeGrid(QSize(1000, 700));
    GridLookButtons buttons(*m_prefs);
    auto *motion = grid.findChild<QVariantAnimation *>(QStringLiteral("GridRowMotion"));
    ASSERT_NE(motion, nullptr);
    const double full = ThumbCell::height(170, 1, 9.5); // 172
    const double bare = ThumbCell::height(170, 0, 9.5); // 156
    ASSERT_DOUBLE_EQ(grid.gridLayout().rowHeight, full);

    // A toggle's click: the rows start from the old height and end on the new one.
    const struct
    {
        double from;
        double to;
    } steps[] = { { full, bare }, { bare, full } };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.to);
        buttons.onlyImageButton()->click();
        EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, step.from);
        EXPECT_EQ(motion->duration(), 150);
        ASSERT_EQ(motion->state(), QAbstractAnimation::Running);
        // The motion's time is set here, not waited for. Halfway through its time the cubic
        // ease-out has gone seven eighths of its way.
        motion->setCurrentTime(75);
        EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, step.from + (step.to - step.from) * 0.875);
        // The scrolled content follows the rows as they move.
        const int content = int(std::ceil(grid.gridLayout().contentHeight(30)));
        EXPECT_EQ(
            grid.verticalScrollBar()->maximum(), std::max(0, content - grid.viewport()->height()));
        motion->setCurrentTime(motion->duration());
        EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, step.to);
        EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped);
    }

    // A change made elsewhere (the settings window) is shown at once.
    m_prefs->setValue(key, true);
    EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, bare);
    EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped);

    // A new layout in the middle of the motion (the window resized) shows the new height at once.
    buttons.onlyImageButton()->click();
    ASSERT_EQ(motion->state(), QAbstractAnimation::Running);
    grid.resize(900, 700);
    EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, full);
    EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped);
}

TEST_F(GridTest, APresetMovesTheRowsToTheirNewHeightKeepingTheCurrentPhotoInView)
{
    load(photos(60));
    m_state->setCellSize(170);
    GridView &grid = makeGrid(QSize(1000, 700));
    ThumbSettings pane(*m_state);
    auto *motion = grid.findChild<QVariantAnimation *>(QStringLiteral("GridRowMotion"));
    ASSERT_NE(motion, nullptr);
    // The current photo in the fourth row, at the bottom of the screen.
    m_state->setCurrentIndex(17);
    const auto currentCell = [&] { return grid.visualRect(grid.model()->index(17, 0)); };
    ASSERT_TRUE(grid.viewport()->rect().contains(currentCell()));

    const QList<ThumbPreset> &presets = ThumbPreset::all();
    const struct
    {
        const char *name;
        QAbstractButton *button;
        int lines;
    } steps[] = {
        { "Prensa y agencia", pane.presetCard(2), 4 },
        { "Limpio", pane.presetCard(6), 0 },
        { "Volver a lo de siempre", pane.resetButton(), 1 },
    };
    ASSERT_EQ(presets.at(2).name, QStringLiteral("Prensa y agencia"));
    ASSERT_EQ(presets.at(6).name, QStringLiteral("Limpio"));
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        const double from = grid.gridLayout().rowHeight;
        const double to = ThumbCell::height(170, step.lines, 9.5);
        ASSERT_NE(from, to);
        click(step.button);
        // The rows start from the old height; the motion's time is set here, not waited for.
        EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, from);
        ASSERT_EQ(motion->state(), QAbstractAnimation::Running);
        EXPECT_EQ(motion->duration(), 150);
        for (const int time : { 40, 75, 110, 150 }) {
            SCOPED_TRACE(time);
            motion->setCurrentTime(time);
            const double along
                = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(time / 150.0);
            EXPECT_NEAR(grid.gridLayout().rowHeight, from + (to - from) * along, 1e-9);
            EXPECT_TRUE(grid.viewport()->rect().contains(currentCell()));
        }
        EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped);
        EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, to);
        EXPECT_EQ(grid.gridLayout().rowHeight, grid.cellDelegate()->cellExtent().height());
    }

    // A change of the lines made elsewhere (a line's picker) is shown at once, and the current
    // photo stays in view there too.
    m_prefs->setValue(QStringLiteral("thumbLine2"), QStringLiteral("iso"));
    m_prefs->setValue(QStringLiteral("thumbLine3"), QStringLiteral("lens"));
    EXPECT_EQ(motion->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, ThumbCell::height(170, 3, 9.5));
    EXPECT_TRUE(grid.viewport()->rect().contains(currentCell()));

    // A current photo out of view is left there: the grid does not jump to it.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    m_state->setCurrentIndex(0);
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    const QRect away = grid.visualRect(grid.model()->index(0, 0));
    ASSERT_FALSE(grid.viewport()->rect().intersects(away));
    click(pane.presetCard(6));
    motion->setCurrentTime(motion->duration());
    EXPECT_FALSE(grid.viewport()->rect().intersects(grid.visualRect(grid.model()->index(0, 0))));
}

TEST_F(GridTest, SubfolderTilesPhotosAndOtherFilesInOneFlow)
{
    load(photos(3));
    m_state->setSubfolders({ QStringLiteral("/fotos/a"), QStringLiteral("/fotos/b") });
    GridView &grid = makeGrid();
    GridModel &model = *grid.gridModel();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.kind(0), GridModel::Kind::folder);
    EXPECT_EQ(model.url(1), QStringLiteral("/fotos/b"));
    EXPECT_EQ(model.photo(2), m_state->visible().at(0));

    struct Case
    {
        const char *name;
        std::function<void()> change;
        std::function<void()> undo;
    };
    PhotoFilter colours;
    colours.colors = { ColorClass::c1 };
    const Case cases[] = {
        { "a filter", [&] { m_state->setFilter(colours); }, [&] { m_state->setFilter({}); } },
        { "search text", [&] { m_state->search().setSearchText(QStringLiteral("boda")); },
            [&] { m_state->search().setSearchText({}); } },
        { "tree view", [&] { m_state->setBrowseMode(BrowseMode::tree); },
            [&] { m_state->setBrowseMode(BrowseMode::folder); } },
        { "setting off", [&] { m_prefs->setValue(QStringLiteral("gridFolders"), false); },
            [&] { m_prefs->setValue(QStringLiteral("gridFolders"), true); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(model.folderCount(), 0);
        c.undo();
        EXPECT_EQ(model.folderCount(), 2);
    }

    // Other files come after the photos while the setting is on.
    m_state->setOtherFiles({ QStringLiteral("/fotos/notas.txt"), QStringLiteral("/fotos/LEEME") });
    EXPECT_EQ(model.otherCount(), 0);
    m_prefs->setValue(QStringLiteral("gridOtherFiles"), true);
    // Turning it on asks for the folder's other files (none until the file operations land).
    EXPECT_TRUE(m_state->otherFiles().isEmpty());
    m_state->setOtherFiles({ QStringLiteral("/fotos/notas.txt"), QStringLiteral("/fotos/LEEME") });
    EXPECT_EQ(model.otherCount(), 2);
    EXPECT_EQ(model.kind(5), GridModel::Kind::otherFile);
    EXPECT_EQ(model.url(6), QStringLiteral("/fotos/LEEME"));

    // A filter that only picks file types lets the other files of those types through.
    PhotoFilter types;
    types.meta[Facet::type] = { QStringLiteral("TXT") };
    m_state->setFilter(types);
    EXPECT_EQ(
        m_state->fileOps().shownOtherFiles(), QStringList { QStringLiteral("/fotos/notas.txt") });
    types.meta[Facet::type] = { QStringLiteral("Sin extensión") };
    m_state->setFilter(types);
    EXPECT_EQ(m_state->fileOps().shownOtherFiles(), QStringList { QStringLiteral("/fotos/LEEME") });
    types.minRating = 2;
    m_state->setFilter(types);
    EXPECT_TRUE(m_state->fileOps().shownOtherFiles().isEmpty());
}

TEST_F(GridTest, ClicksSelectAndADoubleClickOpensThePreview)
{
    const AppState::PhotoList shown = photos(12);
    load(shown);
    GridView &grid = makeGrid();
    QWidget *viewport = viewportOf(grid);

    QTest::mouseClick(viewport, Qt::LeftButton, {}, centreOf(shown.at(3)));
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { shown.at(3)->id() });
    EXPECT_EQ(m_state->currentIndex(), 3);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, centreOf(shown.at(5)));
    EXPECT_EQ(m_state->selection(), (QSet<QUuid> { shown.at(3)->id(), shown.at(5)->id() }));
    EXPECT_EQ(m_state->currentIndex(), 5);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, centreOf(shown.at(8)));
    EXPECT_EQ(m_state->selection().size(), 4); // 5 to 8 from the anchor
    EXPECT_TRUE(m_state->selection().contains(shown.at(7)->id()));

    // A click in a gap does nothing.
    const QRect first = grid.visualRect(grid.model()->index(0, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(first.right() + 5, first.center().y()));
    EXPECT_EQ(m_state->currentIndex(), 8);

    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { shown.at(2)->id() });
    EXPECT_EQ(m_state->mode(), ViewMode::preview);
}

TEST_F(GridTest, TheCurrentCellAndTheSelectionAsDrawn)
{
    const AppState::PhotoList shown = photos(4);
    load(shown);
    GridView &grid = makeGrid();
    ThumbCellDelegate &cells = *grid.cellDelegate();
    m_state->setCurrentIndex(1);
    m_state->setSelection({});
    // Nothing selected: the current photo is drawn selected.
    EXPECT_TRUE(cells.look(*shown.at(1)).isSelected);
    EXPECT_TRUE(cells.look(*shown.at(1)).isCurrent);
    EXPECT_FALSE(cells.look(*shown.at(0)).isSelected);
    // A selection without the current photo: it is current, not selected.
    m_state->setSelection({ shown.at(2)->id() });
    EXPECT_FALSE(cells.look(*shown.at(1)).isSelected);
    EXPECT_TRUE(cells.look(*shown.at(1)).isCurrent);
    EXPECT_TRUE(cells.look(*shown.at(2)).isSelected);
    // An index outside the list: nothing is current.
    m_state->setCurrentIndex(10);
    EXPECT_FALSE(cells.look(*shown.at(1)).isCurrent);
}

TEST_F(GridTest, KeepsTheCurrentPhotoInViewByTheLeastMove)
{
    const AppState::PhotoList shown = photos(200);
    load(shown);
    m_state->setCurrentIndex(150);
    GridView &grid = makeGrid(QSize(1000, 600));
    // Not when first shown.
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);

    const auto fullyVisible = [&](int index) {
        const QRect cell = grid.visualRect(grid.model()->index(index, 0));
        return grid.viewport()->rect().contains(cell);
    };
    m_state->setCurrentIndex(100);
    EXPECT_TRUE(fullyVisible(100));
    // Moving down: the cell's bottom meets the viewport's bottom.
    EXPECT_NEAR(
        grid.visualRect(grid.model()->index(100, 0)).bottom(), grid.viewport()->height(), 2);
    const int below = grid.verticalScrollBar()->value();
    // A photo already in view: no move.
    m_state->setCurrentIndex(96);
    EXPECT_EQ(grid.verticalScrollBar()->value(), below);
    // Moving up: the cell's top meets the viewport's top.
    m_state->setCurrentIndex(3);
    EXPECT_TRUE(fullyVisible(3));
    EXPECT_NEAR(grid.visualRect(grid.model()->index(3, 0)).top(), 0, 1);

    // While the preview is over the grid, the grid follows; back to the grid, it scrolls too.
    m_state->setMode(ViewMode::preview);
    m_state->setCurrentIndex(180);
    EXPECT_TRUE(fullyVisible(180));
    grid.verticalScrollBar()->setValue(0);
    m_state->setMode(ViewMode::grid);
    EXPECT_TRUE(fullyVisible(180));

    // No current photo: nothing scrolls.
    const int now = grid.verticalScrollBar()->value();
    m_state->setCurrentIndex(-1);
    EXPECT_EQ(grid.verticalScrollBar()->value(), now);
}

TEST_F(GridTest, TheScrollBarLiesOverThePaddingAndTheWheelScrolls)
{
    load(photos(200));
    GridView &grid = makeGrid(QSize(1000, 600));
    // The columns use the whole width; the scroll bar is shown over the right edge.
    EXPECT_EQ(grid.viewport()->width(), 1000);
    EXPECT_TRUE(grid.scrollBar()->isVisible());
    EXPECT_EQ(grid.scrollBar()->geometry().right(), 999);
    EXPECT_GT(grid.scrollBar()->maximum(), 5000);

    QWheelEvent wheel(QPointF(500, 300), grid.viewport()->mapToGlobal(QPointF(500, 300)), QPoint(),
        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &wheel);
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid.scrollBar()->value(), grid.verticalScrollBar()->value());
    grid.scrollBar()->setValue(1000);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 1000);
}

TEST_F(GridTest, HoverAndTheLoupe)
{
    const AppState::PhotoList shown = photos(6);
    load(shown);
    GridView &grid = makeGrid();
    QWidget *viewport = viewportOf(grid);

    QTest::mouseMove(viewport, centreOf(shown.at(1)));
    EXPECT_EQ(m_state->drag().hoverPhoto(), shown.at(1));
    QTest::mouseMove(viewport, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->drag().hoverPhoto(), shown.at(2));
    // Another cell already took the field: leaving does not clear it.
    m_state->drag().setHoverPhoto(shown.at(4));
    QTest::mouseMove(viewport, QPoint(2, 2));
    EXPECT_EQ(m_state->drag().hoverPhoto(), shown.at(4));
    QTest::mouseMove(viewport, centreOf(shown.at(0)));
    QTest::mouseMove(viewport, QPoint(2, 2));
    EXPECT_EQ(m_state->drag().hoverPhoto(), nullptr);

    // The loupe: only with its tool, only over the picture.
    LoupeState &loupe = LoupeState::shared();
    loupe.leave(loupe.hoverPhoto().get());
    QTest::mouseMove(viewport, centreOf(shown.at(1)));
    EXPECT_EQ(loupe.hoverPhoto(), nullptr);
    m_state->setGridTool(GridTool::loupe);
    QTest::mouseMove(viewport, centreOf(shown.at(0)));
    QTest::mouseMove(viewport, centreOf(shown.at(1)) + QPoint(0, -20));
    EXPECT_EQ(loupe.hoverPhoto(), shown.at(1));
    const QRect cell = grid.visualRect(grid.model()->index(1, 0));
    QTest::mouseMove(viewport, QPoint(cell.center().x(), cell.bottom() - 6)); // the name row
    EXPECT_EQ(loupe.hoverPhoto(), nullptr);
    m_state->setGridTool(GridTool::arrow);

    // What the loupe's mouse watch asks at a press.
    const std::optional<LoupeHit> hit
        = grid.loupeHitAt(grid.viewport()->mapTo(&grid, centreOf(shown.at(4)) + QPoint(0, -20)));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->photo, shown.at(4));
    const ThumbCell::Geometry g = grid.cellDelegate()->geometry(*shown.at(4));
    EXPECT_EQ(hit->size, g.picture.size());
    EXPECT_GT(hit->point.x(), 0);
    EXPECT_LT(hit->point.y(), g.picture.height());
    EXPECT_FALSE(grid.loupeHitAt(QPoint(cell.center().x(), cell.bottom() - 6)));
    EXPECT_FALSE(grid.loupeHitAt(QPoint(3, 3)));
}

TEST_F(GridTest, ThumbnailsAreAskedForTheRowsInViewFirstAndWithdrawnWhenScrolledAway)
{
    const AppState::PhotoList shown = photos(2000);
    load(shown);
    m_fake->closeGate();
    GridView &grid = makeGrid(QSize(1000, 600));
    grid.requestThumbnailsNow();
    // 5 columns, 4 rows of 186 in view, up to 4 rows more on each side.
    EXPECT_LE(grid.thumbnails()->pendingCount(), 5 * 12);
    EXPECT_GE(grid.thumbnails()->pendingCount(), 5 * 4);
    // The first decode is a photo in view.
    ASSERT_TRUE(waitUntil([&] { return !m_fake->started().isEmpty(); }));
    const QString first = m_fake->started().first();
    EXPECT_LT(first, shown.at(20)->previewURL());

    // Far down: what was asked near the top is withdrawn and never decoded.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.requestThumbnailsNow();
    EXPECT_FALSE(grid.thumbnails()->isPending(shown.at(10)->id()));
    EXPECT_TRUE(grid.thumbnails()->isPending(shown.at(1999)->id()));
    m_fake->openGate();
    ASSERT_TRUE(waitUntil([&] { return grid.thumbnails()->pendingCount() == 0; }));
    for (int i = 10; i < 30; ++i)
        EXPECT_EQ(m_fake->calls(shown.at(i)->previewURL()), 0) << i;
    EXPECT_EQ(m_fake->calls(shown.at(1999)->previewURL()), 1);
    EXPECT_FALSE(grid.thumbnails()->picture(*shown.at(1999)).isNull());
    // What lies far away is not kept.
    EXPECT_LE(grid.thumbnails()->keptCount(), 5 * 20);
}

TEST_F(GridTest, APictureIsKeptWithItsPreviewFileAndTurnsWithThePhoto)
{
    const AppState::PhotoList shown = photos(1);
    const std::shared_ptr<Photo> one = shown.first();
    GridThumbnails thumbnails(*m_pipeline);
    QSignalSpy arrived(&thumbnails, &GridThumbnails::pictureChanged);
    thumbnails.follow(shown, { one->id() });
    ASSERT_TRUE(waitUntil([&] { return arrived.count() == 1; }));
    EXPECT_EQ(thumbnails.picture(*one).size(), QSize(60, 40));

    // The loader's cache lets it go: the cell keeps its picture, and turns it with the photo.
    m_pipeline->purge();
    EXPECT_EQ(thumbnails.picture(*one).size(), QSize(60, 40));
    one->setRotation(1);
    EXPECT_EQ(thumbnails.picture(*one).size(), QSize(40, 60));
    one->setRotation(0);

    // Another preview file: never the old picture; the new one is asked for.
    one->setPreviewURL(QStringLiteral("/fotos/otra-portrait.jpg"));
    EXPECT_TRUE(thumbnails.picture(*one).isNull());
    thumbnails.follow(shown, { one->id() });
    ASSERT_TRUE(waitUntil([&] { return arrived.count() == 2; }));
    EXPECT_EQ(thumbnails.picture(*one).size(), QSize(40, 60));

    // Scaled for drawing once per size: roughly at once, smoothly when a worker is done.
    const QImage picture = thumbnails.picture(*one);
    const QPixmap rough = thumbnails.scaled(*one, picture, QSize(20, 30), 1);
    EXPECT_EQ(rough.size(), QSize(20, 30));
    EXPECT_EQ(thumbnails.scaled(*one, picture, QSize(20, 30), 1).cacheKey(), rough.cacheKey());
    ASSERT_TRUE(waitUntil([&] { return thumbnails.isScaled(*one, picture, QSize(20, 30)); }));
    EXPECT_EQ(arrived.count(), 3);
    const QPixmap smooth = thumbnails.scaled(*one, picture, QSize(20, 30), 1);
    EXPECT_NE(smooth.cacheKey(), rough.cacheKey());
    EXPECT_EQ(smooth.size(), QSize(20, 30));
    EXPECT_EQ(thumbnails.scaled(*one, picture, QSize(20, 30), 1).cacheKey(), smooth.cacheKey());
}

TEST_F(GridTest, APictureScaledAheadComesSmoothWithoutARoughCopy)
{
    const AppState::PhotoList shown = photos(1);
    const std::shared_ptr<Photo> one = shown.first();
    GridThumbnails thumbnails(*m_pipeline);
    QSignalSpy changed(&thumbnails, &GridThumbnails::pictureChanged);
    // A picture whose rough and smooth enlargements differ.
    QImage picture(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, (x + y) % 2 ? QColor(250, 20, 20) : QColor(10, 10, 240));
    }
    const QSize pixels(150, 100);

    // At the picture's own size it is there at once.
    EXPECT_TRUE(thumbnails.scaleAhead(*one, picture, picture.size()));
    EXPECT_TRUE(thumbnails.isScaled(*one, picture, picture.size()));
    // At another, a worker scales it; until then there is nothing to draw ahead.
    EXPECT_FALSE(thumbnails.scaleAhead(*one, picture, pixels));
    EXPECT_FALSE(thumbnails.isScaled(*one, picture, pixels));
    ASSERT_TRUE(waitUntil([&] { return thumbnails.isScaled(*one, picture, pixels); }));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(thumbnails.scaleAhead(*one, picture, pixels));
    // What the cell then draws is the smooth picture, kept.
    const QPixmap drawn = thumbnails.scaled(*one, picture, pixels, 1);
    EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_RGB32),
        picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(thumbnails.scaled(*one, picture, pixels, 1).cacheKey(), drawn.cacheKey());
}

TEST_F(GridTest, CellsNearViewAreDrawnBeforeTheyScrollIn)
{
    const AppState::PhotoList shown = photos(300);
    load(shown);
    // 5 columns; rows of 186 from 14 down: rows 0 to 3 in view, row 4 (items 20 to 24) under it.
    // A selected photo there, so that its look is drawn ahead too.
    m_state->setSelection({ shown.at(22)->id() });
    GridView &grid = makeGrid(QSize(1000, 600));
    grid.requestThumbnailsNow();
    const ThumbCellDelegate &cells = *grid.cellDelegate();
    const auto smooth = [&](int index) {
        const Photo &photo = *shown.at(index);
        const QImage picture = grid.thumbnails()->picture(photo);
        const ThumbCell::Geometry g = cells.geometry(photo);
        return !picture.isNull()
            && grid.thumbnails()->isScaled(photo, picture,
                QSize(int(std::lround(g.pictureWidth)), int(std::lround(g.pictureHeight))));
    };
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < 25; ++i) {
            if (!smooth(i))
                return false;
        }
        return true;
    }));
    EXPECT_GT(grid.visualRect(grid.model()->index(20, 0)).top(), 600);

    // Row 4 scrolled into view: the paint copies every cell, drawing none.
    const int drawn = cells.cellsDrawn();
    grid.verticalScrollBar()->setValue(340);
    const QImage scrolled = grid.viewport()->grab().toImage();
    EXPECT_LT(grid.visualRect(grid.model()->index(24, 0)).bottom(), 600);
    EXPECT_EQ(cells.cellsDrawn(), drawn);

    // And they are what the paint draws itself.
    grid.cellDelegate()->forgetCells();
    EXPECT_EQ(grid.viewport()->grab().toImage(), scrolled);
    EXPECT_GE(cells.cellsDrawn(), drawn + 15);
}

TEST_F(GridTest, AFailedThumbnailIsTriedAgainOnlyWhenShownAnew)
{
    const AppState::PhotoList shown = photos(2);
    const std::shared_ptr<Photo> broken = shown.first();
    m_fake->failOn(broken->previewURL());
    GridThumbnails thumbnails(*m_pipeline);
    const QSet<QUuid> keep { broken->id() };
    thumbnails.follow({ broken }, keep);
    ASSERT_TRUE(waitUntil([&] { return thumbnails.pendingCount() == 0; }));
    EXPECT_TRUE(thumbnails.picture(*broken).isNull());
    thumbnails.follow({ broken }, keep);
    EXPECT_EQ(thumbnails.pendingCount(), 0);
    EXPECT_EQ(m_fake->calls(broken->previewURL()), 1);
    // Out of view, then back.
    thumbnails.follow({ shown.at(1) }, keep);
    thumbnails.follow({ broken }, keep);
    ASSERT_TRUE(waitUntil([&] { return thumbnails.pendingCount() == 0; }));
    EXPECT_EQ(m_fake->calls(broken->previewURL()), 2);
}

TEST_F(GridTest, ACellChangesWhenItsPhotoDoes)
{
    const AppState::PhotoList shown = photos(40);
    load(shown);
    GridView &grid = makeGrid(QSize(1000, 400));
    grid.requestThumbnailsNow();
    QSignalSpy changed(grid.gridModel(), &QAbstractItemModel::dataChanged);
    shown.at(2)->setRating(4);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
    shown.at(3)->setRotation(1);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(1).at(2).value<QList<int>>().contains(GridModel::PictureRole));
    // What the sharpness caption line says.
    const std::function<void(Photo &)> focusChanges[] = {
        [](Photo &photo) { photo.setSharpness(180.0); },
        [](Photo &photo) { photo.setFaceSharpness(0.6); },
        [](Photo &photo) { photo.setEyesClosed(true); },
    };
    for (const auto &change : focusChanges) {
        const qsizetype before = changed.count();
        change(*shown.at(4));
        ASSERT_EQ(changed.count(), before + 1);
        EXPECT_EQ(changed.constLast().at(0).toModelIndex().row(), 4);
    }
    // Photos far from view are not followed.
    const qsizetype seen = changed.count();
    shown.at(39)->setRating(2);
    EXPECT_EQ(changed.count(), seen);
}

TEST_F(GridTest, CellsAsDrawnFollowTheirPhotos)
{
    const AppState::PhotoList shown = photos(300);
    load(shown);
    GridView &grid = makeGrid(QSize(1000, 600));
    grid.requestThumbnailsNow();
    ASSERT_TRUE(waitUntil([&] { return grid.thumbnails()->pendingCount() == 0; }));
    const ThumbCell::Geometry g = ThumbCell::geometry(170, 1, 9.5, 1.5);
    // Yellow (the stars) at the end of a cell's name row, as the grid shows it now.
    const auto showsStars = [&](int index) {
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cell = grid.visualRect(grid.model()->index(index, 0));
        const int y = cell.top() + int(g.nameRow.center().y());
        for (int x = cell.left() + int(g.nameRow.right()) - 40;
             x < cell.left() + int(g.nameRow.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 150 && c.blue() < 100)
                return true;
        }
        return false;
    };
    EXPECT_FALSE(showsStars(0));
    shown.at(0)->setRating(5);
    EXPECT_TRUE(showsStars(0));
    EXPECT_GT(grid.cellDelegate()->keptCells(), 0);

    // Far away the top photos are no longer followed; a change there shows when they are back.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    grid.requestThumbnailsNow();
    shown.at(1)->setRating(2);
    grid.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(showsStars(1));
    // Drawn again before the grid follows it: still never an old drawing.
    shown.at(1)->setRating(0);
    EXPECT_FALSE(showsStars(1));
    shown.at(1)->setRating(2);
    EXPECT_TRUE(showsStars(1));
    grid.requestThumbnailsNow();
    EXPECT_TRUE(showsStars(1));
    shown.at(1)->setRating(0);
    EXPECT_FALSE(showsStars(1));
}

TEST_F(GridTest, ToolTipsShowOutsideNamesAsPlainText)
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/<b>Boda</b> & co/IMG_7.CR3");
    item.previewURL = item.url;
    item.files = { item.url, QStringLiteral("/fotos/<b>Boda</b> & co/IMG_7.JPG") };
    item.badge = QStringLiteral("CR3+JPG");
    const std::shared_ptr<Photo> pair = Photo::make(item);
    load({ pair });
    m_state->setBrowseMode(BrowseMode::tree);
    GridView &grid = makeGrid();
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    const ThumbCell::Geometry g = grid.cellDelegate()->geometry(*pair);
    const QPoint name
        = cell.topLeft() + QPoint(int(g.nameRow.left()) + 8, int(g.nameRow.center().y()));
    QHelpEvent help(QEvent::ToolTip, name, grid.viewport()->mapToGlobal(name));
    QCoreApplication::sendEvent(grid.viewport(), &help);
    EXPECT_EQ(QToolTip::text(),
        QStringLiteral("<p style='white-space:pre'>/fotos/&lt;b&gt;Boda&lt;/b&gt; &amp; co</p>"));
    QToolTip::hideText();
}

TEST_F(GridTest, ATileClickSelectsTheTileAlone)
{
    const AppState::PhotoList shown = photos(3);
    load(shown);
    m_state->setSubfolders({ QStringLiteral("/fotos/sub") });
    GridView &grid = makeGrid();
    m_state->setSelection({ shown.at(1)->id() });
    QTest::mouseClick(
        grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 0)).center());
    EXPECT_EQ(m_state->selectedFolderCell(), QStringLiteral("/fotos/sub"));
    EXPECT_TRUE(m_state->selection().isEmpty());
    // A photo's click ends the tile's selection.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->selectedFolderCell(), std::nullopt);
}

// A subfolder's tile among the photos, under a drop: filled once with the accent at 42 %, the
// tile's own drop look, with nothing painted beneath it.
TEST_F(GridTest, UnderADropAFolderTileIsFilledWithTheAccentAtFortyTwoPercentOnce)
{
    // Without boxes a tile at rest shows what lies under it, so the drop's fill is measured
    // against that.
    m_prefs->setValue(QStringLiteral("thumbBoxes"), false);
    load(photos(2));
    m_state->setSubfolders({ QStringLiteral("/fotos/sub") });
    GridView &grid = makeGrid();
    auto now = std::make_shared<qint64>(1000);
    grid.folderMotion()->setClock([now] { return *now; });
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    const QImage rest = grid.viewport()->grab(cell).toImage();

    m_state->drag().setInternalDrag(true);
    grid.dropTarget()->dragOver(QStringLiteral("/fotos/sub"));
    ASSERT_EQ(grid.dropTarget()->targeted(), QStringLiteral("/fotos/sub"));
    *now += 10 * FolderTileMotion::kDurationMs;
    const QImage dropped = grid.viewport()->grab(cell).toImage();
    grid.dropTarget()->dragLeft();
    m_state->drag().setInternalDrag(false);

    expectDropFilledOnce(rest, dropped, m_state->cellSize(), *m_prefs);
}

// The cell of another file among the photos comes into its hover look gradually, as the folder
// tiles do.
TEST_F(GridTest, AnOtherFilesCellComesIntoItsHoverLookGradually)
{
    m_prefs->setValue(QStringLiteral("gridOtherFiles"), true);
    load(photos(2));
    m_state->setOtherFiles({ QStringLiteral("/fotos/notas.txt") });
    GridView &grid = makeGrid();
    auto now = std::make_shared<qint64>(1000);
    grid.folderMotion()->setClock([now] { return *now; });
    const int row = grid.gridModel()->rowCount() - 1;
    ASSERT_EQ(grid.gridModel()->kind(row), GridModel::Kind::otherFile);
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    const auto shot = [&grid, cell] { return grid.viewport()->grab(cell).toImage(); };
    const QImage rest = shot();

    QTest::mouseMove(grid.viewport(), cell.center());
    ASSERT_TRUE(waitUntil([&grid] { return !grid.folderMotion()->hovered().isEmpty(); }));
    EXPECT_EQ(grid.folderMotion()->hovered(), QStringLiteral("/fotos/notas.txt"));
    EXPECT_EQ(shot(), rest);
    *now += FolderTileMotion::kDurationMs / 2;
    const QImage halfway = shot();
    *now += 10 * FolderTileMotion::kBadgeDurationMs;
    const QImage hovered = shot();
    EXPECT_NE(halfway, rest);
    EXPECT_NE(halfway, hovered);
    EXPECT_NE(hovered, rest);
}
