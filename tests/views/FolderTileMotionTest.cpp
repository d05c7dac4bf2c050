// The folder tiles' hover and drop looks come and go along an ease-out curve of 0.12 s, on the
// subfolder grid itself, and the drawn folder's shadow is a blur.

#include "FolderTileLook.h"
#include "ViewsTestSupport.h"

#include "views/folders/FolderCell.h"
#include "views/folders/FolderDropTarget.h"
#include "views/folders/FolderGridView.h"
#include "views/folders/FolderTileMotion.h"
#include "fileops/DragState.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A clock the test turns.
struct TestClock
{
    std::shared_ptr<qint64> now = std::make_shared<qint64>(1000);
    FolderTileMotion::Clock clock() const
    {
        return [now = now] { return *now; };
    }
    void at(qint64 ms) const { *now = 1000 + ms; }
};

} // namespace

TEST(FolderTileMotion, TheCurveEasesOut)
{
    EXPECT_EQ(FolderTileMotion::kDurationMs, 120);
    EXPECT_DOUBLE_EQ(FolderTileMotion::eased(0), 0);
    EXPECT_DOUBLE_EQ(FolderTileMotion::eased(1), 1);
    // Quick at first, slow at the end: ahead of the clock all the way, more so early on.
    double last = 0;
    for (int i = 1; i < 10; ++i) {
        const double t = i / 10.0;
        const double y = FolderTileMotion::eased(t);
        SCOPED_TRACE(t);
        EXPECT_GT(y, t);
        EXPECT_GT(y, last);
        last = y;
    }
    EXPECT_GT(FolderTileMotion::eased(0.5), 0.65);
    EXPECT_LT(FolderTileMotion::eased(0.5), 0.72);
}

TEST(FolderTileMotion, EachTileMovesFromWhereItIsTowardsItsNewLook)
{
    const TestClock time;
    FolderTileMotion motion;
    motion.setClock(time.clock());
    QSignalSpy changed(&motion, &FolderTileMotion::changed);
    const QString a = QStringLiteral("/fotos/A");
    const QString b = QStringLiteral("/fotos/B");
    const double half = FolderTileMotion::eased(0.5);

    time.at(0);
    motion.setHovered(a);
    EXPECT_EQ(changed.count(), 1);
    const struct
    {
        qint64 ms;
        double a;
    } into[] = { { 0, 0 }, { 60, half }, { 120, 1 }, { 400, 1 } };
    for (const auto &step : into) {
        SCOPED_TRACE(step.ms);
        time.at(step.ms);
        EXPECT_NEAR(motion.hover(a), step.a, 1e-9);
        EXPECT_EQ(motion.hover(b), 0);
    }

    // The pointer goes to B half way through A's return: A turns back from there.
    time.at(400);
    motion.setHovered(b);
    time.at(460);
    EXPECT_NEAR(motion.hover(a), 1 - half, 1e-9);
    EXPECT_NEAR(motion.hover(b), half, 1e-9);
    motion.setHovered(a);
    EXPECT_NEAR(motion.hover(a), 1 - half, 1e-9);
    time.at(580);
    EXPECT_NEAR(motion.hover(a), 1, 1e-9);
    EXPECT_NEAR(motion.hover(b), 0, 1e-9);

    // A drag over a tile brings its drop look the same way.
    time.at(1000);
    motion.setDropTarget(b);
    EXPECT_EQ(motion.drop(b), 0);
    time.at(1060);
    EXPECT_NEAR(motion.drop(b), half, 1e-9);
    time.at(1120);
    EXPECT_EQ(motion.drop(b), 1);
    EXPECT_FALSE(motion.isMoving());
}

TEST(FolderTileMotion, TheKindBadgeTakesAFifthLongerToChangeItsColour)
{
    const TestClock time;
    FolderTileMotion motion;
    motion.setClock(time.clock());
    const QString file = QStringLiteral("/fotos/notas.pdf");
    EXPECT_EQ(FolderTileMotion::kBadgeDurationMs, 150);

    time.at(0);
    motion.setHovered(file);
    const struct
    {
        qint64 ms;
        double cell;
        double badge;
    } steps[] = {
        { 0, 0, 0 },
        { 75, FolderTileMotion::eased(75 / 120.0), FolderTileMotion::eased(0.5) },
        { 120, 1, FolderTileMotion::eased(0.8) },
        { 150, 1, 1 },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.ms);
        time.at(step.ms);
        EXPECT_NEAR(motion.hover(file), step.cell, 1e-9);
        EXPECT_NEAR(motion.badgeHover(file), step.badge, 1e-9);
    }
    // The motion goes on until the badge has its colour.
    time.at(130);
    EXPECT_TRUE(motion.isMoving());
    time.at(150);
    EXPECT_FALSE(motion.isMoving());
}

TEST(FolderCellLook, PartWayIntoALookThePartsArePartWayBetween)
{
    const FolderCell::Frame rest = FolderCell::frame({ 0, false, 0, true });
    const FolderCell::Frame hover = FolderCell::frame({ 1, false, 0, true });
    const FolderCell::Frame half = FolderCell::frame({ 0.5, false, 0, true });
    // The border fades in with the accent's colour, never through black.
    EXPECT_EQ(half.border.red(), hover.border.red());
    EXPECT_EQ(half.border.green(), hover.border.green());
    EXPECT_NEAR(half.border.alphaF(), hover.border.alphaF() / 2, 0.01);
    EXPECT_EQ(half.background, rest.background);
    EXPECT_DOUBLE_EQ(half.borderWidth, 1.5);
    // Towards a drop the width grows too.
    const FolderCell::Frame dropping = FolderCell::frame({ 0, false, 0.5, true });
    EXPECT_DOUBLE_EQ(dropping.borderWidth, 2.25);
}

