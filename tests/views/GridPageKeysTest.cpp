// Page Down and Page Up in the grid, pressed in the window as the system sends them: the current
// photo moves by the page of cells the grid shows at once, in its column, and Shift extends the
// selection as it does with the arrows.

#include "GridTestSupport.h"

#include "model/AppState.h"
#include "model/KeyMonitor.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class GridPageKeys : public GridTest
{
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // As the state's start does: every key press goes to the state's handler first.
        m_monitor = new KeyMonitor(m_state.get());
        QApplication::instance()->installEventFilter(m_monitor);
    }
    void TearDown() override
    {
        QApplication::instance()->removeEventFilter(m_monitor);
        GridTest::TearDown();
    }

    // The grid as the main window's: keys typed into it are the state's.
    GridView &showGrid(QSize size)
    {
        GridView &grid = makeGrid(size);
        grid.setWindowTitle(QStringLiteral("Kavlo"));
        grid.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        return grid;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_grid->windowHandle(), key, modifiers);
    }

    // The cells wholly in view, from the top of the grid scrolled to its start.
    int cellsInViewAtTheTop() const
    {
        const QRect viewport = m_grid->viewport()->rect();
        int cells = 0;
        while (cells < m_grid->model()->rowCount()
            && viewport.contains(m_grid->visualRect(m_grid->model()->index(cells, 0))))
            ++cells;
        return cells;
    }

    KeyMonitor *m_monitor = nullptr;
};

} // namespace

TEST_F(GridPageKeys, PageDownAndPageUpMoveTheCurrentPhotoByAPageOfTheGrid)
{
    const AppState::PhotoList shown = photos(200);
    load(shown);
    m_state->setCurrentIndex(0);
    const struct
    {
        QSize size;
        double cellSize;
    } cases[] = { { QSize(1000, 600), 170 }, { QSize(1000, 900), 170 }, { QSize(700, 760), 240 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2, cells of %3")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.cellSize)
                         .toStdString());
        m_state->setCellSize(c.cellSize);
        GridView &grid = showGrid(c.size);
        m_state->setCurrentIndex(0);
        grid.verticalScrollBar()->setValue(0);
        const int columns = grid.gridLayout().columns;
        const int page = cellsInViewAtTheTop();
        ASSERT_GE(columns, 2);
        ASSERT_GE(page, 2 * columns);
        ASSERT_EQ(page % columns, 0);

        press(Qt::Key_PageDown);
        EXPECT_EQ(m_state->currentIndex(), page);
        EXPECT_EQ(m_state->selection(), QSet<QUuid> { shown.at(page)->id() });
        press(Qt::Key_PageDown);
        EXPECT_EQ(m_state->currentIndex(), 2 * page);
        press(Qt::Key_PageUp);
        EXPECT_EQ(m_state->currentIndex(), page);
        // The photo the page brings is in view.
        EXPECT_TRUE(grid.viewport()->rect().contains(
            grid.visualRect(grid.model()->index(m_state->currentIndex(), 0))));
        // At the ends the move stops at the first and the last photo.
        press(Qt::Key_PageUp);
        press(Qt::Key_PageUp);
        EXPECT_EQ(m_state->currentIndex(), 0);
        for (int i = 0; i < 200 / page + 1; ++i)
            press(Qt::Key_PageDown);
        EXPECT_EQ(m_state->currentIndex(), 199);
        m_grid.reset();
    }
}

TEST_F(GridPageKeys, ShiftWithPageDownExtendsTheSelectionAsShiftWithTheArrows)
{
    const AppState::PhotoList shown = photos(100);
    load(shown);
    showGrid(QSize(1000, 600));
    const int page = cellsInViewAtTheTop();
    ASSERT_GT(page, 1);
    m_state->setCurrentIndex(0);
    press(Qt::Key_Right);
    ASSERT_EQ(m_state->currentIndex(), 1);

    press(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(m_state->currentIndex(), 1 + page);
    QSet<QUuid> range;
    for (int i = 1; i <= 1 + page; ++i)
        range.insert(shown.at(i)->id());
    EXPECT_EQ(m_state->selection(), range);

    // Back up a page from the same anchor: the range shrinks to the anchor alone.
    press(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(m_state->currentIndex(), 1);
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { shown.at(1)->id() });
}