namespace {

class FolderTileLookTest : public ViewsTest
{
protected:
    QString makeFolders()
    {
        const QString root = m_dir.filePath(QStringLiteral("Fiesta"));
        EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/Bodas")));
        EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/Retratos")));
        return root;
    }
    // The subfolder grid of a folder with two subfolders, shown, its tiles moving on `time`.
    FolderGridView &openGrid(const TestClock &time)
    {
        m_state->goToFolder(makeFolders(), false, false);
        EXPECT_TRUE(waitUntil([this] { return !m_state->isLoading(); }));
        m_grid = std::make_unique<FolderGridView>(*m_state);
        m_grid->resize(1000, 700);
        m_grid->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->tileMotion()->setClock(time.clock());
        return *m_grid;
    }

    std::unique_ptr<FolderGridView> m_grid;
};

QImage tile(FolderGridView &grid, int index)
{
    return grid.viewport()->grab(grid.tileRect(index).toAlignedRect()).toImage();
}

} // namespace

TEST_F(FolderTileLookTest, OnTheGridTheHoverLookComesInOverATenthOfASecondAndMore)
{
    const TestClock time;
    FolderGridView &grid = openGrid(time);
    const QImage rest = tile(grid, 0);

    time.at(0);
    const QPointF over = grid.tileRect(0).center() - QPointF(0, grid.verticalScrollBar()->value());
    QMouseEvent move(QEvent::MouseMove, over, grid.viewport()->mapToGlobal(over), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    EXPECT_EQ(grid.tileMotion()->hovered(), grid.tiles().at(0));
    // At first nothing has changed; at the end the hover look is whole, and half way through it
    // is neither.
    EXPECT_EQ(tile(grid, 0), rest);
    time.at(FolderTileMotion::kDurationMs);
    const QImage hovered = tile(grid, 0);
    EXPECT_NE(hovered, rest);
    time.at(FolderTileMotion::kDurationMs / 2);
    const QImage halfway = tile(grid, 0);
    EXPECT_NE(halfway, rest);
    EXPECT_NE(halfway, hovered);
    // The border's pixel on the tile's left edge is between the two.
    const int y = halfway.height() / 2;
    const auto alphaAt = [y](const QImage &image) { return QColor(image.pixel(0, y)).green(); };
    EXPECT_GT(std::abs(alphaAt(halfway) - alphaAt(rest)), 0);
    EXPECT_LT(
        std::abs(alphaAt(halfway) - alphaAt(rest)), std::abs(alphaAt(hovered) - alphaAt(rest)));
    time.at(10 * FolderTileMotion::kDurationMs);
    EXPECT_EQ(tile(grid, 0), hovered);
    // The motion asks for its repaints until it has settled.
    ASSERT_TRUE(waitUntil([&grid] { return !grid.tileMotion()->isMoving(); }));
}

TEST_F(FolderTileLookTest, UnderADropTheTileIsFilledWithTheAccentAtFortyTwoPercentOnce)
{
    // Without boxes a tile at rest shows what lies under it, so the drop's fill is measured
    // against that.
    m_prefs->setValue(QStringLiteral("thumbBoxes"), false);
    const TestClock time;
    FolderGridView &grid = openGrid(time);
    const QImage rest = tile(grid, 0);

    m_state->drag().setInternalDrag(true);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("foto.jpg"))) });
    const QPoint over
        = grid.tileRect(0).center().toPoint() - QPoint(0, grid.verticalScrollBar()->value());
    QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &enter);
    ASSERT_EQ(grid.dropTarget()->targeted(), grid.tiles().at(0));
    time.at(10 * FolderTileMotion::kDurationMs);
    const QImage dropped = tile(grid, 0);
    grid.dropTarget()->dragLeft();
    m_state->drag().setInternalDrag(false);

    expectDropFilledOnce(rest, dropped, m_state->cellSize(), *m_prefs);
}

TEST(FolderGlyph, TheShadowIsAGaussianBlurOneUnitDown)
{
    // 104 points wide: a unit of 2 points, at one device pixel a point.
    const double width = 104;
    const double u = width / 52;
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        FolderGlyph::paint(painter, QPointF(40, 40), width);
    }
    // Under the middle of the body: its bottom edge is at 39 u, the shadow's one unit lower,
    // spread as a Gaussian edge of one unit's deviation at 25 % black.
    const int x = int(40 + 26 * u);
    const double edge = 40 + 40 * u;
    const double sigma = u;
    for (int y = int(40 + 39 * u) + 1; y < int(edge + 4 * sigma); ++y) {
        SCOPED_TRACE(y);
        const double d = (y + 0.5 - edge) / (sigma * std::sqrt(2.0));
        const double alpha = 0.25 * 0.5 * std::erfc(d);
        EXPECT_NEAR(qGray(canvas.pixel(x, y)), 255 * (1 - alpha), 5);
    }
}
